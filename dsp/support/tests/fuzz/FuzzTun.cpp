#include "dsp/support/tests/fuzz/ReaderFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    kavi::fuzz::feedTun (data, size);
    return 0;
}
