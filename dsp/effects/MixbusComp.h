#pragma once

// Control-circuit model of a console bus compressor: a side-chain high-pass,
// a detector amplifier whose gain follows the compressor's own gain, a ratio
// network (precomputed transfer tables), rectifier diodes charging a timing
// capacitor through the attack resistor, a release network (one resistor or
// the two-capacitor Auto network) and a VCA whose gain in dB follows the
// capacitor voltage. Stereo links both channels through one capacitor.

#include <cstdint>

namespace VDSP
{
class MixbusComp
{
public:
    MixbusComp();

    void setSampleRate (float rate);
    void setThresholdPot (float v) { m_threshold = v; }
    void setMakeupGainPot (float v) { m_makeup = v; }
    void setMix (float v) { m_mix = v; }
    void setAttack (float ohms) { m_ra = ohms; }
    /** 0 selects the Auto network; leaving it folds V2 into V1. */
    void setRelease (float ohms);
    /** 2, 4 or 10 (anything else is 4); clip selects the rail-clipped tables. */
    void setRatio (int ratio, bool clip);
    void setSidechainHP (float hertz);

    void process (const float* sideL, const float* sideR, const float* inL, const float* inR, float* outL, float* outR, int n);
    void processMono (const float* side, const float* in, float* out, int n);

    /** The network's output for detector level x >= 0 (table or its linear
        continuation beyond 6); a level that is not a number reads as 0. */
    float ratioNetwork (float x) const;

    /** Entry i of a table is the network output for input (i - 600) / 100 V. */
    enum
    {
        kTableEntries = 1204
    };
    static const float* s_ratio_ideal_2_table;
    static const float* s_ratio_ideal_4_table;
    static const float* s_ratio_ideal_10_table;
    static const float* s_ratio_clip_2_table;
    static const float* s_ratio_clip_4_table;
    static const float* s_ratio_clip_10_table;
    static const float s_ratioK[8];
    static const float s_ratioC[8];
    /** Builds the tables (once; the library does it at start). */
    static void InitTables();

    float m_sampleRate;
    float m_T;
    float m_denormal;
    float m_ra;
    float m_rr;
    float m_v1;
    float m_v2;
    float m_s;
    float m_gainCoeff;
    float m_vc;
    float m_threshold;
    std::int32_t m_ratio;
    const float* m_table;
    float m_slope, m_offset;
    float m_m1, m_m2;
    float m_meter;
    float m_scFreq;
    float m_scStateL, m_scStateR;
    float m_scCoeff;
    bool m_auto;
    float m_mix;
    float m_makeup;

private:
    template <int C>
    void run (const float* const* side, const float* const* in, float* const* out, int n);
};
} // namespace VDSP
