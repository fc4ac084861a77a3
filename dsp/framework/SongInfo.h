#pragma once

#include "foundation/VArray.h"

#include <cstdint>

namespace VDSP
{
/** The per-block context of one voice graph: rates and block lengths, voice
    limits and the voices of the block, the transport, values the MIDI-in root
    publishes, per-voice arrays and the shared silent buffers. Writers are the
    adaptor, the MIDI-in root, the voice allocator and the roots; nodes read. */
class SongInfo
{
public:
    SongInfo() = default;
    ~SongInfo() = default;
    SongInfo (const SongInfo&) = delete;
    SongInfo& operator= (const SongInfo&) = delete;

    void Initialize (int configurationValue, int maxVoices, int blockLengthMax, float maxSampleRate);
    /** Sizes and zero-fills every shared buffer (at least 8 samples long). */
    void SetBlockLengthMax (int n);
    void SetSampleRate (float rate);
    void SetOversample (int factor);
    void SetBlockLength (int n, bool whole);
    /** Ramps that reach their targets at the end of a sub-block reach them
        instead after `n` host-rate samples (the rest of the sub-block's cell
        of the control grid, n >= the sub-block's length): sets the ramp
        reciprocal `m_inverseBlockLength` to 1 / (n x oversampling). */
    void SetRampSpan (int n);
    void SetKillThreshold (bool fast);
    void SetVoiceCount (int n);
    void SetUnisonCount (int n);
    void SetVoiceSpread (int voice, float linear, float alternating);
    void SetUnisonSpread (int voice, float linear, float alternating);
    void SetAnalogNoise (int voice, float amount);
    void SetTimeSig (int numerator, int denominator);
    void SetSongPhase (double quarterNotes) { m_songPhase = quarterNotes; }

    /** The oversampling factor used for a requested factor at a host rate. */
    static int OversampleFactorFor (int requested, float rate, float maxSampleRate);

    // Limits
    float m_maxSampleRate = 0.0f;
    std::int32_t m_maxVoices = 0;
    std::int32_t m_blockLengthMax = 0;
    std::int32_t m_configurationValue = 0;
    std::int32_t m_blockSamplesMax = 0;

    // Rates and lengths
    float m_sampleRate = 0.0f;
    std::int32_t m_hostBlockLength = 0;
    std::int32_t m_wholeBlockLength = 0;
    float m_inverseWholeBlockLength = 0.0f;
    float m_internalSampleRate = 0.0f;
    float m_inverseInternalSampleRate = 0.0f;
    std::int32_t m_blockLength = 0;
    float m_inverseBlockLength = 0.0f; ///< ramp reciprocal of the sub-block (see SetRampSpan)
    /** Engine-rate samples from the sub-block's start to the end of its cell
        of the control grid (the sub-block's own length outside the grid): what
        work done once per cell moves by. */
    std::int32_t m_rampSpan = 0;
    std::int32_t m_oversample = 1;
    float m_inverseOversample = 0.0f;
    /** Engine-rate samples from the stream's start to the sub-block's start,
        counting the samples a sleeping part skipped. */
    std::int64_t m_streamSample = 0;
    /** True while the sub-block continues a cell of the control grid that an
        earlier sub-block (the end of the previous host block) began: per-block
        targets and ramp steps set at the cell's start carry on unchanged. */
    bool m_cellContinues = false;
    /** False while the host block ends inside the sub-block's cell: the next
        block's first sub-block continues it. Work done once per cell (the
        voice levels) waits for the sub-block that ends the cell. */
    bool m_cellEnds = true;
    float m_smoothing[4] = { 0.0f, 0.0f, 0.0f, 0.0f }; ///< one-pole coefficients at 2.5, 5, 10, 20 Hz
    float m_rateScale = 0.0f;
    float m_inverseRateScale = 0.0f;
    float m_rateRatio = 0.0f;

    // Gates and transport
    float m_songGateOut = 0.0f;
    float m_songGate = 0.0f;
    float m_monoGate = 0.0f;
    float m_monoOnGate = 0.0f;
    float m_monoTrigger = 0.0f;
    double m_songPhase = 0.0;
    float m_tempo = 120.0f;
    float m_inverseTempo = 1.0f / 120.0f;
    float m_quarterNotesPerSecond = 2.0f;
    float m_secondsPerQuarterNote = 0.5f;
    float m_referenceFrequency = 440.0f;
    float m_inverseReferenceFrequency = 1.0f / 440.0f;
    std::int32_t m_timeSigNumerator = 4;
    float m_inverseTimeSigNumerator = 0.25f;
    std::int32_t m_timeSigDenominator = 4;
    float m_inverseTimeSigDenominator = 0.25f;
    float m_barLength = 4.0f;
    float m_inverseBarLength = 0.25f;

    // Voices of the block
    std::int32_t m_voicesToProcess = 0;
    std::int32_t m_clockCountdown = 0;
    std::int32_t m_newestVoice = 0;
    std::int32_t m_oldestVoice = 0;
    std::int32_t m_arpVoiceIndex = 0;
    std::int32_t m_voiceCount = 0;
    std::int32_t m_unisonCount = 0;

    // Per-voice arrays (maximum voice count each) and shared buffers
    VFoundation::VArray1<float> m_voiceLevels;
    VFoundation::VArray1<float> m_voiceActivity;
    VFoundation::VArray1<float> m_unisonSpreadLinear;
    VFoundation::VArray1<float> m_unisonSpreadAlternating;
    VFoundation::VArray1<float> m_voiceSpreadLinear;
    VFoundation::VArray1<float> m_voiceSpreadAlternating;
    VFoundation::VArray1<float> m_analogNoiseAmount;
    VFoundation::VArray1<float> m_analogNoise1; ///< maximum block length
    VFoundation::VArray1<float> m_analogNoise2; ///< maximum block length
    VFoundation::VArray1<float> m_zeroValues;   ///< what unconnected control inputs read
    VFoundation::VArray1<float> m_silentBuffer; ///< what unconnected audio inputs read

    // Voice summing
    float m_killThreshold = 3.0517578e-6f;
    float m_levelGain = 0.2f;
    float m_levelDecay = 0.9999f;

    // Modulation frame, set by the root from its matrix: m_modSlotCount rows
    // of m_modRowPitch lanes each. A generated graph's rows are as wide as its
    // voice rows (4 for the drum graph), a dynamic graph's 32: readers step
    // by the published pitch and read no further than slots x pitch floats.
    float* m_modFrame = nullptr;
    std::int32_t m_modSlotCount = 0;
    std::int32_t m_modRowPitch = 0;

    std::int32_t m_requestedOversample = 1;

private:
    void updateRates();
};
} // namespace VDSP
