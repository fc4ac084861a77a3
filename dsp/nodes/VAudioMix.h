#pragma once

// The drum voice mixers:
//   VAudioMixDSyn   four sections (In1, In2, the voice's own noise, In3), each
//                   with a level and two level modulations, an EQ band, a mute
//                   and a route share between two stereo output pairs
//   VAudioMixDPost  adds the filtered path back to the pair that bypassed it

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"
#include "dsp/voices/VoiceLaneBatch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VDSP
{
class VAudioMixDSyn : public VDSPNodeTmpl<VAudioMixDSyn>
{
    V_DECLARE_CLASS (VAudioMixDSyn)

    /** The EQ band types: "Bell", "Low Shelf", "High Shelf", "LPF", "BPF",
        "BPF 0dB", "HPF", "Notch", "Allpass". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        /** The shared instance, made on first use and owned by the converter list. */
        static ConvertMode* GetConvertor();

        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    VAudioMixDSyn();
    VAudioMixDSyn& operator= (const VAudioMixDSyn& other);

    static const VDSPPortTable<VAudioMixDSyn>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Mixer/A-MixDSyn"; }
    /** New voices: noise generators at the fixed seed, bands cleared. */
    void InitVoices (int count) override;

    // Pads that play one voice each (the drum graph's bucket 1, rows of any
    // width) run voice 0's block of several mixers together, the pads as the
    // lanes of one vector. The graph hands the whole node over: where it
    // would call voice 0's ProcessBuffer, it adds (node, info, a batch
    // function, ProcessVoiceAlone, VoiceLanesMatch, the function's width) to
    // its lane batch and goes on after the mixer once the batch has run; when
    // the batch is full or there is none, it calls ProcessVoiceAlone. The
    // batch functions are the level code's MixerVoiceLanes<M>
    // (VAudioMixLanes.h: M::kLanes pads, eight at the AVX levels) and, for
    // code without a level, ProcessVoiceLanes. Nothing of the mixer needs to
    // run before the hand-over: the batch reads the ports and the pad's own
    // context when it runs. Every pad gets bit for bit what voice 0's
    // ProcessBuffer gives it, and only lane 0 of its output rows and voice
    // 0's record change.

    /** The most pads a lane set holds (the widest vector's lanes). */
    static constexpr int kVoiceLanesMax = 8;
    /** Whether two pads' contexts may share a batch: the same block length
        (every other value is read per pad). */
    static bool VoiceLanesMatch (const SongInfo& a, const SongInfo& b);
    /** Voice 0 of `count` pads (entries' nodes are VAudioMixDSyn*) as the
        lanes of vectors of four (the SSE2 level's MixerVoiceLanes). A pad
        without voices is skipped; one whose block length differs from the
        first sounding pad's of its vector runs alone. */
    static void ProcessVoiceLanes (const VoiceLaneBatch::Entry* entries, int count);
    /** Voice 0 of one pad on its own: its ProcessBuffer. */
    static void ProcessVoiceAlone (const VoiceLaneBatch::Entry& entry);

    class Voice;
    /** The pads of a batch whose samples run, after their set-up, with
        their state side by side for the level code: lane k of every row is
        pad k; once loaded, the lanes past `count` hold zeros. The bands in
        order: In1's, In2's, the noise pair's (left, right), In3's. */
    struct VoiceLaneSet
    {
        static constexpr int kMax = kVoiceLanesMax;
        static constexpr int kBands = 5;
        using Row = float[kMax];
        alignas (32) Row b0[kBands], b1[kBands], b2[kBands], a1[kBands], a2[kBands];
        alignas (32) Row x1[kBands], x2[kBands], y1[kBands], y2[kBands], denorm[kBands];
        alignas (32) Row level[4], share1[4], share2[4], levelStep[4], directStep[4], routeStep[4], depth1[4], depth2[4];
        alignas (32) Row noiseWidth;
        alignas (32) std::uint32_t noiseL[kMax], noiseR[kMax];

        Voice* voices[kMax];
        const SongInfo* infos[kMax];
        /** Each lane's rows: In1, In2, In3, ModIn1, ModIn2 (the silent buffer
            where a port is not connected), Out1L, Out1R, Out2L, Out2R. */
        const float* ins[5][kMax];
        float* outs[4][kMax];
        /** Floats from one sample to the next in each lane's rows. */
        std::size_t strides[kMax];
        int count;
        /** The block length of every lane. */
        int samples;
    };
    /** Sets up voice 0 of entries in order as its own block does, until
        `lanes` pads' samples are to run (at most kMax) or an entry's node is
        already in the set; a silent pad and one without voices or outputs
        is done with its set-up, one whose block length differs from the
        first lane's runs alone. Answers the entries taken (at least one
        when count > 0); the set then holds the pads whose samples are to
        run (their voices, contexts and rows), either one by one
        (RunVoiceLaneAlone) or as a vector: LoadVoiceLanes, the samples,
        EndVoiceLanes. */
    static int BeginVoiceLanes (const VoiceLaneBatch::Entry* entries, int count, int lanes, VoiceLaneSet& set);
    /** Takes the lanes' values from their voices (zeros past `count`). */
    static void LoadVoiceLanes (VoiceLaneSet& set);
    /** Writes the lanes' running state (band histories and offsets, levels,
        shares, noise states) back to their voices. */
    static void EndVoiceLanes (const VoiceLaneSet& set);
    /** Lane k's samples on its own (its voice's RunSamples). */
    static void RunVoiceLaneAlone (const VoiceLaneSet& set, int k);

    class Voice : public VDSPVoiceTmpl<VAudioMixDSyn>
    {
    public:
        virtual ~Voice() = default;
        /** Reseeds the noise, clears the band histories and the smoothed values. */
        virtual void Reset();
        /** One block of this voice; a silent voice writes zeros and keeps its state. */
        virtual void ProcessBuffer (const SongInfo* info);
        /** The block's set-up: a silent voice zeroes its lanes and answers
            false, as does a node missing an output; else the steps, depths,
            bands and noise width of a new cell are taken (a continuing
            cell keeps its own), the noise is caught up to the block's start
            and its clock set to the block's end, and the answer is true:
            the samples are to run. */
        bool BeginBlock (const SongInfo* info);
        /** The block's samples, once BeginBlock has answered true. */
        void RunSamples (const SongInfo* info);

        std::uint32_t noiseL = 0, noiseR = 0;
        /** The stream sample the noise states belong to: a voice that was
            silent catches its noise up at its next block, so the noise a note
            plays does not depend on how long the voice sounded before. */
        std::int64_t noiseClock = 0;
        VFilterEQCommonSingle eq1, eq2, eq3L, eq3R, eq4; ///< mono bands: the left history only
        float level[4] = {};
        float share2[4] = {};
        float share1[4] = {};
        // The current cell of the control grid: the per-sample steps, the
        // modulation depths and the noise width, which a sub-block that
        // continues the cell carries on instead of taking new targets.
        float levelStep[4] = {};
        float routeStep[4] = {};
        float directStep[4] = {};
        float depth1[4] = {};
        float depth2[4] = {};
        float noiseWidth = 0.0f;
    };

    enum
    {
        kSections = 4
    };

    SPortAudioIn m_in[3] = { SPortAudioIn ("In1"), SPortAudioIn ("In2"), SPortAudioIn ("In3") };
    SPortAudioIn m_modIn[2] = { SPortAudioIn ("ModIn1"), SPortAudioIn ("ModIn2") };
    SPortAudioOut m_out[4] = { SPortAudioOut ("Out1L"), SPortAudioOut ("Out1R"), SPortAudioOut ("Out2L"),
                               SPortAudioOut ("Out2R") };
    SPortControlIn m_lev[4];
    SPortControlIn m_route[4];
    SPortControlIn m_fmode[4];
    SPortControlIn m_ffreq[4];
    SPortControlIn m_fgain[4];
    SPortControlIn m_fq[4];
    SPortControlIn m_mod1[4];
    SPortControlIn m_mod2[4];
    SPortControlIn m_mute[4];
    SPortControlIn m_noiseWidth;
};

//==============================================================================
class VAudioMixDPost : public VDSPNodeTmpl<VAudioMixDPost>
{
    V_DECLARE_CLASS (VAudioMixDPost)

    VAudioMixDPost();
    VAudioMixDPost& operator= (const VAudioMixDPost& other);

    static const VDSPPortTable<VAudioMixDPost>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Mixer/A-MixDPost"; }

    class Voice : public VDSPVoiceTmpl<VAudioMixDPost>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() {}
        /** Out1 = In1 + In3, Out2 = In2 + In4; a silent voice writes zeros. */
        virtual void ProcessBuffer (const SongInfo* info);
    };

    SPortAudioIn m_in[4] = { SPortAudioIn ("In1"), SPortAudioIn ("In2"), SPortAudioIn ("In3"), SPortAudioIn ("In4") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
};
} // namespace VDSP
