#pragma once

// The synth engine's voice graph "Quorin2": the MIDI-in root, 48 nodes by
// value, and the node, parameter and parameter-output tables, laid out from
// the rows of QuorinTables.h. Construction and set-up are level-neutral
// (DSPGraphStaticQuorin.cpp, QuorinSetup.cpp); the block of each voice
// bucket is level code (QuorinBlock.h).

#include "dsp/engines/QuorinTables.h"
#include "dsp/nodes/VAmp.h"
#include "dsp/nodes/VControlArith.h"
#include "dsp/nodes/VControlCurves.h"
#include "dsp/nodes/VControlFunc.h"
#include "dsp/nodes/VControlPitchProc.h"
#include "dsp/nodes/VControlSwitch.h"
#include "dsp/nodes/VConverters.h"
#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/VFilterQuorin2.h"
#include "dsp/nodes/VLFOQuorin2.h"
#include "dsp/nodes/VOscQuorin2.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"

namespace VDSP
{
class ITransmod;

/** The block of bucket B over W lanes with policy P (level code). */
template <class G, int B, class P, int W>
struct QuorinBlock;

class DSPGraphStaticQuorin : public DSPGraphStaticTmpl<DSPGraphStaticQuorin>
{
    using Frame = DSPGraphStaticTmpl<DSPGraphStaticQuorin>;

public:
    static constexpr int kSlots = Quorin::kSlots;
    static constexpr int kStride = Quorin::kStride;
    static constexpr int kNodeCount = Quorin::kNodeCount;
    static constexpr int kParamCount = Quorin::kParamCount;
    static constexpr int kParamOutCount = Quorin::kParamOutCount;
    static constexpr int kAudioInsReported = Quorin::kAudioInsReported;
    static constexpr int kAudioOuts = Quorin::kAudioOuts;

    /** Builds the nodes and fills the tables; the graph is on the engine's
        timer from the start (the frame registers it). */
    DSPGraphStaticQuorin();
    ~DSPGraphStaticQuorin() override;

    /** Binds the MIDI-in root, initialises the nodes for the context, makes
        the outputs mono, then sets the names, ranges and control connections
        and hands each parameter its value row. Repeatable: a new context
        leaves the same names, ranges and connections and reuses the rows. */
    void InitializeSongInfo (const SongInfo* info) override;
    /** Prepares the nodes, then makes the audio connections. */
    void PrepareForStreaming (const SongInfo* info) override;
    /** Aux frames 0..7 feed the MIDI-in root's combiners, 8..15 the splines. */
    void SetModSources (ITransmod* transmod) override;

    VMidiInRoot* GetMidiInRoot() { return &m_midiInRoot; }

    template <int B, class P, int W>
    void ProcessImpl()
    {
        QuorinBlock<DSPGraphStaticQuorin, B, P, W>::Process (*this);
    }

    /** Table rows that found no port when the graph was built, and set-up
        rows that could not be applied by the last InitializeSongInfo and
        PrepareForStreaming (0 when the node classes match the tables). */
    int m_unresolvedRows = 0;
    int m_failedSetUpRows = 0;

    // Members in node-table order after the MIDI-in root.
    VMidiInRoot m_midiInRoot;
    VMidiIn m_midiIn;
    VControlSwitch8 m_switches[6];
    VControlPitchProc m_oscPitch;
    VControlFunc1 m_func1;
    VEnvMultiShape m_env1;
    VEnvRampDual m_ramp;
    VLFOQuorin2 m_lfo1;
    VLFOQuorin2 m_lfo2;
    VControlConst m_const;
    VEnvMultiShape m_env2;
    VControlEuclid m_euclid;
    VControlPitchProc m_osc1Pitch;
    VControlPitchProc m_osc3Pitch;
    VControlPitchProc m_cutoffPitch;
    VControlPitchProc m_osc2Pitch;
    VOscQuorin2 m_osc;
    VControlPitchProc m_filtEnv2Pitch;
    VControlMult2 m_ampGateMult;
    VEnvMultiShape m_ampEnv;
    VControlMult2 m_filt1LinkMult;
    VControlPitchProc m_filt1Pitch;
    VControlMult2 m_filt2LinkMult;
    VControlPitchProc m_filt2Pitch;
    VFilterQuorin2 m_filter;
    VAmpOTADS m_ampPan;
    VControlCurveSpline m_splinesBefore[4]; ///< Press, Lift, Slide, Strike
    VAudioPolyToMono m_sums[4];             ///< R2, L, R, L2
    VControlCurveSpline m_splinesAfter[4];  ///< Pitch, U1, U2, U3
    VControlFXRoute m_fxRoute;
    VAmpM m_masterAmp;
    VAudioOut m_outs[4]; ///< L, R, L2, R2

    ActiveNode m_activeNodes[kNodeCount];
    StaticParam<kSlots> m_paramIns[kParamCount];
    StaticParamOut m_paramOuts[kParamOutCount];
    VDSPNode* m_nodes[kNodeCount] = {};
    /** Whether the last block context suits rows of 32 voices; the block
        writes silence while it does not. */
    bool m_fits = false;
};
} // namespace VDSP
