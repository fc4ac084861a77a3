// Every file of the committed corpus goes through every document reader;
// passing means nothing crashed, hung or tripped a sanitizer. The corpus
// holds the fuzzers' seeds and every input that once broke a reader.

#include "tests/fuzz/DocumentReaderHarness.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (DocumentReaderCorpus, EveryFileGoesThroughEveryReader)
{
    const juce::File corpus (KAVI_DOCUMENT_CORPUS_DIR);
    auto files = corpus.findChildFiles (juce::File::findFiles, true);
    files.sort();
    ASSERT_GE (files.size(), 20);
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        kavi::fuzz::feedAllReaders (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
    }
}
