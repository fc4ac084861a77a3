#pragma once

// What the console-style equalisers share: the double-precision shelf and
// bell designs, the biquad section that holds one band inside a voice, the
// console control laws, and the gain and Q converters of their ports.

#include "dsp/framework/VDSPPortConvert.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
/** Coefficient designs in double precision. Each writes b = {b0, b1, b2} and
    a = {1, a1, a2}. */
struct VSSLEqCommon
{
    /** Console low shelf; f in hertz, r = f / rate clamped to [0.001, 0.45f]. */
    static void SSLlowshelf (double f, double gainDb, double sampleRate, double* b, double* a);
    /** Console high shelf; r clamped to [0.001, 0.45]. */
    static void SSLhighshelf (double f, double gainDb, double sampleRate, double* b, double* a);
    /** Console bell of quality q. */
    static void SSLpeak (double f, double q, double gainDb, double sampleRate, double* b, double* a);
    /** Parametric bell with a prescribed Nyquist gain. W0 and Dw in radians
        per second; writes the Nyquist gain into G1 unless the result is the
        identity. */
    static void peqx (double G0, double G, double GB, double W0, double Dw, double sampleRate, double* b, double* a,
                      double& G1);

    /** Console gain law: dB = clamp(8 tan(1.19029 v), -24, 24). */
    static float GainDbFromValue (float v);
    /** Console Q law: Q = e^-v. */
    static float QFromValue (float v);
    /** Hertz of a sc_frequency_log value (log2(hz) - 1). */
    static float HertzFromValue (float v);
};

//==============================================================================
/** One double-precision biquad section, one or two channels sharing the
    coefficients. y = b0 u + b1 x1 + b2 x2 - a1 y1 - a2 y2. */
class VFilterEQCommon
{
public:
    enum
    {
        kTypeNone = -1,
        kTypeLowPass = 3,
        kTypeHighPass = 6
    };

    VFilterEQCommon() = default;
    virtual ~VFilterEQCommon() = default;

    /** Coefficients, history and cached design to 0, level 1, type -1; the
        sample offset keeps its value. */
    void Reset();

    /** Takes a design's arrays (a[0] is 1). */
    void SetCoeffs (const double* b, const double* a)
    {
        b0 = b[0];
        b1 = b[1];
        b2 = b[2];
        a1 = a[1];
        a2 = a[2];
    }

    /** Cookbook high-pass (type 6) or low-pass (type 3) at r cycles per
        sample; nothing when the same design is cached, a reset first when the
        type changes. */
    void DesignPass (int type, float r, float q, float gain);

    /** One sample of channel ch (0 or 1). The stored input history carries
        the sample offset; flip it with FlipOffset after all channels. */
    double Tick (int ch, float u)
    {
        double* h = m_hist[ch];
        const double y = b0 * u + b1 * h[0] + b2 * h[1] - a1 * h[2] - a2 * h[3];
        h[1] = h[0];
        h[3] = h[2];
        h[0] = static_cast<float> (u - m_offset);
        h[2] = y;
        return y;
    }
    /** The same with a double-precision signal (the stored input history
        holds u minus the offset in double precision). */
    double TickD (int ch, double u)
    {
        double* h = m_hist[ch];
        const double y = b0 * u + b1 * h[0] + b2 * h[1] - a1 * h[2] - a2 * h[3];
        h[1] = h[0];
        h[3] = h[2];
        h[0] = u - static_cast<double> (m_offset);
        h[2] = y;
        return y;
    }
    void FlipOffset() { m_offset = -m_offset; }

    /** |H| at w radians per sample (double precision). */
    double Magnitude (double w) const;

    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    /** Per channel: x1, x2, y1, y2. */
    double m_hist[2][4] = {};
    float m_freq = 0.0f;
    float m_q = 0.0f;
    float m_gain = 0.0f;
    float m_level = 1.0f;
    std::int32_t m_type = kTypeNone;
    float m_offset = 1e-8f;
};

//==============================================================================
/** Console gain converter: stores atan(dB / 8) / 1.19029. */
class VConvertSSLDecibel : public VDSPPortConvert
{
    V_DECLARE_CLASS (VConvertSSLDecibel)
    VConvertSSLDecibel();
    const char* GetTypeName() const override { return "dB"; }
    const char* GetTypeDescription() const override { return "(gain)"; }
    float ConvertFromText (const char* text, float mode, ConvertType type) const override;
    void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;

    /** The shared instance (created once, owned by the converter list). */
    static VConvertSSLDecibel* GetConvertor();
    static std::atomic<VFoundation::VObject*> s_conv;
};

/** Console Q converter: stores -ln Q. */
class VConvertSSLQ : public VDSPPortConvert
{
    V_DECLARE_CLASS (VConvertSSLQ)
    VConvertSSLQ();
    const char* GetTypeName() const override { return "Q"; }
    const char* GetTypeDescription() const override { return "(quality)"; }
    float ConvertFromText (const char* text, float mode, ConvertType type) const override;
    void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;

    static VConvertSSLQ* GetConvertor();
    static std::atomic<VFoundation::VObject*> s_conv;
};
} // namespace VDSP
