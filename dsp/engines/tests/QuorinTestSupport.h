#pragma once

// A root of the synth engine's voice graph "Quorin2" set up as the engine
// adaptor sets a part up, with notes and block rendering, for the tests.

#include "dsp/engines/DSPRootQuorin.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VMidiInRoot.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <vector>
#include <xmmintrin.h>

namespace kavi::test
{
/** The engine's floating-point mode for a block: flush-to-zero,
    denormals-are-zero, rounding toward minus infinity. */
class QuorinEngineMode
{
public:
    QuorinEngineMode() : m_csr (_mm_getcsr()), m_round (std::fegetround())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~QuorinEngineMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }

private:
    unsigned m_csr;
    int m_round;
};

struct QuorinRig
{
    static constexpr int kMaxBlock = 64;

    explicit QuorinRig (int level, int block = 32)
        : root (VDSP::DSPRootFactory::NewDSPRoot (VDSP::kQuorinEngine, level)), blockLength (block)
    {
        if (root == nullptr)
            return;
        VDSP::SongInfo* info = root->GetSongInfo();
        info->Initialize (0, 32, kMaxBlock, 96000.0f);
        info->SetSampleRate (48000.0f);
        info->SetBlockLength (block, true);
        root->SetModFramework (true);
        root->InitializeSongInfo();
        root->PrepareForStreaming();
        root->SetUnisonCount (1);
        root->SetVoiceCount (32);
        for (int c = 0; c < 4; ++c)
            root->SetAudioOutPtr (c, out[c]);
        if (auto* osc = dynamic_cast<VDSP::VOscQuorin2*> (graph().m_nodes[VDSP::Quorin::kOsc]))
            osc->SetRandomSeedBase (12345u);
    }

    VDSP::DSPGraphStaticQuorin& graph() { return static_cast<VDSP::DSPGraphStaticQuorin&> (*root->GetGraph()); }
    int param (const char* name) { return root->GetParameterIndexForName (name); }

    /** Sets a parameter by its value text. */
    void set (const char* name, const char* text)
    {
        const int i = param (name);
        ASSERT_GE (i, 0) << name;
        root->SetParameter (i, root->GetControlInPort (i)->ConvertFromText01 (text));
    }

    void note (int key, bool on = true)
    {
        const unsigned char m[3] = { static_cast<unsigned char> (on ? 0x90 : 0x80), static_cast<unsigned char> (key), 100 };
        root->GetMidiInRoot()->SetMidi (m, 0, 0);
    }

    /** Value of parameter output `out` for voice v after the last block. */
    float paramOut (int outIndex, int v)
    {
        const auto& o = graph().m_paramOuts[outIndex];
        return o.node->ControlOutValues (o.portIndex)[v];
    }

    /** One block; the four outputs appended to `audio`. */
    void block (std::vector<float>& audio)
    {
        QuorinEngineMode mode;
        root->ProcessNodes();
        busiest = std::max (busiest, root->GetSongInfo()->m_voicesToProcess);
        for (auto& channel : out)
            audio.insert (audio.end(), channel, channel + blockLength);
    }

    std::unique_ptr<VDSP::IDSPRoot> root;
    int blockLength;
    int busiest = 0;
    alignas (64) float out[4][kMaxBlock] = {};
};
} // namespace kavi::test
