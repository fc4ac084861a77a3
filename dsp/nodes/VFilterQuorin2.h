#pragma once

// The Quorin engine's dual filter: two filter slots (state-variable, two
// ladder variants, a "fat" model, a third ladder variant and a comb), each
// preceded by a waveshaper slot, combined by a routing choice with wet, dry
// and route mixers per slot and a stereo spread.
//
// This class holds the ports and their choice lists, the composite mode
// converter, the comb delay memories and each voice's per-block set-up
// (Voice::PreProcessBuffer), which turns the control inputs into the
// coefficients, targets and per-sample steps the sample loops move along.
// The sample loops (shapers, models, router and mixers) are the worker of
// VFilterQuorin2Worker.h, built per processor level by the voice graphs that
// run this node and by VFilterQuorin2Level.cpp for the node's own block in a
// dynamic graph.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VArray.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VFilterQuorin2 : public VDSPNodeTmpl<VFilterQuorin2>
{
    V_DECLARE_CLASS (VFilterQuorin2)

#define VDSP_QUORIN_CHOICE_LIST(Name)                                                   \
    class Name : public VConvertEnum                                                    \
    {                                                                                   \
        V_DECLARE_CLASS (Name)                                                          \
        Name();                                                                         \
        VFoundation::VObject* Copy() const override { return new Name (*this); }        \
        /** The shared instance, made on first use and owned by the converter list. */ \
        static Name* GetConvertor();                                                    \
        static std::atomic<VFoundation::VObject*> s_shared;                             \
    };
    /** "Svf", "Mgf", "MgX", "Fat", "Jpt", "Comb". */
    VDSP_QUORIN_CHOICE_LIST (ConvertFilterType)
    /** "1>2", "2>1", "1+2", "1-2". */
    VDSP_QUORIN_CHOICE_LIST (ConvertFilterRouting)
    /** The modes of the state-variable and ladder models. */
    VDSP_QUORIN_CHOICE_LIST (ConvertSvfMode)
    /** The modes of the comb. */
    VDSP_QUORIN_CHOICE_LIST (ConvertCombMode)
    /** The nine shaper curves. */
    VDSP_QUORIN_CHOICE_LIST (ConvertShaperType)
#undef VDSP_QUORIN_CHOICE_LIST

    /** The mode list of a filter slot, which depends on the slot's type (the
        port's mode port): one item list per filter type. Owned by its node. */
    class VConvertFilterModes : public VDSPPortConvert
    {
    public:
        static constexpr int kMaxLists = 8;

        VConvertFilterModes();
        VConvertFilterModes (const VConvertFilterModes& other);
        VConvertFilterModes& operator= (const VConvertFilterModes& other);
        VFoundation::VObject* Copy() const override { return new VConvertFilterModes (*this); }

        const char* GetTypeName() const override { return "QuorinFilter/Modes"; }
        const char* GetTypeDescription() const override { return "(svf, mgf, fat, comb modes)"; }
        /** The item text of the type's list; with kExact followed by ":" and the type ("L2:Svf"). */
        void ConvertToText (float value, char* buf, int bufLen, float type, ConvertType conversion) const override;
        /** Reads an item of the type's list; with kExact a type named after a colon chooses the list. */
        float ConvertFromText (const char* text, float type, ConvertType conversion) const override;
        float GetSnapValue (float value) const override;
        float GetDisplayPosition (float range, float value01) const override;
        float GetMouseScale (bool fine) const override;
        int EnumCount() const override;

        /** Appends an item list (one per filter type, in type order). */
        void AddEnum (VConvertEnum* list);
        int ListCount() const { return m_count; }
        VConvertEnum* List (int i) const { return i >= 0 && i < m_count ? m_lists[i] : nullptr; }

    private:
        /** The list of a type value: clamp(type, 0, 5), then the nearest whole type. */
        VConvertEnum* listForType (float type) const;

        VConvertEnum* m_lists[kMaxLists] = {};
        int m_count = 0;
    };

    /** Samples of comb delay line per voice and slot (a power of two). */
    static constexpr int kCombLineLength = 16384;
    static constexpr int kFilterTypeCount = 6;
    static constexpr int kModeCount = 8;
    static constexpr int kShaperTypeCount = 9;

    /** Tap weights of the ladder models per mode: ladder input, then the four stage outputs. */
    static const float ladder_tap_mix_coeffs[kModeCount][5];

    /** Indices of the control inputs. */
    enum
    {
        kRouting = 0,
        kSpread,
        kS1Power,
        kS1Post,
        kS1Type,
        kS1Drive,
        kS1Lp,
        k1Power,
        k1Type,
        k1Mode,
        k1Drive,
        k1Freq,
        k1Res,
        k1FmDepth,
        kS2Power,
        kS2Post,
        kS2Type,
        kS2Drive,
        kS2Lp,
        k2Power,
        k2Type,
        k2Mode,
        k2Drive,
        k2Freq,
        k2Res,
        k2FmDepth,
        kPitch,
        kM1From2,
        kM1Wet,
        kM1Dry,
        kM1Route,
        kM2From1,
        kM2Wet,
        kM2Dry,
        kM2Route,
        kInputCount
    };
    /** Distance between the ports of shaper slot 2 / filter slot 2 and those of slot 1. */
    static constexpr int kSlotStride = kS2Power - kS1Power;

    VFilterQuorin2();
    VFilterQuorin2& operator= (const VFilterQuorin2& other);

    static const VDSPPortTable<VFilterQuorin2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Filter/A-FiltQuorin2"; }
    /** (Re)creates the two comb delay memories: 16384 zeros per voice of the
        maximum voice count each, for at least the 32 lanes of a row. */
    void PrepareStream (const SongInfo* info) override;
    /** One block: the worker of the processor's level renders the voices;
        where it cannot run (see RowsFit), the set-up of the block's voices
        runs and the outputs are silenced. */
    void ProcessBuffer (const SongInfo* info) override;
    /** The node's buffers and the block suit the worker: a block within the
        prepared maximum and the node's lines, and either a mono node (its one
        voice over rows of one sample) or a polyphonic node with rows of 32
        voice lanes and their levels. */
    bool RowsFit (const SongInfo* info) const;

    /** The sample worker over a gather record G; defined in VFilterQuorin2Worker.h. */
    template <class G>
    struct Worker;
    static constexpr int kDispatchInputs = 0;
    static constexpr int kDispatchOutputs = 0;
    /** The worker's lines for lane `lane` (0 to 31) of a group of voices:
        both inputs and both slot outputs, one block each; the lanes of one
        line follow each other, LineLength() floats apart (sized by
        PrepareStream). */
    float* Line (int i, int lane = 0)
    {
        return m_lines.Data() + (static_cast<long> (i) * kDispatchRowLanes + lane) * m_lineLength;
    }
    int LineLength() const { return m_lineLength; }

    /** Input `input` as voice v sees it (out of line: every level's worker calls it). */
    float VoiceValue (int input, int v) const;
    float* DelayMemory (int slot) { return m_delayMemory[slot].Data(); }
    int DelayMemoryCount (int slot) const { return m_delayMemory[slot].Count(); }
    VConvertFilterModes& ModeConverter() { return *m_modes; }

    class Voice : public VDSPVoiceTmpl<VFilterQuorin2>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        /** Back to the state after construction; the noise generators keep theirs. */
        virtual void Reset();
        /** Empty: the node's block code processes the voices. */
        virtual void ProcessBuffer (const SongInfo*) {}

        /** The block's set-up of the two shaper slots and the two filter slots
            from the control inputs as this voice sees them. */
        void PreProcessBuffer (const SongInfo* info);
        /** Gives all four noise generators this state (tests; construction seeds them with 0xFEEDFACE). */
        void SeedNoise (std::uint32_t seed);

        struct DrvVars
        {
            std::int32_t active;
            std::int32_t type;
            float drift;
            float lpCoef, lpCoefStep;
            float drive, driveStep;
            /** A low-pass band (caches pitch and drive gain in its spare words)
                and a high-shelf band (caches pitch and the shelf amount). */
            VFilterEQCommonSingle lowPass, highShelf;
            float softLow = 0.0f, softHigh = 0.0f; ///< the "SoftK" residues
        };
        struct SvfVars
        {
            std::int32_t active, mode;
            float freq, fmScale, damping, dampingTerm;
            float drive, driveStep, normFreq, normFreqStep;
            float drift[4], driftSum[2]; ///< lA, lB, sA, sB; the input DC trackers dA, dB
            float k44;
            float band[2], high[2], previous[2], smoothed; ///< bA, bB, hA, hB, pA, pB, zA
        };
        struct MgfVars ///< the "Mgf" and "MgX" models
        {
            std::int32_t active, cachedMode;
            float taps[5];
            float freq, fmScale, feedback;
            float normFreq, normFreqStep, gain, gainStep;
            float drift[4], driftSum[2]; ///< y1..y4; the input DC tracker d
            float k44;
            float previous[5]; ///< p0..p4, the last saturated ladder input and stage outputs
        };
        struct FatVars
        {
            std::int32_t active, mode, initialised;
            float coef, resonance, loopGainLimit, loopGainStep;
            float drive, driveStep;
            float fmScale, k44, freq, resInput;
            float A1, B1, R1, A2, B2, R2, dc; ///< the two sections' integrators and shaped outputs, the output DC
        };
        struct JptVars
        {
            std::int32_t active, mode;
            float resonance, fmScale, normFreq;
            float drive, driveStep, freq;
            float F, Gr, J, S[4], M, P, O, E, T[5]; ///< cutoff, feedback, ladder, trackers, level, tap weights
            float FStep, GrStep, TStep[5]; ///< the cell's steps of F, Gr and T
        };
        struct CombVars
        {
            std::int32_t active, writePos;
            float freq, resInput;
            float delay, delayStep, feedback, feedbackStep;
            float period8;
            float gainA, gainAStep, gainB, gainBStep;
            float odd, high, low, sign;
            float drive, fmTerm;
            float tap[4], E[3], dcL, lowF, lowH, K, I, J, L; ///< taps, loop history, DC and tone filter states
            std::int32_t readOffset;
        };

        std::uint32_t noise[4];
        DrvVars shaper[2];
        SvfVars svf[2];
        MgfVars ladder[2];
        FatVars fat[2];
        JptVars jpt[2];
        CombVars comb[2];
        /** The output stage: the slots' DC trackers, the filter types of the
            last block (-1 when built; Reset leaves them), the eight gains. */
        float outputDC[2] = {};
        std::int32_t lastType[2] = { -1, -1 };
        float outputGain[8] = {};
        float outputStep[8] = {}; ///< the cell's steps of the eight gains

    private:
        void setUpShaper (int slot, const VFilterQuorin2& node, const SongInfo& info);
        void setUpFilter (int slot, const VFilterQuorin2& node, const SongInfo& info);
        float draw (int generator);
    };

    SPortAudioIn m_in[3] = { SPortAudioIn ("In1"), SPortAudioIn ("In2"), SPortAudioIn ("FmIn") };
    SPortAudioOut m_out[4] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2"), SPortAudioOut ("Out3"), SPortAudioOut ("Out4") };
    SPortControlIn m_control[kInputCount];

private:
    VFoundation::VObjectRef<VConvertFilterModes> m_modes;
    VFoundation::VArray1<float> m_delayMemory[2];
    VFoundation::VArray1<float> m_lines;
    int m_lineLength = 0;
};

/** Registers VFilterQuorin2 and its choice lists with the class registry;
    answers how many have no record. */
int RegisterFilterQuorinClasses();
} // namespace VDSP
