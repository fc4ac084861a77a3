#pragma once

// Shared rig of the amplifier, mixer and envelope tests: library start and
// stop, the engine's floating-point environment, and a block context.

#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VArray.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <xmmintrin.h>

namespace kavi::test
{
/** Rounding toward minus infinity, flush-to-zero and denormals-are-zero, as
    the engine runs its blocks; restored after. */
class EngineFloatMode
{
public:
    EngineFloatMode() : m_round (std::fegetround()), m_csr (_mm_getcsr())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~EngineFloatMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }
    EngineFloatMode (const EngineFloatMode&) = delete;
    EngineFloatMode& operator= (const EngineFloatMode&) = delete;

private:
    int m_round;
    unsigned m_csr;
};

/** Library start and stop around each test. */
class DSPLibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        VDSP::ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
    }
    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        VDSP::ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

/** A block context of `voices` voices at 48 kHz with blocks of `block`
    samples, every voice sounding, and varied analog noise. */
struct BlockContext
{
    static constexpr int kMaxBlock = 64;

    explicit BlockContext (int voices = 32, int block = 32)
    {
        info.Initialize (0, voices, kMaxBlock, 192000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (block, true);
        info.m_voicesToProcess = voices;
        for (int v = 0; v < voices; ++v)
        {
            info.m_voiceLevels[v] = 1.0f;
            info.SetAnalogNoise (v, 0.2f + 0.01f * static_cast<float> (v));
        }
        for (int n = 0; n < kMaxBlock; ++n)
        {
            info.m_analogNoise1[n] = 0.01f * static_cast<float> ((n * 7) % 13 - 6);
            info.m_analogNoise2[n] = 0.01f * static_cast<float> ((n * 5) % 11 - 5);
        }
    }

    VDSP::SongInfo info;
};
} // namespace kavi::test
