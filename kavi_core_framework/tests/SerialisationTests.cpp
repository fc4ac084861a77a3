#include "kavi_core_framework/state/StandardPluginSerialisation.h"
#include "tests/support/TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace sps = kavi::StandardPluginSerialisation;

namespace
{
juce::ValueTree makeState()
{
    juce::ValueTree root ("ArpState");
    root.setProperty ("rate", 0.25, nullptr);
    root.setProperty ("name", "Pattern with a rather long name so that the attribute list wraps", nullptr);
    juce::ValueTree child ("Layer");
    child.setProperty ("index", 2, nullptr);
    root.appendChild (child, nullptr);
    return root;
}

juce::String asText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

/** Collects what is logged while it exists. */
struct CapturingLogger : juce::Logger
{
    CapturingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::Logger* previous;
    juce::StringArray lines;
};

std::pair<juce::ValueTree, bool> readTreeFromText (const juce::String& text)
{
    return sps::readTree (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

std::pair<juce::ValueTree, bool> readTreeFromBlock (const juce::MemoryBlock& block)
{
    return sps::readTree (block.getData(), (int) block.getSize());
}
} // namespace

TEST (StandardPluginSerialisation, WritesXmlTextThatReplacesOlderDataAndReadsBack)
{
    juce::MemoryBlock block;
    block.setSize (1000, true);
    block.fillWith ('z');

    const auto state = makeState();
    sps::writeTree (state, block);

    const auto text = asText (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ArpState")) << text;
    EXPECT_TRUE (text.endsWith ("\r\n"));
    EXPECT_LT (block.getSize(), 1000u);
    EXPECT_NE (static_cast<const char*> (block.getData())[block.getSize() - 1], '\0');
    EXPECT_FALSE (text.containsChar ('z'));

    const auto [tree, fromFile] = readTreeFromBlock (block);
    EXPECT_TRUE (tree.isEquivalentTo (state));
    EXPECT_FALSE (fromFile);
}

TEST (StandardPluginSerialisation, NothingToWriteLeavesTheDestinationAlone)
{
    juce::MemoryBlock block ("older", 5);
    sps::writeTree (juce::ValueTree(), block);
    sps::writeXml (nullptr, block);
    EXPECT_EQ (block, juce::MemoryBlock ("older", 5));
}

TEST (StandardPluginSerialisation, ReadsBinaryXmlAndUtf16AndRejectsWhatIsNotXml)
{
    const auto state = makeState();

    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), binary);
    const auto [fromBinary, binaryFromFile] = readTreeFromBlock (binary);
    EXPECT_TRUE (fromBinary.isEquivalentTo (state));
    EXPECT_FALSE (binaryFromFile);

    // Eight bytes of magic and length alone are text, and not XML.
    juce::MemoryBlock magicOnly (binary.getData(), 8);
    EXPECT_FALSE (readTreeFromBlock (magicOnly).first.isValid());

    // UTF-16 little-endian with a byte-order mark.
    const auto xmlText = state.toXmlString();
    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char) 0xff);
    utf16.writeByte ((char) 0xfe);
    for (auto c : xmlText)
        utf16.writeShort ((short) c);
    const auto [fromUtf16, utf16FromFile] = readTreeFromBlock (utf16.getMemoryBlock());
    EXPECT_TRUE (fromUtf16.isEquivalentTo (state));
    EXPECT_FALSE (utf16FromFile);

    struct Case { const char* name; const void* data; int size; };
    const char garbage[] = "not xml at all";
    const Case failures[] {
        { "null data", nullptr, 10 },
        { "zero size", garbage, 0 },
        { "negative size", garbage, -4 },
        { "unparseable text", garbage, (int) sizeof (garbage) - 1 },
    };
    for (const auto& c : failures)
    {
        const auto [xml, fromFile] = sps::readXml (c.data, c.size);
        EXPECT_EQ (xml, nullptr) << c.name;
        EXPECT_FALSE (fromFile) << c.name;
    }
}

TEST (StandardPluginSerialisation, ReadsStateFilesNamedByAbsoluteOrHomePaths)
{
    const auto folder = kavi::test::makeScratchFolder ("serialisation-paths");
    const auto file = folder.getChildFile ("state.xml");
    ASSERT_TRUE (file.replaceWithText (makeState().toXmlString()));

    const auto [absolute, absoluteFromFile] = readTreeFromText (file.getFullPathName());
    EXPECT_TRUE (absolute.isEquivalentTo (makeState()));
    EXPECT_TRUE (absoluteFromFile);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ASSERT_TRUE (file.isAChildOf (home));
    const auto [fromHome, homeFromFile] = readTreeFromText ("~/" + file.getRelativePathFrom (home));
    EXPECT_TRUE (fromHome.isEquivalentTo (makeState()));
    EXPECT_TRUE (homeFromFile);

    // A leading blank makes it text, and text that is not XML.
    const auto [blank, blankFromFile] = readTreeFromText (" " + file.getFullPathName());
    EXPECT_FALSE (blank.isValid());
    EXPECT_FALSE (blankFromFile);
}

TEST (StandardPluginSerialisation, RefusesPathsThatAreNotSmallRegularFiles)
{
    const auto folder = kavi::test::makeScratchFolder ("serialisation-refusals");

    const auto fifo = folder.getChildFile ("state.fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto notXml = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notXml.replaceWithText ("just words"));

    // A sparse file just over the limit: nothing of it may be read.
    const auto huge = folder.getChildFile ("huge.xml");
    ASSERT_TRUE (huge.create());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) sps::maxStateFileBytes + 1), 0);

    const auto atLimit = folder.getChildFile ("small.xml");
    ASSERT_TRUE (atLimit.replaceWithText ("<Small/>"));

    struct Case { const char* name; juce::String path; const char* logged; };
    const Case cases[] {
        { "missing file", folder.getChildFile ("missing.xml").getFullPathName(), "No such file" },
        { "directory", folder.getFullPathName(), "not a regular file" },
        { "fifo", fifo.getFullPathName(), "not a regular file" },
        { "device", "/dev/zero", "not a regular file" },
        { "file over the size limit", huge.getFullPathName(), "more than 67108864" },
        { "file that is not XML", notXml.getFullPathName(), "no readable XML" },
    };

    for (const auto& c : cases)
    {
        CapturingLogger log;
        const auto [xml, fromFile] = sps::readXml (c.path.toRawUTF8(), (int) c.path.getNumBytesAsUTF8());
        EXPECT_EQ (xml, nullptr) << c.name;
        EXPECT_TRUE (fromFile) << c.name;
        ASSERT_EQ (log.lines.size(), 1) << c.name;
        EXPECT_TRUE (log.lines[0].contains (c.logged)) << c.name << ": " << log.lines[0];
    }

    // The limit is inclusive.
    EXPECT_NE (sps::readXmlFile (atLimit, atLimit.getSize()), nullptr);
    EXPECT_EQ (sps::readXmlFile (atLimit, atLimit.getSize() - 1), nullptr);
}
