#pragma once

// The Velmar2 engine's voice graph: the MIDI-in root, 38 nodes by value, and
// the node, parameter and parameter-output tables, laid out from the rows of
// VelmarTables.h. Construction and set-up are level-neutral
// (DSPGraphStaticVelmar.cpp, VelmarSetup.cpp); the block of each voice
// bucket is level code (VelmarBlock.h).
//
// Channel order: like the node table, the graph's audio output 0 is the node
// "R" and output 1 the node "L"; EngineOutputNode maps engine output 0 (the
// left channel for every engine adaptor) to "L", so pan 0 sounds left.

#include "dsp/engines/VelmarTables.h"
#include "dsp/nodes/VAmp.h"
#include "dsp/nodes/VControlArith.h"
#include "dsp/nodes/VControlCurves.h"
#include "dsp/nodes/VControlFunc.h"
#include "dsp/nodes/VControlPitchProc.h"
#include "dsp/nodes/VControlSwitch.h"
#include "dsp/nodes/VConverters.h"
#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/VFilterVelmar2.h"
#include "dsp/nodes/VLFOVelmar2.h"
#include "dsp/nodes/VOscVelmar2.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"

#include <cstdint>

namespace VDSP
{
class ITransmod;

/** The block of bucket B over W lanes with policy P (level code). */
template <class G, int B, class P, int W>
struct VelmarBlock;

class DSPGraphStaticVelmar : public DSPGraphStaticTmpl<DSPGraphStaticVelmar>
{
    using Frame = DSPGraphStaticTmpl<DSPGraphStaticVelmar>;

public:
    static constexpr int kSlots = Velmar::kSlots;
    static constexpr int kStride = Velmar::kStride;
    static constexpr int kNodeCount = Velmar::kNodeCount;
    static constexpr int kParamCount = Velmar::kParamCount;
    static constexpr int kParamOutCount = Velmar::kParamOutCount;
    static constexpr int kAudioInsReported = Velmar::kAudioInsReported;
    static constexpr int kAudioOuts = Velmar::kAudioOuts;

    /** Engine output 0 is the left channel ("L", the second output node). */
    static constexpr int EngineOutputNode (int i) { return i == 0 ? 1 : (i == 1 ? 0 : i); }

    /** Builds the nodes and fills the tables, then joins the engine's timer
        (only now, so a tick never meets a node that is not built). */
    DSPGraphStaticVelmar();
    /** Leaves the timer before any node goes. */
    ~DSPGraphStaticVelmar() override;

    /** Initialises the nodes for the context, then sets the mono nodes,
        names, converters, ranges and control connections and hands each
        parameter its value row. Repeatable. */
    void InitializeSongInfo (const SongInfo* info) override;
    /** Prepares the nodes, makes the audio connections, and (once) takes
        the parameters' values from the ports' defaults of this graph. */
    void PrepareForStreaming (const SongInfo* info) override;
    /** The splines read the matrix's auxiliary frames; C-Euclid follows
        "PerfX+" and "PerfY+" on top of its parameters. */
    void SetModSources (ITransmod* transmod) override;

    VMidiInRoot* GetMidiInRoot() { return &m_midiInRoot; }

    /** Every voice's noise generators are seeded from this seed and the
        voice index at the next stream preparation (the same seed gives the
        same noise in every render). */
    void SetNoiseSeed (std::uint32_t seed);
    std::uint32_t NoiseSeed() const { return m_noiseSeed; }

    template <int B, class P, int W>
    void ProcessImpl()
    {
        VelmarBlock<DSPGraphStaticVelmar, B, P, W>::Process (*this);
    }

    // Members in node-table order after the MIDI-in root.
    VMidiInRoot m_midiInRoot;
    VMidiIn m_midiIn;
    VControlSwitch8 m_modGate;
    VControlSwitch8 m_lfoGate;
    VControlSwitch8 m_ampGate;
    VControlSwitch8 m_rampGate;
    VControlConst m_constBal;
    VEnvSHADSR m_modEnv;
    VEnvRamp m_rampEnv;
    VControlConst m_constTone;
    VLFOVelmar2 m_lfo;
    VControlConst m_constPan;
    VControlCubeMult2 m_pwmEnvMult;
    VControlCubeMult2 m_pwmLfoMult;
    VControlMult2 m_pwmKeyMult;
    VControlAdd4 m_pwmModAdd;
    VControlPitchProc m_oscPitch;
    VControlAdd2 m_add2;
    VControlFXRoute m_fxRoute;
    VControlPitchProc m_cutoffPitch;
    VOscVelmar2 m_osc;
    VControlCurveMap m_curveMap1;
    VControlCurveMap m_curveMap2;
    VControlEuclid m_euclid;
    VControlMult2 m_mult2;
    VEnvSHADSR m_ampEnv;
    VFilterVelmar2 m_filter;
    VAmpOTAD m_ampPan;
    VAudioPolyToMono m_sumL;
    VAudioPolyToMono m_sumR;
    VAmpS m_ampPanS;
    VControlCurveSpline m_splinePitch;
    VControlCurveSpline m_splineSlide;
    VControlCurveSpline m_splinePress;
    VControlCurveSpline m_splineLift;
    VControlCurveSpline m_splineStrike;
    VAmpM m_masterAmp;
    VAudioOut m_outR;
    VAudioOut m_outL;

    ActiveNode m_activeNodes[kNodeCount];
    StaticParam<kSlots> m_paramIns[kParamCount];
    StaticParamOut m_paramOuts[kParamOutCount];
    VDSPNode* m_nodes[kNodeCount] = {};
    /** Whether the last block context suits rows of 32 voices; the block
        writes silence while it does not. */
    bool m_fits = false;

    /** C-Euclid's two inputs: the parameter rows EuclidInX and EuclidInY
        plus the performance sources "PerfX+" and "PerfY+", summed by the block. */
    alignas (64) float m_euclidIn[2][kStride] = {};
    const float* m_perfRows[2] = {};

private:
    float m_constructedValues[kParamCount] = {};
    bool m_defaultsApplied = false;
    std::uint32_t m_noiseSeed = 0x5EED0000u;
};
} // namespace VDSP
