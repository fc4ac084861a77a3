#include "dsp/support/tests/fuzz/ReaderFuzzHarness.h"

#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const std::string scratch = "/tmp/kavi_fuzz_wav_" + std::to_string (::getpid()) + ".wav";
    kavi::fuzz::feedWav (data, size, scratch);
    return 0;
}
