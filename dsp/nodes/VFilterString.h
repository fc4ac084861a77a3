#pragma once

// String-resonator filter: four tuned two-pole resonators, either as a formant
// bank (resonator outputs summed with their own gains) or as a chain of
// notches, built from nonlinear state-variable sections with a diode-style
// limiter on the band state, analog-style noise and a wet/dry mix. An insert
// slot runs it as a stereo pair of mono instances (VDSPNodeArray).

#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

#include <cstdint>

namespace VDSP
{
/** The eight sections of one resonator set (two four-lane groups, lanes 0..7)
    with their coefficients and the resonator gains. */
struct StringFilterVars
{
    static constexpr int kSections = 8;

    float lp[kSections];    ///< low-pass states
    float hp[kSections];    ///< high-pass values
    float b[kSections];     ///< band states
    float g[kSections];     ///< section coefficients
    float q[kSections];     ///< section damping terms
    float gains[4];         ///< resonator gains (1 in notch mode)
    float ePrev[kSections]; ///< previous section outputs
    float y[kSections];     ///< smoothed section outputs
    float carry;            ///< formant mode: the negated lead high-pass output of the last sample
    std::uint8_t notch;     ///< mode of the last Set

    StringFilterVars() { Clear(); }
    /** Every coefficient and state 0. */
    void Clear();

    /** Coefficients of the four resonators (frequencies in Hz, resonances,
        formant amplitudes) for the sample period; notch chooses the layout. */
    void Set (const float* freqs, const float* res, const float* amps, float period, float unused, bool notchMode);

    /** count samples of in (stride floats apart) into out (same stride),
        with the four per-sample noise arrays, wet and dry shares. */
    void ProcessBlockFormant (float* out, const float* in, float unused, int count, const float* const noise[4], float wet,
                              float dry, int stride = 1);
    void ProcessBlockNotch (float* out, const float* in, float unused, int count, const float* const noise[4], float wet,
                            float dry, int stride = 1);

    /** Response of the sections of the last Set at angular frequency omega
        (without noise, limiter and saturation): real part, imaginary part. */
    void Hz (float omega, float period, float& real, float& imag) const;

private:
    /** One sample of all eight sections from their inputs; the noise of lane
        j (0..7) is noise[j % 4]. */
    void step (const float* input, const float* noise4);
};

class VFilterString : public VDSPNodeTmpl<VFilterString>
{
    V_DECLARE_CLASS (VFilterString)

    VFilterString();
    VFilterString& operator= (const VFilterString& other);

    static const VDSPPortTable<VFilterString>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Filter/A-FiltString"; }

    bool HasDisplayVisualisation() const { return true; }
    /** Row 0 of points gets j / N, row 1 the magnitude response (20 Hz to
        20 kHz on a logarithmic axis) mapped to 0..1, or 0.6666667 with the
        power off. Sets its own rounding and restores the caller's. */
    bool GetDisplayVisualisation (VFoundation::VArray2<float>& points, int);

    enum
    {
        kPowerInput = 0,
        kNotchInput,
        kFreqScaleInput,
        kFreq1Input,
        kResInput = kFreq1Input + 4,
        kGain1Input,
        kWetMixInput = kGain1Input + 4
    };

    /** The block parameters of voice v: frequencies, resonances, formant
        amplitudes, wet share and mode. */
    struct Params
    {
        float freq[4];
        float res[4];
        float amp[4];
        float wet;
        bool notch;
        bool power;
    };
    void VoiceParams (int voice, Params& params) const;

    class Voice : public VDSPVoiceTmpl<VFilterString>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        /** Sizes the noise arrays to the maximum block length. */
        void PrepareStream (const SongInfo* info);
        /** Clears the sections; the noise generators run on. */
        virtual void Reset() { m_vars.Clear(); }
        virtual void ProcessBuffer (const SongInfo* info);

        StringFilterVars m_vars;
        std::uint32_t m_rand[4];
        VFoundation::VArray1<float> m_noise[4];
    };

    SPortAudioIn m_in { "In" };
    SPortAudioOut m_out { "Out" };
    SPortControlIn m_power;
    SPortControlIn m_notch;
    SPortControlIn m_freqScale;
    SPortControlIn m_freq[4];
    SPortControlIn m_res;
    SPortControlIn m_gain[4];
    SPortControlIn m_wetMix;

private:
    StringFilterVars m_display;
};

/** Registers VFilterString (and installs the stereo pair an insert slot runs
    it as); answers how many classes have no record. */
int RegisterResonatorClasses();
} // namespace VDSP
