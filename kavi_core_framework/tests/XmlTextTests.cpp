#include "kavi_core_framework/state/Base64Text.h"
#include "kavi_core_framework/state/StandardPluginSerialisation.h"
#include "kavi_core_framework/state/XmlText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// JUCE's parser loops for ever on this: an instruction, then text, inside an element.
const char* const looping = "<state>x <?pi?>text<b/></state>";
} // namespace

TEST (XmlText, InstructionsInsideTheDocumentAreRefusedBeforeJuceParses)
{
    struct Case
    {
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        { looping, true },
        { "<a><b/>\n  <?target data?>\n  tail</a>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note --><a x=\"1\"><b>text</b></a>", false },
        { "<?xml version=\"1.0\"?><?style sheet?>\n<!DOCTYPE a><a/>", false },
        { "<a/>", false },
        { "", false },
        { "no markup at all", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (kavi::XmlText::hasInstructionInsideDocument (c.text), c.refused) << c.text;
        const auto element = kavi::XmlText::parse (juce::String (c.text), "test");
        if (c.refused)
            EXPECT_EQ (element, nullptr) << c.text;
    }
    EXPECT_NE (kavi::XmlText::parse (juce::String (cases[2].text)), nullptr);

    // Broken UTF-8 is read as well-formed text; valid text reads unchanged.
    const auto broken = kavi::XmlText::parse (juce::String::createStringFromData ("<a v=\"x\xff\xff\xff\" w=\"y\"/>", 19), "test");
    ASSERT_NE (broken, nullptr);
    EXPECT_EQ (broken->getStringAttribute ("w"), "y");
    const auto accented = juce::String (juce::CharPointer_UTF8 ("<a v=\"caf\xc3\xa9 \xe2\x82\xac\"/>"));
    ASSERT_NE (kavi::XmlText::parse (accented), nullptr);
    EXPECT_EQ (kavi::XmlText::parse (accented)->getStringAttribute ("v"), juce::XmlDocument::parse (accented)->getStringAttribute ("v"));

    // Plug-in states come through the same check, as text and in the binary form.
    EXPECT_EQ (kavi::StandardPluginSerialisation::readXml (looping, (int) std::strlen (looping)).first, nullptr);
    juce::MemoryBlock binary;
    binary.append ("VC2!", 4);
    const auto length = (juce::uint32) std::strlen (looping);
    binary.append (&length, 4);
    binary.append (looping, length);
    EXPECT_EQ (kavi::StandardPluginSerialisation::readXml (binary.getData(), (int) binary.getSize()).first, nullptr);
}

TEST (Base64Text, LengthPrefixMustFitTheText)
{
    juce::MemoryBlock bytes ("drum", 4);
    const auto written = bytes.toBase64Encoding(); // "4.<6 characters>"
    struct Case
    {
        juce::String text;
        bool wellFormed;
    };
    const Case cases[] = {
        { written, true },
        { "  " + written, true },
        { "0.", true },
        { "-97.VMjLgPX....O", false }, // JUCE would ask for 2^64 - 97 bytes
        { "2000000000.AB", false },    // gigabytes for two characters
        { "99999999999999999999." + written.fromFirstOccurrenceOf (".", false, false), false },
        { "5." + written.fromFirstOccurrenceOf (".", false, false), false },
        { "+4." + written.fromFirstOccurrenceOf (".", false, false), false },
        { ".ABCD", false },
        { "4", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (kavi::Base64Text::isWellFormed (c.text), c.wellFormed) << c.text;
        EXPECT_EQ (kavi::Base64Text::decode (c.text).has_value(), c.wellFormed) << c.text;
    }
    EXPECT_EQ (*kavi::Base64Text::decode (written), bytes);
}

TEST (XmlText, MalformedBase64AttributesAreDroppedBeforeValueTreeReadsThem)
{
    // juce::ValueTree::fromXml sizes a "base64:" attribute's block from its prefix alone.
    const juce::MemoryBlock bytes ("kick", 4);
    const auto text = "<a base64:bad=\"-5.ABCD\" x=\"1\"><b><c base64:huge=\"2000000000.AB\" base64:good=\""
                      + bytes.toBase64Encoding() + "\"/></b></a>";
    for (const bool binary : { false, true })
    {
        std::unique_ptr<juce::XmlElement> xml;
        if (binary)
        {
            juce::MemoryBlock block;
            block.append ("VC2!", 4);
            const auto length = (juce::uint32) text.getNumBytesAsUTF8();
            block.append (&length, 4);
            block.append (text.toRawUTF8(), length);
            xml = kavi::XmlText::parseBinary (block.getData(), (int) block.getSize(), "test");
        }
        else
        {
            xml = kavi::XmlText::parse (text, "test");
        }
        ASSERT_NE (xml, nullptr);
        const auto tree = juce::ValueTree::fromXml (*xml);
        EXPECT_FALSE (tree.hasProperty ("bad"));
        EXPECT_EQ (tree["x"].toString(), "1");
        const auto c = tree.getChild (0).getChild (0);
        EXPECT_FALSE (c.hasProperty ("huge"));
        ASSERT_NE (c["good"].getBinaryData(), nullptr);
        EXPECT_EQ (*c["good"].getBinaryData(), bytes);
    }
    EXPECT_EQ (kavi::XmlText::parseBinary ("VC2!", 4), nullptr);
}

TEST (XmlText, BinaryXmlWithBrokenUtf8ReadsWithinItsBytes)
{
    // JUCE's decoding trusts a lead byte: one at the very end of the bytes
    // made it read past them.
    const auto binary = [] (const std::string& text) {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto length = (juce::uint32) text.size();
        block.append (&length, 4);
        block.append (text.data(), text.size());
        return block;
    };
    const auto trailing = binary ("<a v=\"ok\"/>\xf0");
    const auto xml = kavi::XmlText::parseBinary (trailing.getData(), (int) trailing.getSize(), "test");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("v"), "ok");

    const auto cut = binary ("<a v=\"\xe2\x82\" w=\"caf\xc3\xa9\"/>");
    const auto repaired = kavi::XmlText::parseBinary (cut.getData(), (int) cut.getSize(), "test");
    ASSERT_NE (repaired, nullptr);
    EXPECT_EQ (repaired->getStringAttribute ("v"), juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0xfffd), 2));
    EXPECT_EQ (repaired->getStringAttribute ("w"), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
}
