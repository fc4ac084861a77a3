#pragma once

// The static frame's self-check graph, laid out as a generated engine graph
// is: the MIDI-in root, the nodes by value, the node, parameter and
// parameter-output tables, the set-up and the per-bucket block. Test code
// only: the tests register it with the root factories by name
// (StaticSelfTestEngines.h). The tone's block loop is level code
// (StaticTestToneBlock.h).

#include "dsp/voices/DSPGraphStaticTmpl.h"
#include "dsp/voices/DSPRootStaticTmpl.h"
#include "dsp/voices/tests/StaticTestNodes.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"

namespace VDSP
{
    /** The tone's block over W lanes with policy P (level code). */
    template <class P, int W>
    struct StaticTestToneBlock;

    /** Nodes: "C-MidiIn", "A-Tone", "A-Mix", "A-OutR", "A-OutL". Parameters:
        the five performance inputs, "Pitch", "Level" and "Spare" (no port).
        Parameter outputs: "ToneOut" and "LevelOut". */
    template <int S, int L>
    class DSPGraphStaticSelfTest : public DSPGraphStaticTmpl<DSPGraphStaticSelfTest<S, L>>
    {
        using Frame = DSPGraphStaticTmpl<DSPGraphStaticSelfTest<S, L>>;

    public:
        static constexpr int kSlots = S;
        static constexpr int kStride = L;
        static constexpr int kNodeCount = 5;
        static constexpr int kParamCount = 8;
        static constexpr int kParamOutCount = 2;
        static constexpr int kAudioInsReported = 2;
        static constexpr int kAudioOuts = 2;

        VMidiInRoot m_midiInRoot;
        VMidiIn m_midiIn;
        VStaticTestTone m_tone;
        VStaticTestMix m_mix;
        VAudioOut m_outR;
        VAudioOut m_outL;
        ActiveNode m_activeNodes[kNodeCount];
        StaticParam<S> m_paramIns[kParamCount];
        StaticParamOut m_paramOuts[kParamOutCount];

        DSPGraphStaticSelfTest() : m_midiIn (&m_midiInRoot)
        {
            m_activeNodes[0] = { "C-MidiIn", &m_midiIn };
            m_activeNodes[1] = { "A-Tone", &m_tone };
            m_activeNodes[2] = { "A-Mix", &m_mix };
            m_activeNodes[3] = { "A-OutR", &m_outR };
            m_activeNodes[4] = { "A-OutL", &m_outL };

            static const char* const perfNames[5] = { "Perf1", "Perf2", "PerfX", "PerfY", "Perf3" };
            for (int k = 0; k < 5; ++k)
                m_paramIns[k].name = perfNames[k];
            bindParam (m_paramIns[5], m_tone, "Pitch", "Pitch");
            bindParam (m_paramIns[6], m_tone, "Level", "Level");
            m_paramIns[7].name = "Spare";

            m_paramOuts[0] = { m_tone.ControlOutNamed ("Out"), &m_tone, m_tone.ControlOutIndex ("Out"), "ToneOut" };
            m_paramOuts[1] = { m_tone.ControlOutNamed ("Lvl"), &m_tone, m_tone.ControlOutIndex ("Lvl"), "LevelOut" };
        }

        ~DSPGraphStaticSelfTest() override = default;

        void InitializeSongInfo (const SongInfo* info) override
        {
            Frame::SetMidiInRoot (&m_midiInRoot);
            // Mono nodes
            m_mix.SetPoly (false);
            m_outR.SetPoly (false);
            m_outL.SetPoly (false);
            Frame::InitializeSongInfo (info);
            Frame::InitializeParameterBuffers (m_paramIns);
        }

        void PrepareForStreaming (const SongInfo* info) override
        {
            Frame::PrepareForStreaming (info);
            // Audio connections
            m_mix.SetAudioInP (0, m_tone.GetAudioOutPtr (0));
            m_outR.SetAudioInP (0, m_mix.GetAudioOutPtr (1));
            m_outL.SetAudioInP (0, m_mix.GetAudioOutPtr (0));
        }

        void SetModSources (ITransmod* transmod) override { m_auxFrame = transmod->GetModAuxFrame (0); }

        VMidiInRoot* GetMidiInRoot() { return &m_midiInRoot; }

        template <int B, class P, int W>
        void ProcessImpl()
        {
            const SongInfo& info = *this->songInfo;
            ProcessStaticTestNodes (m_activeNodes, 1, &info);
            StaticTestToneBlock<P, W>::Run (m_tone, info);
            ProcessStaticTestNodes (m_activeNodes + 2, 3, &info);
        }

        /** Auxiliary frame 0 of the matrix, as bound by SetModSources. */
        const float* m_auxFrame = nullptr;

    private:
        static void bindParam (StaticParam<S>& r, VDSPNode& node, const char* port, const char* name)
        {
            r.port = node.ControlInNamed (port);
            r.node = &node;
            r.portIndex = node.ControlInIndex (port);
            r.value = r.port->GetValue();
            r.value01 = r.port->GetValue01();
            r.name = name;
        }
    };

    using StaticSelfTestGraph = DSPGraphStaticSelfTest<8, 32>;
    using StaticSelfTestGraph4 = DSPGraphStaticSelfTest<16, 4>;

    /** Each level's blocks of the two self-check graphs (StaticSelfTestLevel.cpp). */
    const StaticFrameKernels<StaticSelfTestGraph>* StaticSelfTestKernels_SSE2();
    const StaticFrameKernels<StaticSelfTestGraph>* StaticSelfTestKernels_SSE4();
    const StaticFrameKernels<StaticSelfTestGraph>* StaticSelfTestKernels_AVX();
    const StaticFrameKernels<StaticSelfTestGraph>* StaticSelfTestKernels_FMA();
    const StaticFrameKernels<StaticSelfTestGraph4>* StaticSelfTest4Kernels_SSE2();
    const StaticFrameKernels<StaticSelfTestGraph4>* StaticSelfTest4Kernels_SSE4();
    const StaticFrameKernels<StaticSelfTestGraph4>* StaticSelfTest4Kernels_AVX();
    const StaticFrameKernels<StaticSelfTestGraph4>* StaticSelfTest4Kernels_FMA();
} // namespace VDSP
