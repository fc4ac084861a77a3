#include "FoundationTestSupport.h"

#include "foundation/fuzz/ReaderHarness.h"

#include <juce_core/juce_core.h>

namespace
{
using CorpusReplay = kavi::test::FoundationTest;
} // namespace

// Every file of the malformed corpus goes through both readers; passing means
// nothing crashed, hung or tripped a sanitizer.
TEST_F (CorpusReplay, MalformedFilesDoNotCrashEitherReader)
{
    const juce::File corpus (KAVI_FOUNDATION_CORPUS_DIR);
    const auto files = corpus.findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (files.size(), 10);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
        kavi::fuzz::readXmlObjects (data, bytes.getSize());
        kavi::fuzz::readChunkFile (data, bytes.getSize());
    }
}
