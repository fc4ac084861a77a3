#include "foundation/fuzz/ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    kavi::fuzz::readChunkFile (data, size);
    return 0;
}
