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
