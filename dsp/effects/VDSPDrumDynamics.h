#pragma once

// The drum transient shaper as a node: one DrumDynamics core per voice, the
// attack, sustain and fast-sustain settings, a dry/wet mix and an optional
// key input. Two channels when Out2 has a buffer, else one.

#include "dsp/effects/DrumDynamics.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

namespace VDSP
{
class VDSPDrumDynamics : public VDSPNodeTmpl<VDSPDrumDynamics>
{
    V_DECLARE_CLASS (VDSPDrumDynamics)

    enum
    {
        kWetMix = 0,
        kAttack,
        kSustain,
        kFastSustain,
        kSidechain,
        kControls
    };

    VDSPDrumDynamics();
    VDSPDrumDynamics& operator= (const VDSPDrumDynamics& other);
    static const VDSPPortTable<VDSPDrumDynamics>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-DrumDynamics"; }

    class Voice : public VDSPVoiceTmpl<VDSPDrumDynamics>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        /** Only the last mix; the followers keep shaping a tail in progress. */
        virtual void Reset() { lastMix = 0.0f; }
        /** Sizes the core and the arrays to the largest block and sets the rate. */
        void PrepareStream (const SongInfo* info);
        virtual void ProcessBuffer (const SongInfo* info);

        DrumDynamics core;
        /** The settings last given to the core; NaN until the first block, so
            that any saved setting (zeros included) is applied. */
        float lastAttack, lastSustain, lastFast;
        float lastMix = 0.0f;
        VFoundation::VArray1<float> left, right;
        /** One voice's samples gathered from rows of several voices. */
        VFoundation::VArray1<float> gather[3];
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioIn m_key[2] = { SPortAudioIn ("Key1"), SPortAudioIn ("Key2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};

} // namespace VDSP
