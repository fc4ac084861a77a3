#include "dsp/support/tests/fuzz/ReaderFuzzHarness.h"

#include "dsp/support/TUNScale.h"
#include "dsp/support/VRiffFile.h"
#include "dsp/support/VSoundIO.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kavi::fuzz
{
void feedWav (const std::uint8_t* data, std::size_t size, const std::string& scratchPath)
{
    if (std::FILE* f = std::fopen (scratchPath.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite (data, 1, size, f);
        std::fclose (f);
    }
    else
    {
        return;
    }

    {
        auto* wav = new VDSP::VRiffWav();
        if (wav->Load (scratchPath.c_str()))
        {
            const std::string out = scratchPath + ".out.wav";
            wav->Save (out.c_str());
            wav->SaveToFile (out.c_str(), VDSP::VAudioBuffer::kAudioFormatInteger, 16);
            std::remove (out.c_str());
        }
        wav->Release();
    }

    auto* io = new VDSP::VSoundIORiffWav();
    if (io->Open (scratchPath.c_str()))
    {
        const std::uint32_t frames = io->GetLengthInSampleFrames();
        const unsigned channels = io->GetChannelCount();
        // Keep the reads small: only the bounds matter here.
        const std::uint32_t count = frames < 4096 ? frames + 3 : 4096;
        if (channels > 0 && channels <= 64)
        {
            std::vector<float> floats (static_cast<std::size_t> (count) * channels);
            io->ReadFloat32s (0, count, floats.data(), nullptr);
            io->ReadFloat32s (frames / 2, count, floats.data(), nullptr);
            std::vector<std::int32_t> ints (static_cast<std::size_t> (count) * channels);
            io->ReadInt32s (0, count, ints.data(), nullptr);
        }
        io->Close();
    }
    io->Release();
}

void feedTun (const std::uint8_t* data, std::size_t size)
{
    std::istringstream in (std::string (reinterpret_cast<const char*> (data), size));
    VDSP::TUN::CStringParser parser;
    VDSP::TUN::CSingleScale scale;
    scale.Read (in, parser);
    double sum = 0.0;
    for (long note = 0; note < 128; ++note)
    {
        try
        {
            sum += scale.GetMIDINoteFreqHz (scale.MapMIDI2Scale (note));
        }
        catch (const std::out_of_range&)
        {
            // Out-of-range lookups are reported, never read past the tables.
        }
    }
    (void) sum;
}
} // namespace kavi::fuzz
