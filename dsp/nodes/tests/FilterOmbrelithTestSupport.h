#pragma once

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/VFilterOmbrelith.h"
#include "foundation/VArray.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <xmmintrin.h>

namespace kavi::test
{
/** The worker with rows of 4 voices, at each processor level. */
void RunOmbrelithRow4_SSE2 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithRow4_SSE4 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithRow4_AVX (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithRow4_FMA (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);

/** The engine's floating-point environment for a block: rounding toward
    minus infinity, flush-to-zero and denormals-are-zero; restored after. */
class EngineRounding
{
public:
    EngineRounding() : m_round (std::fegetround()), m_csr (_mm_getcsr())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~EngineRounding()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }
    EngineRounding (const EngineRounding&) = delete;
    EngineRounding& operator= (const EngineRounding&) = delete;

private:
    int m_round;
    unsigned m_csr;
};

/** Library start and stop around each test. */
class FilterOmbrelithFixture : public ::testing::Test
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

/** A node with `voices` voices (also its row width), a song information at
    48 kHz with blocks of `block` samples, and per-voice input rows and
    control offsets the test fills. */
struct OmbrelithRig
{
    static constexpr int kMaxBlock = 64;

    explicit OmbrelithRig (int voices, int block = 32) : rowLanes (voices)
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
        node = VDSP::VFilterOmbrelith::New();
        node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
        for (int i = 0; i < 4; ++i)
        {
            inputs[i].init (kMaxBlock * voices, 0.0f);
            node->SetAudioInP (i, inputs[i].Data());
        }
        for (int c = 0; c < 8; ++c)
        {
            offsets[c].init (voices, 0.0f);
            node->SetControlInConnection (c, offsets[c].Data());
        }
    }
    ~OmbrelithRig() { node->Release(); }
    OmbrelithRig (const OmbrelithRig&) = delete;
    OmbrelithRig& operator= (const OmbrelithRig&) = delete;

    VDSP::SPortControlIn& port (int c) { return *node->ControlIn (c); }
    /** Control input c of voice v takes the value `value` (base 0 plus offset). */
    void set (int c, int v, float value)
    {
        port (c).SetValue (0.0f);
        offsets[c][v] = value;
    }
    void setAll (int c, float value)
    {
        for (int v = 0; v < rowLanes; ++v)
            set (c, v, value);
    }
    float* out() { return node->GetAudioOutPtr (0); }
    VDSP::VFilterOmbrelith::Voice& voice (int v) { return node->Voices()[v]; }

    /** Fills the inputs of one block with a deterministic signal per voice. */
    void fillInputs (int block, float inScale = 0.8f, float fmScale = 0.0f)
    {
        // A hash of (block, sample, voice, input): the same voice gets the
        // same signal whatever the row width.
        for (int n = 0; n < kMaxBlock; ++n)
            for (int v = 0; v < rowLanes; ++v)
                for (int i = 0; i < 4; ++i)
                {
                    std::uint32_t s = static_cast<std::uint32_t> (((block * kMaxBlock + n) * 64 + v) * 4 + i);
                    s = (s ^ 61u) ^ (s >> 16);
                    s *= 9u;
                    s ^= s >> 4;
                    s *= 0x27d4eb2du;
                    s ^= s >> 15;
                    const float r = static_cast<float> (s >> 8) / 16777216.0f * 2.0f - 1.0f;
                    inputs[i][n * rowLanes + v] = r * (i == 0 ? inScale : fmScale);
                }
    }

    enum Control
    {
        kDrive = 0,
        kMode,
        kPitch,
        kRes,
        kFm1,
        kFm2,
        kFm3,
        kGate
    };

    int rowLanes;
    VDSP::SongInfo info;
    VDSP::VFilterOmbrelith* node = nullptr;
    VFoundation::VArray1<float> inputs[4];
    VFoundation::VArray1<float> offsets[8];
};
} // namespace kavi::test
