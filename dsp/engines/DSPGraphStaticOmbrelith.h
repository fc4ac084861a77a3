#pragma once

// The drum engine's voice graph: the MIDI-in root, 31 nodes by value, and
// the node, parameter and parameter-output tables, laid out from the rows of
// OmbrelithTables.h. Construction and set-up are level-neutral
// (DSPGraphStaticOmbrelith.cpp, OmbrelithSetup.cpp); the block of each voice
// bucket is level code (OmbrelithBlock.h).

#include "dsp/engines/OmbrelithTables.h"
#include "dsp/nodes/VAmp.h"
#include "dsp/nodes/VAudioMix.h"
#include "dsp/nodes/VControlArith.h"
#include "dsp/nodes/VControlCurves.h"
#include "dsp/nodes/VControlSwitch.h"
#include "dsp/nodes/VConverters.h"
#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/VFilterOmbrelith.h"
#include "dsp/nodes/VLFOGate.h"
#include "dsp/nodes/VLFOVelmar2.h"
#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/VOscDrumRomple.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"
#include "dsp/voices/VoiceLaneBatch.h"

namespace VDSP
{
class ITransmod;

/** The one-voice pieces a level runs across the pads that play in step,
    at its widest, and how many lanes that is. */
struct OmbrelithWideBatches
{
    VoiceLaneBatch::RunFn ladder = nullptr;
    VoiceLaneBatch::RunFn osc = nullptr;
    VoiceLaneBatch::RunFn mix = nullptr;
    int lanes = 0;
};

/** The block of bucket B over W lanes with policy P (level code). */
template <class G, int B, class P, int W>
struct OmbrelithBlock;

class DSPGraphStaticOmbrelith : public DSPGraphStaticTmpl<DSPGraphStaticOmbrelith>
{
    using Frame = DSPGraphStaticTmpl<DSPGraphStaticOmbrelith>;

public:
    static constexpr int kSlots = Ombrelith::kSlots;
    static constexpr int kStride = Ombrelith::kStride;
    static constexpr int kNodeCount = Ombrelith::kNodeCount;
    static constexpr int kParamCount = Ombrelith::kParamCount;
    static constexpr int kParamOutCount = Ombrelith::kParamOutCount;
    static constexpr int kAudioInsReported = Ombrelith::kAudioInsReported;
    static constexpr int kAudioOuts = Ombrelith::kAudioOuts;

    /** Builds the nodes and fills the tables; the graph is on the engine's
        timer from the start (the frame registers it). */
    DSPGraphStaticOmbrelith();
    ~DSPGraphStaticOmbrelith() override;

    /** Initialises the nodes for the context, then sets the ranges, names
        and control connections and hands each parameter its value row.
        Repeatable: a new context leaves the same ranges and connections. */
    void InitializeSongInfo (const SongInfo* info) override;
    /** Prepares the nodes, then makes the audio connections. */
    void PrepareForStreaming (const SongInfo* info) override;
    /** "CCurve1".."CCurve5" read the matrix's auxiliary frames 8..12. */
    void SetModSources (ITransmod* transmod) override;

    VMidiInRoot* GetMidiInRoot() { return &m_midiInRoot; }

    template <int B, class P, int W>
    void ProcessImpl()
    {
        OmbrelithBlock<DSPGraphStaticOmbrelith, B, P, W>::Process (*this);
    }

    // Members in node-table order after the MIDI-in root.
    VMidiInRoot m_midiInRoot;
    VMidiIn m_midiIn;
    VControlSwitch8 m_switch8;
    VLFOGate m_lfoGate;
    VControlConst m_constTone;
    VControlConst m_constBal;
    VControlCurveSpline m_curves[5];
    VOscDrum m_waveOsc;
    VLFOVelmar2 m_lfo;
    VControlSwitch4 m_sampGate;
    VOscDrumRomple m_romple;
    VAudioMixDSyn m_mixSyn;
    VFilterOmbrelith m_filter;
    VControlSwitch4 m_ampEnvGate;
    VEnvSHADSRAudio m_ampEnv;
    VControlSwitch4 m_rampGate;
    VControlAdd2 m_add2;
    VEnvRampAudio m_ramp;
    VControlSwitch4 m_modEnvGate;
    VAudioMixDPost m_mixPost;
    VEnvSHADSRAudio m_modEnv;
    VAmpOTADS m_ampPan;
    VAudioPolyToMono m_sumL;
    VAudioPolyToMono m_sumR;
    VAmpM m_masterAmp;
    VAudioOut m_outR;
    VAudioOut m_outL;
    VControlFXRoute m_fxRoute;

    ActiveNode m_activeNodes[kNodeCount];
    StaticParam<kSlots> m_paramIns[kParamCount];
    StaticParamOut m_paramOuts[kParamOutCount];
    VDSPNode* m_nodes[kNodeCount] = {};
    /** Whether the last block context suits rows of four voices; the block
        writes silence while it does not. */
    bool m_fits = false;
    /** The batches of another level that computes, lane for lane, what this
        level's does, over more lanes (null: this level's own). Set when the
        root is made. */
    OmbrelithWideBatches m_wide;
    /** 1 for the voices whose amplitude envelope starts its attack in this
        sub-block: found before the envelope runs, used by the amplifier
        after it (the block may stop in between). */
    alignas (64) float m_ampStarts[32] = {};
};
} // namespace VDSP
