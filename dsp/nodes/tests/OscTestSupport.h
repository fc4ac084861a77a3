#pragma once

// Shared set-up of the oscillator tests: library start and stop, the engine's
// floating-point environment, and a rig holding one node with its block
// context, audio inputs and per-voice control offsets.

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VArray.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <xmmintrin.h>

namespace kavi::test::osc
{
/** Rounding toward minus infinity with flush-to-zero and denormals-are-zero
    (the engine's block environment) when `engine`, else the default
    round-to-nearest; restored afterwards. */
class FloatEnvironment
{
public:
    explicit FloatEnvironment (bool engine) : m_round (std::fegetround()), m_csr (_mm_getcsr())
    {
        if (engine)
        {
            std::fesetround (FE_DOWNWARD);
            _mm_setcsr (_mm_getcsr() | 0x8040u);
        }
        else
            std::fesetround (FE_TONEAREST);
    }
    ~FloatEnvironment()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }
    FloatEnvironment (const FloatEnvironment&) = delete;
    FloatEnvironment& operator= (const FloatEnvironment&) = delete;

private:
    int m_round;
    unsigned m_csr;
};

/** Library start and stop around each test. */
class OscFixture : public ::testing::Test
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

/** A node of class X with `voices` voices (also its row width), a block
    context at 48 kHz with blocks of `block` samples, input rows for its
    audio inputs and a per-voice offset array on every control input (the
    ports' own values set to 0, so a voice sees its offset). */
template <class X>
struct OscRig
{
    static constexpr int kMaxBlock = 1024;

    explicit OscRig (int voices, int block = 32) : rowLanes (voices)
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
        node = X::New();
        node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
        const int ins = node->AudioInCount();
        for (int i = 0; i < ins && i < 4; ++i)
        {
            inputs[i].init (kMaxBlock * voices, 0.0f);
            node->SetAudioInP (i, inputs[i].Data());
        }
        const int controls = node->ControlInCount();
        for (int c = 0; c < controls && c < kMaxControls; ++c)
        {
            offsets[c].init (voices, 0.0f);
            node->SetControlInConnection (c, offsets[c].Data());
            node->ControlIn (c)->SetValue (0.0f);
        }
    }
    ~OscRig() { node->Release(); }
    OscRig (const OscRig&) = delete;
    OscRig& operator= (const OscRig&) = delete;

    void set (int c, int v, float value) { offsets[c][v] = value; }
    void setAll (int c, float value)
    {
        for (int v = 0; v < rowLanes; ++v)
            set (c, v, value);
    }
    float* out (int o = 0) { return node->GetAudioOutPtr (o); }
    typename X::Voice& voice (int v) { return node->Voices()[v]; }

    /** A deterministic signal in [-scale, scale) per (block, sample, voice, input). */
    static float signal (int block, int n, int v, int i, float scale)
    {
        std::uint32_t s = static_cast<std::uint32_t> (((block * kMaxBlock + n) * 64 + v) * 4 + i);
        s = (s ^ 61u) ^ (s >> 16);
        s *= 9u;
        s ^= s >> 4;
        s *= 0x27d4eb2du;
        s ^= s >> 15;
        return (static_cast<float> (s >> 8) / 16777216.0f * 2.0f - 1.0f) * scale;
    }

    void fillInputs (int block, float scale)
    {
        for (int i = 0; i < 4; ++i)
            if (inputs[i].Count() > 0)
                for (int n = 0; n < kMaxBlock; ++n)
                    for (int v = 0; v < rowLanes; ++v)
                        inputs[i][n * rowLanes + v] = signal (block, n, v, i, scale);
    }

    static constexpr int kMaxControls = 20;
    int rowLanes;
    VDSP::SongInfo info;
    X* node = nullptr;
    VFoundation::VArray1<float> inputs[4];
    VFoundation::VArray1<float> offsets[kMaxControls];
};
} // namespace kavi::test::osc
