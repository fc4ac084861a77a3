// One libFuzzer target per document reader: the build names the reader's
// feed function in KAVI_FUZZ_FEED.

#include "tests/fuzz/DocumentReaderHarness.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kavi::fuzz::prepareReaderEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    kavi::fuzz::KAVI_FUZZ_FEED (data, size);
    return 0;
}
