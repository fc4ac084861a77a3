#pragma once

// The Quorin engine's voice source: three oscillators per voice, each with
// frequency, gate, phase restart, wave shape, two cross-modulation depths,
// blend, pink-noise switch, ring modulation with the next oscillator, level,
// mix and sine switch, plus an external noise input. Outputs "Out1", "Out2",
// "OutFm" and nine control outputs (the oscillators and their pairwise beats).
//
// This class holds the ports, the voice records, the per-block voice
// preparation (random start phases, gate restarts, the wave-shape state the
// sample loop starts from, the voice's seeds) and the node's work areas and
// seed table. The sample loop is the worker of VOscQuorin2Worker.h, built
// per processor level by the voice graphs that run this node and by
// VOscQuorin2Level.cpp for the node's own block in a dynamic graph.

#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

#include <cstdint>

namespace VDSP
{
class VOscQuorin2 : public VDSPNodeTmpl<VOscQuorin2>
{
    V_DECLARE_CLASS (VOscQuorin2)

    static constexpr int kOscillators = 3;
    /** Control inputs per oscillator, in port order. */
    enum
    {
        kPower = 0,
        kFreq,
        kGate,
        kPhase,
        kReset,
        kWave,
        kModDepthA,
        kModDepthB,
        kBlend,
        kPink,
        kRing,
        kLevel,
        kMix,
        kSin,
        kPortsPerOscillator
    };
    static constexpr int kVscale1 = kOscillators * kPortsPerOscillator; ///< 42
    static constexpr int kInputCount = kVscale1 + 3;
    static constexpr int kAudioOutputs = 3;
    static constexpr int kOutputCount = 9;
    /** Control input of oscillator n (0..2) and per-oscillator port p. */
    static constexpr int Input (int n, int p) { return n * kPortsPerOscillator + p; }

    static constexpr int kOscScratchLength = 16736;
    static constexpr int kBlockScratchLength = 16384;
    static constexpr int kVoiceScratchRows = 11;
    static constexpr int kWorkerStateWords = 822;
    /** The worker reads its ports through the node, not through a gather. */
    static constexpr int kDispatchInputs = 0;
    static constexpr int kDispatchOutputs = 0;

    /** The sample worker over a gather record G; defined in VOscQuorin2Worker.h. */
    template <class G>
    struct Worker;

    VOscQuorin2();
    /** Same port values, work areas, seed table and worker state. */
    VOscQuorin2& operator= (const VOscQuorin2& other);

    static const VDSPPortTable<VOscQuorin2>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Osc/A-Quorin2"; }
    virtual bool HasDisplayVisualisation() const { return true; }

    /** The framework's voices, then the injected random seeds when set. */
    void InitVoices (int count) override;
    /** One block: the worker of the processor's level renders the voices;
        where it cannot run (see RowsFit), the voices are prepared group by
        group and the outputs silenced. */
    void ProcessBuffer (const SongInfo* info) override;
    /** The node's buffers and the block suit the worker: rows of 32 voice
        lanes, the voice levels and work areas for them, a block within the
        prepared maximum. */
    bool RowsFit (const SongInfo* info) const;

    /** Creates and clears the work areas and fills the seed table from
        voice 0's generator (which ends 64 steps on). */
    void InitNode (int);
    /** Prepares the voices of one group of `width` lanes from `first`. */
    void PrepareGroup (const SongInfo* info, int first, int width);
    /** Zeroes the three audio outputs for the block's samples and the
        control outputs. */
    void SilenceOutputs (const SongInfo* info);

    /** Gives voice v the random state base + v (now and for voices made
        later) instead of its record's address: repeatable tests and renders. */
    void SetRandomSeedBase (std::uint32_t base);

    /** Input `input` as voice v sees it (out of line: every level's worker calls it). */
    float VoiceValue (int input, int v) const;
    std::uint32_t SeedTable (int table, int entry) const { return m_seedTable[table][entry]; }
    float* OscScratch (int i) { return m_oscScratch[i].Data(); }
    float* BlockScratch (int i) { return m_blockScratch[i].Data(); }
    float* VoiceScratch (int i) { return m_voiceScratch[i].Data(); }
    int VoiceScratchCount() const { return m_voiceScratch[0].Count(); }
    std::uint32_t* WorkerState() { return m_workerState; }

    class Voice : public VDSPVoiceTmpl<VOscQuorin2>
    {
    public:
        /** Random state from this record's address, start phases pending, active. */
        Voice();
        /** Voice 0 first initialises the node; then Reset. */
        void PrepareStream (const SongInfo* info);
        /** Start phases pending; phases, wave-shape state and worker state cleared. */
        void Reset();
        /** The per-voice block set-up before the group's sample loop. */
        void PreProcessBuffer (const SongInfo* info);
        /** Restarts oscillator n (0..2) at phase phi with wave value W. */
        void RestartOscillator (int n, double phi, float W);
        /** Empty: the worker renders whole groups of voices. */
        void ProcessBuffer (const SongInfo*) {}

        std::uint32_t randState = 0;
        bool firstBlock = true;
        bool lastOscGate[kOscillators] = {};
        float lastPhaseIn[kOscillators] = {};
        double oscPhase[kOscillators] = {};
        float pastKnee[kOscillators] = {}, pastSlope[kOscillators] = {};
        float shapeOffset[kOscillators] = {}, shapeOffsetSquared[kOscillators] = {};
        double oscPhase2[kOscillators] = {};
        float slope[kOscillators] = {};
        float active = 1.0f;
        std::uint32_t seeds[4] = {};
        std::uint32_t workerState[12] = {};
        // Carried by the worker from block to block.
        float level[kOscillators] = {};
        float increment[kOscillators] = {};
        float offset[kOscillators] = {};
        float pink[kOscillators][3] = {};
        // The per-sample steps set where a cell of the control grid began,
        // kept for the sub-blocks that continue it.
        double incStep[kOscillators] = {};
        float levelStep[kOscillators] = {};
        float phaseStep[kOscillators] = {};
    };

    SPortAudioIn m_extNoiseIn { "ExtNoiseIn" };
    SPortAudioOut m_outs[kAudioOutputs];
    SPortControlIn m_controls[kInputCount];
    SPortControlOut m_controlOuts[kOutputCount];

private:
    VFoundation::VArray1<float> m_oscScratch[3];
    VFoundation::VArray1<float> m_blockScratch[2];
    VFoundation::VArray1<float> m_voiceScratch[3];
    std::uint32_t m_seedTable[8][8] = {};
    std::uint32_t m_workerState[kWorkerStateWords] = {};
    std::uint32_t m_seedBase = 0;
    bool m_seedBaseSet = false;
};
} // namespace VDSP
