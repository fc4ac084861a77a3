#pragma once

// Ring modulators: the driven, softly saturated input times an internal
// carrier (VOscSingle) of selectable shape and pitch, mixed with a dry signal.
//   VRingMod    mono:   In -> Out (the dry part is the saturated input)
//   VRingModS   stereo: In1, In2 -> Out1, Out2 (one carrier; dry is the input)

#include "dsp/effects/VOscSingle.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>

namespace VDSP
{
struct RingModCommon
{
    enum
    {
        kDrive = 0,
        kMode,
        kPitch,
        kWetMix,
        kControls
    };
    static void Init (SPortControlIn* ctl, VDSPPortConvert* mode);
    static void FillModes (VConvertEnum& e);
    /** The carrier type of mode item m. */
    static int CarrierType (int m);
    /** Slope 1 at 0, +-1 with zero slope from +-2 on. */
    static float Saturate (float x);

    struct State
    {
        void Reset();
        VOscSingle carrier;
        int mode;
        float increment;
        float drive;
        bool restart;
    };
};

#define KAVI_RINGMOD_CLASS(Node, Path, Channels, ...)                                                                   \
    class Node : public VDSPNodeTmpl<Node>                                                                              \
    {                                                                                                                   \
        V_DECLARE_CLASS (Node)                                                                                          \
        class ConvertMode : public VConvertEnum                                                                         \
        {                                                                                                               \
            V_DECLARE_CLASS (ConvertMode)                                                                               \
            ConvertMode();                                                                                              \
            static ConvertMode* GetConvertor();                                                                         \
            static std::atomic<VFoundation::VObject*> s_ConvertMode;                                                    \
        };                                                                                                              \
        Node();                                                                                                         \
        Node& operator= (const Node& other);                                                                            \
        static const VDSPPortTable<Node>& GetPortTable();                                                               \
        const char* GetDescriptorString() const override { return Path; }                                               \
        void InitVoices (int count) override;                                                                           \
        class Voice : public VDSPVoiceTmpl<Node>                                                                        \
        {                                                                                                               \
        public:                                                                                                         \
            virtual ~Voice() = default;                                                                                 \
            virtual void Reset() { state.Reset(); }                                                                     \
            virtual void ProcessBuffer (const SongInfo* info);                                                          \
            RingModCommon::State state;                                                                                 \
        };                                                                                                              \
        static constexpr int kChannels = Channels;                                                                      \
        __VA_ARGS__                                                                                                     \
        SPortControlIn m_ctl[RingModCommon::kControls];                                                                 \
    };

KAVI_RINGMOD_CLASS (VRingMod, "Morvantix/FX/A-RingMod", 1, SPortAudioIn m_in[1] = { SPortAudioIn ("In") };
                    SPortAudioOut m_out[1] = { SPortAudioOut ("Out") };)
KAVI_RINGMOD_CLASS (VRingModS, "Morvantix/FX/A-RingModS", 2, SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
                    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };)

#undef KAVI_RINGMOD_CLASS
} // namespace VDSP
