#pragma once

// What every node test needs: starting and stopping the foundation and DSP
// libraries, the engine's floating-point environment, a block context with
// every voice sounding and varied analog noise, and deterministic signals.

#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <xmmintrin.h>

namespace kavi::test
{
/** Starts the foundation library, the port converters and the DSP library. */
inline void StartDSPLibrary()
{
    VFoundation::InitializeLibrary();
    VDSP::ConvertHelpers::InitializeClass();
    VDSP::InitializeLibrary();
}

/** Stops what StartDSPLibrary started, however many times it was started. */
inline void StopDSPLibrary()
{
    while (VDSP::LibraryInitCount() > 0)
        VDSP::UninitializeLibrary();
    VDSP::ConvertHelpers::UninitializeClass();
    while (VFoundation::LibraryInitCount() > 0)
        VFoundation::UninitializeLibrary (true, true, true);
}

/** Rounding toward minus infinity with flush-to-zero and denormals-are-zero
    (the environment the engine runs its blocks in) when `engine`, else the
    default round-to-nearest; restored afterwards. */
class EngineFloatMode
{
public:
    explicit EngineFloatMode (bool engine = true) : m_round (std::fegetround()), m_csr (_mm_getcsr())
    {
        std::fesetround (engine ? FE_DOWNWARD : FE_TONEAREST);
        if (engine)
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
    void SetUp() override { StartDSPLibrary(); }
    void TearDown() override { StopDSPLibrary(); }
};

/** Library start and stop around each test, with the processor probe set up
    before it and any forced processor level lifted after it. */
class DSPLevelFixture : public DSPLibraryFixture
{
protected:
    void SetUp() override
    {
        DSPLibraryFixture::SetUp();
        VFoundation::VCPUInfo::InitializeClass();
    }
    void TearDown() override
    {
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        DSPLibraryFixture::TearDown();
    }
};

/** Library start and stop around a whole suite. A suite that registers node
    classes declares its own SetUpTestSuite, calling StartDSPLibrary first. */
class DSPLibrarySuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartDSPLibrary(); }
    static void TearDownTestSuite() { StopDSPLibrary(); }
};

/** Prepares `info` for `voices` voices at 48 kHz, blocks of `block` samples
    out of at most `maxBlock`, every voice sounding, with per-voice analog
    noise amounts and per-sample noise rows that vary. */
inline void PrepareBlockContext (VDSP::SongInfo& info, int voices, int maxBlock, int block)
{
    info.Initialize (0, voices, maxBlock, 192000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (block, true);
    info.m_voicesToProcess = voices;
    for (int v = 0; v < voices; ++v)
    {
        info.m_voiceLevels[v] = 1.0f;
        info.SetAnalogNoise (v, 0.2f + 0.01f * static_cast<float> (v));
    }
    for (int n = 0; n < maxBlock; ++n)
    {
        info.m_analogNoise1[n] = 0.01f * static_cast<float> ((n * 7) % 13 - 6);
        info.m_analogNoise2[n] = 0.01f * static_cast<float> ((n * 5) % 11 - 5);
    }
}

/** A deterministic value in [-scale, scale) for `index`: an integer hash of
    it, spread evenly over the range. */
inline float HashedSignal (std::uint32_t index, float scale)
{
    std::uint32_t s = index;
    s = (s ^ 61u) ^ (s >> 16);
    s *= 9u;
    s ^= s >> 4;
    s *= 0x27d4eb2du;
    s ^= s >> 15;
    return (static_cast<float> (s >> 8) / 16777216.0f * 2.0f - 1.0f) * scale;
}
} // namespace kavi::test
