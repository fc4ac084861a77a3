#pragma once

// Envelope-following auto-filters: a resonant, saturating state-variable
// filter whose cutoff is a base pitch plus an envelope from a diode peak
// detector charging a capacitor (input or side-chain), plus optional
// audio-rate modulation from the same source.
//   VFilterAuto    mono:   In1, SideIn1 -> Out1
//   VFilterAutoS   stereo: In1, In2, SideIn1, SideIn2 -> Out1, Out2

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

#include <atomic>

namespace VDSP
{
struct FilterAutoCommon
{
    enum
    {
        kDrive = 0,
        kMode,
        kPitch,
        kRes,
        kOutDrive,
        kWetMix,
        kIn,
        kExtSidechain,
        kAttack,
        kRelease,
        kEnvDepth,
        kFMDepth,
        kControls
    };
    static void Init (SPortControlIn* ctl, VDSPPortConvert* mode);
    static void FillModes (VConvertEnum& e);
    /** P(clip(v)): the filter's saturator, bounded by +-10/3. */
    static float Saturate (float v);
    /** The fast log2 of y >= 1 (double precision polynomial on the mantissa). */
    static float Log2 (double y);

    struct State
    {
        void Reset();
        float offset;
        float dc[2];
        float dcCoeff;
        float pitch;
        float lp[2], bp[2], hp[2];
        float drive, outGain;
        float detHp[2];
        float detCoeff;
        float vc;
        float current[2];
        float va;
        float wet;
    };
};

#define KAVI_FILTERAUTO_CLASS(Node, Path, Channels, ...)                                                                \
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
            /** Sizes the envelope buffer to the largest block and sets the coefficients. */                           \
            virtual void PrepareStream (const SongInfo* info);                                                          \
            virtual void Reset() { state.Reset(); }                                                                     \
            virtual void ProcessBuffer (const SongInfo* info);                                                          \
            FilterAutoCommon::State state;                                                                              \
            VFoundation::VArray1<float> envelope;                                                                       \
        };                                                                                                              \
        static constexpr int kChannels = Channels;                                                                      \
        __VA_ARGS__                                                                                                     \
        SPortControlIn m_ctl[FilterAutoCommon::kControls];                                                              \
        SPortControlOut m_env { "EnvOut" };                                                                             \
    };

KAVI_FILTERAUTO_CLASS (VFilterAuto, "Morvantix/FXAnalog/A-FilterAuto", 1, SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
                       SPortAudioIn m_side[1] = { SPortAudioIn ("SideIn1") }; SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };)
KAVI_FILTERAUTO_CLASS (VFilterAutoS, "Morvantix/FXAnalog/A-FilterAutoS", 2,
                       SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
                       SPortAudioIn m_side[2] = { SPortAudioIn ("SideIn1"), SPortAudioIn ("SideIn2") };
                       SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };)

#undef KAVI_FILTERAUTO_CLASS
} // namespace VDSP
