#pragma once

// Rig of the effect-node tests: library start and stop, the engine's
// floating-point environment, a block context and a node bound to it with
// buffers of its own.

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

namespace kavi::effects_test
{
/** Round-down, flush-to-zero and denormals-are-zero, as the engine runs. */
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

class LibraryFixture : public ::testing::Test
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

/** A node of class X bound mono (one voice) to a context at `rate` with
    blocks of `block` samples; inputs and outputs are buffers of the rig. */
template <class X>
struct NodeRig
{
    explicit NodeRig (float rate = 48000.0f, int block = 64, int maxBlock = 256)
    {
        info.Initialize (0, 1, maxBlock, 192000.0f);
        info.SetSampleRate (rate);
        info.SetBlockLength (block, true);
        info.m_voicesToProcess = 1;
        node = X::New();
        node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodeMono);
        ins.assign (static_cast<size_t> (node->AudioInCount()), std::vector<float> (static_cast<size_t> (maxBlock), 0.0f));
        outs.assign (static_cast<size_t> (node->AudioOutCount()), std::vector<float> (static_cast<size_t> (maxBlock), 0.0f));
        for (int i = 0; i < node->AudioOutCount(); ++i)
            node->SetAudioOutP (i, outs[static_cast<size_t> (i)].data());
    }
    ~NodeRig() { node->Release(); }

    /** Gives the first `count` inputs their buffers (an insert slot gives two). */
    void connectInputs (int count)
    {
        for (int i = 0; i < count && i < node->AudioInCount(); ++i)
            node->SetAudioInP (i, ins[static_cast<size_t> (i)].data());
    }
    void set (const char* port, float value) { node->ControlInNamed (port)->SetValue (value); }
    void setText (const char* port, const char* text)
    {
        auto* p = node->ControlInNamed (port);
        p->SetValue (p->ConvertFromText (text));
    }
    void run()
    {
        EngineFloatMode mode;
        node->ProcessBuffer (&info);
    }
    int block() const { return info.m_blockLength; }

    VDSP::SongInfo info;
    X* node = nullptr;
    std::vector<std::vector<float>> ins, outs;
};
} // namespace kavi::effects_test
