#pragma once

// Component-level model of a 1176-style limiting amplifier: a JFET input
// attenuator solved per sample by Newton iterations, an output stage whose
// signal drives a diode-and-capacitor detector (feedback), and a five-position
// ratio network that sets the detector's gain, offset and rest voltage. One
// channel, or two sharing one detector.

#include <cstdint>

namespace VDSP
{
struct Urei1176Comp
{
    /** The values of a fresh voice. */
    void InitFresh();

    /** Attenuator: drain and gate voltages in (previous solution) and out. */
    static void Solve1176A (float& vd, float& vg, float vin, float vc);
    /** Mono detector: diode node a and capacitor voltage c in and out. */
    static void SolveDRCR (float& a, float& c, float drive, float ra, float rr, float cd, float vr, float rate);
    /** Stereo detector: diode nodes a and b and capacitor voltage c in and out. */
    static void SolveDRCR2 (float& a, float& b, float& c, float driveL, float driveR, float ra, float rh, float cd, float vr,
                            float rate);

    /** Detector offset u, detector gain g and release target vr of a ratio
        position at a bias position (0 for all three beyond position 4). */
    static void RatioNetwork (std::uint32_t index, float bias, float& u, float& g, float& vr);

    void process (const float* in, float* out, int n);
    void process (const float* inL, const float* inR, float* outL, float* outR, int n);

    float m_sampleRate;
    float m_samplePeriod;
    float m_denormal;
    std::uint32_t m_ratioIndex;
    float m_attackR;
    float m_releaseR;
    float m_bias;
    float m_meter1, m_meter2;
    float m_meter;
    float m_inputDb;
    float m_outputDb;
    float m_mix;
    float m_dcL, m_dcR;
    float m_vdL, m_vgL;
    float m_vdR, m_vgR;
    float m_detA, m_detB;
    float m_vc;

private:
    template <int C>
    void run (const float* const* in, float* const* out, int n);
};
} // namespace VDSP
