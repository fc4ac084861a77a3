#pragma once

// Shared rig of the time-effect tests: library start and stop, the engine's
// floating-point environment, and a node bound to a block context with
// input buffers of its own.

#include "dsp/effects/TimeEffectsLibrary.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VArray.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <vector>
#include <xmmintrin.h>

namespace TimeFxTest
{
/** Round down with flush-to-zero and denormals-are-zero, as engine blocks run. */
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

class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        VDSP::ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        VDSP::RegisterTimeEffectClasses();
    }
    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        VDSP::ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

/** One node, mono (an insert slot's way) unless voices > 1, with its inputs
    pointed at buffers of the rig. */
template <class Node>
struct Rig
{
    explicit Rig (float rate = 44100.0f, int block = 64, int voices = 1, float maxRate = 96000.0f)
        : Rig (Node::New(), rate, block, voices, maxRate)
    {
    }
    Rig (Node* n, float rate, int block, int voices, float maxRate) : node (n), lanes (voices), maxBlock (block)
    {
        info.Initialize (0, voices, block, maxRate);
        info.SetSampleRate (rate);
        info.SetBlockLength (block, true);
        info.m_voicesToProcess = voices;
        for (int v = 0; v < voices; ++v)
            info.m_voiceLevels[v] = 1.0f;
        node->InitializeSongInfo (&info, voices > 1 ? VDSP::VDSPNode::kNodePoly : VDSP::VDSPNode::kNodeMono);
        inputs.resize (static_cast<size_t> (node->AudioInCount()));
        for (int i = 0; i < node->AudioInCount(); ++i)
        {
            inputs[static_cast<size_t> (i)].init (block * voices, 0.0f);
            node->SetAudioInP (i, inputs[static_cast<size_t> (i)].Data());
        }
    }
    ~Rig() { node->Release(); }
    Rig (const Rig&) = delete;
    Rig& operator= (const Rig&) = delete;

    VDSP::SPortControlIn& port (const char* name)
    {
        VDSP::SPortControlIn* p = node->ControlInNamed (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }
    void set (const char* name, float v) { port (name).SetValue (v); }
    float* in (int i) { return inputs[static_cast<size_t> (i)].Data(); }
    float* out (int i) { return node->GetAudioOutPtr (i); }
    void clearInputs()
    {
        for (auto& a : inputs)
            for (int k = 0; k < a.Count(); ++k)
                a[k] = 0.0f;
    }
    /** One block of n samples (n within the rig's block). */
    void run (int n = -1)
    {
        info.SetBlockLength (n < 0 ? maxBlock : n, n < 0);
        EngineRounding rounding;
        node->ProcessBuffer (&info);
    }
    /** Runs blocks over a whole signal per input; returns each output's samples. */
    std::vector<std::vector<float>> render (const std::vector<std::vector<float>>& signal, int block)
    {
        const size_t len = signal.empty() ? 0 : signal[0].size();
        std::vector<std::vector<float>> result (static_cast<size_t> (node->AudioOutCount()), std::vector<float> (len));
        for (size_t at = 0; at < len; at += static_cast<size_t> (block))
        {
            const int n = static_cast<int> (std::min (static_cast<size_t> (block), len - at));
            for (size_t i = 0; i < signal.size() && i < inputs.size(); ++i)
                for (int k = 0; k < n; ++k)
                    inputs[i][k] = signal[i][at + static_cast<size_t> (k)];
            run (n);
            for (size_t o = 0; o < result.size(); ++o)
                for (int k = 0; k < n; ++k)
                    result[o][at + static_cast<size_t> (k)] = out (static_cast<int> (o))[k];
        }
        return result;
    }

    Node* node;
    int lanes;
    int maxBlock;
    VDSP::SongInfo info;
    std::vector<VFoundation::VArray1<float>> inputs;
};

/** An impulse of height a at sample `at` in a signal of len samples. */
inline std::vector<float> Impulse (size_t len, size_t at = 0, float a = 1.0f)
{
    std::vector<float> s (len, 0.0f);
    if (at < len)
        s[at] = a;
    return s;
}
} // namespace TimeFxTest
