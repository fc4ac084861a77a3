#include "dsp/effects/VSSLEqCommon.h"

#include "dsp/effects/VEffectMath.h"
#include "foundation/VString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    constexpr double kTwoPi32 = 6.2831854820251465; // 2 pi rounded to 32 bits

    void identity (double* b, double* a)
    {
        b[0] = 1.0;
        b[1] = b[2] = 0.0;
        a[0] = 1.0;
        a[1] = a[2] = 0.0;
    }

    void normalise (double b0, double b1, double b2, double a0, double a1, double a2, double* b, double* a)
    {
        b[0] = b0 / a0;
        b[1] = b1 / a0;
        b[2] = b2 / a0;
        a[0] = 1.0;
        a[1] = a1 / a0;
        a[2] = a2 / a0;
    }

    /** Shelf terms shared by both shelves. */
    struct ShelfTerms
    {
        double A, c, beta;
    };
    ShelfTerms shelfTerms (double f, double gainDb, double sampleRate, double upper)
    {
        const double A = std::sqrt (std::pow (10.0, gainDb / 20.0));
        double r = sampleRate != 0.0 ? f / sampleRate : 0.0;
        if (! (r >= 0.001))
            r = 0.001;
        if (r > upper)
            r = upper;
        const double w = r * kTwoPi32;
        const double s = std::sin (w);
        const double c = std::cos (w);
        const double alpha = (s / 2.0) * std::sqrt (A + 1.0 / A + 2.0);
        return { A, c, 2.0 * std::sqrt (A) * alpha };
    }

    void copyOut (const char* text, char* buf, int bufLen)
    {
        if (buf == nullptr || bufLen <= 0)
            return;
        std::snprintf (buf, static_cast<size_t> (bufLen), "%s", text);
    }
} // namespace

//==============================================================================
void VSSLEqCommon::SSLlowshelf (double f, double gainDb, double sampleRate, double* b, double* a)
{
    const ShelfTerms t = shelfTerms (f, gainDb, sampleRate, static_cast<double> (0.45f));
    const double A = t.A, c = t.c, beta = t.beta;
    normalise (A * ((A + 1) - (A - 1) * c + beta), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - beta),
               (A + 1) + (A - 1) * c + beta, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - beta, b, a);
}

void VSSLEqCommon::SSLhighshelf (double f, double gainDb, double sampleRate, double* b, double* a)
{
    const ShelfTerms t = shelfTerms (f, gainDb, sampleRate, 0.45);
    const double A = t.A, c = t.c, beta = t.beta;
    normalise (A * ((A + 1) + (A - 1) * c + beta), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - beta),
               (A + 1) - (A - 1) * c + beta, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta, b, a);
}

void VSSLEqCommon::SSLpeak (double f, double q, double gainDb, double sampleRate, double* b, double* a)
{
    const double x = 1.0 / (2.0 * q);
    const double N = 2.0 * std::log (x + std::sqrt (x * x + 1.0)) / 0.6931471805599453;
    const double W0 = f * kTwoPi32;
    const double G = std::pow (10.0, gainDb / 20.0);
    const double GB = std::pow (10.0, (gainDb * 0.5) / 20.0);
    double G1 = 0.0;
    peqx (1.0, G, GB, W0, N * W0, sampleRate, b, a, G1);
}

void VSSLEqCommon::peqx (double G0, double G, double GB, double W0, double Dw, double sampleRate, double* b, double* a,
                         double& G1out)
{
    const double G2 = G * G, GB2 = GB * GB, G02 = G0 * G0;
    double F = std::fabs (G2 - GB2);
    if (! (F >= 1e-8))
    {
        identity (b, a);
        return;
    }
    // The prototype's gain just below the centre fixes the band edge.
    const double W1 = 0.99 * W0;
    const double R = Dw * Dw * (GB2 - G02) / (G2 - GB2);
    const double d = W1 * W1 - W0 * W0;
    const double X = (G02 * d * d + G2 * R * W1 * W1) / (d * d + R * W1 * W1);
    if (! (std::fabs (G2 - X) >= 1e-8))
    {
        identity (b, a);
        return;
    }
    const double w0 = W0 / sampleRate;
    const double dw = 2.0 * w0 * 0.010000000000000009;
    F = std::fabs (G2 - X);
    const double G00 = std::fabs (G2 - G02);
    const double F00 = std::fabs (X - G02);
    const double P = 9.869604401089358;
    const double e = w0 * w0 - P;
    const double G1 = std::sqrt ((G02 * e * e + G2 * F00 * P * dw * dw / F) / (e * e + F00 * P * dw * dw / F));
    G1out = G1;
    const double G01 = std::fabs (G2 - G0 * G1);
    const double G11 = std::fabs (G2 - G1 * G1);
    const double F01 = std::fabs (X - G0 * G1);
    const double F11 = std::fabs (X - G1 * G1);
    const double t = std::tan (w0 / 2.0);
    const double W2 = std::sqrt (G11 / G00) * t * t;
    const double DW = (1.0 + std::sqrt (F00 / F11) * W2) * std::tan (dw / 2.0);
    const double Cv = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt (F00 * F11));
    const double Dv = 2.0 * W2 * (G01 - std::sqrt (G00 * G11));
    const double A = std::sqrt (std::fabs ((Cv + Dv) / F));
    const double B = std::sqrt ((G2 * Cv + X * Dv) / F);
    const double K = 1.0 / (1.0 + W2 + A);
    b[0] = (G1 + G0 * W2 + B) * K;
    b[1] = -2.0 * (G1 - G0 * W2) * K;
    b[2] = (G1 + G0 * W2 - B) * K;
    a[0] = 1.0;
    a[1] = -2.0 * (1.0 - W2) * K;
    a[2] = (1.0 + W2 - A) * K;
}

float VSSLEqCommon::GainDbFromValue (float v)
{
    // Beyond the tangent's pole the law would wrap round to small or negative
    // gains; every value past +-1.3 (far beyond +-24 dB) reads as the end.
    v = v > -1.3f ? (v < 1.3f ? v : 1.3f) : (v == v ? -1.3f : 0.0f);
    const float db = static_cast<float> (8.0 * std::tan (1.19029 * static_cast<double> (v)));
    if (! (db > -24.0f))
        return db != db ? 0.0f : -24.0f;
    return db < 24.0f ? db : 24.0f;
}

float VSSLEqCommon::QFromValue (float v) { return std::exp (-v); }

float VSSLEqCommon::HertzFromValue (float v) { return EffectMath::Pow2 (v + 1.0f); }

//==============================================================================
void VFilterEQCommon::Reset()
{
    b0 = b1 = b2 = a1 = a2 = 0.0;
    for (auto& ch : m_hist)
        for (double& h : ch)
            h = 0.0;
    m_freq = m_q = m_gain = 0.0f;
    m_level = 1.0f;
    m_type = kTypeNone;
}

void VFilterEQCommon::DesignPass (int type, float r, float q, float gain)
{
    if (type == m_type && r == m_freq && q == m_q && gain == m_gain)
        return;
    if (type != m_type)
        Reset();
    m_type = type;
    m_freq = r;
    m_q = q;
    m_gain = gain;
    const float rc = r > 1e-5f ? (r < 0.45f ? r : 0.45f) : 1e-5f;
    const double w = static_cast<double> (rc) * 6.283185307179586;
    const float qc = q > 0.5f ? (q < 1000.0f ? q : 1000.0f) : 0.5f;
    const double alpha = std::sin (w) / (2.0 * static_cast<double> (qc));
    const double K = 1.0 / (1.0 + alpha);
    const double c = std::cos (w);
    if (type == kTypeLowPass)
    {
        b0 = b2 = K * (1.0 - c) / 2.0;
        b1 = K * (1.0 - c);
    }
    else
    {
        b0 = b2 = K * (1.0 + c) / 2.0;
        b1 = -K * (1.0 + c);
    }
    a1 = -2.0 * K * c;
    a2 = K * (1.0 - alpha);
}

double VFilterEQCommon::Magnitude (double w) const
{
    const double c1 = std::cos (w), s1 = std::sin (w), c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const double nr = b0 + b1 * c1 + b2 * c2, ni = -(b1 * s1 + b2 * s2);
    const double dr = 1.0 + a1 * c1 + a2 * c2, di = -(a1 * s1 + a2 * s2);
    const double den = dr * dr + di * di;
    return den > 0.0 ? std::sqrt ((nr * nr + ni * ni) / den) : 0.0;
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertSSLDecibel, VDSPPortConvert)

std::atomic<VObject*> VConvertSSLDecibel::s_conv { nullptr };

VConvertSSLDecibel::VConvertSSLDecibel() : VDSPPortConvert (TheClass()) {}

VConvertSSLDecibel* VConvertSSLDecibel::GetConvertor() { return GetSharedConverter<VConvertSSLDecibel> (s_conv); }

float VConvertSSLDecibel::ConvertFromText (const char* text, float, ConvertType) const
{
    const char* t = text != nullptr ? text : "";
    std::string s (t);
    const auto first = s.find_first_not_of (" \t\r\n");
    s = first == std::string::npos ? std::string() : s.substr (first);
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char ch) { return static_cast<char> (std::toupper (ch)); });
    double db;
    if (s.rfind ("-OO", 0) == 0 || s.rfind ("-00", 0) == 0)
        db = -144.0;
    else
        db = static_cast<double> (ConvertFromTextExpression (t));
    return static_cast<float> (std::atan (db * 0.125) / 1.19029);
}

void VConvertSSLDecibel::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    EffectMath::ScopedRoundNearest nearest;
    const float db = VSSLEqCommon::GainDbFromValue (value);
    char number[40] = "0";
    if (std::fabs (db) >= 1e-8f)
        VStringOut::float2string (db, number, 4, false);
    char text[48];
    std::snprintf (text, sizeof (text), "%s dB", number);
    copyOut (text, buf, bufLen);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertSSLQ, VDSPPortConvert)

std::atomic<VObject*> VConvertSSLQ::s_conv { nullptr };

VConvertSSLQ::VConvertSSLQ() : VDSPPortConvert (TheClass()) {}

VConvertSSLQ* VConvertSSLQ::GetConvertor() { return GetSharedConverter<VConvertSSLQ> (s_conv); }

float VConvertSSLQ::ConvertFromText (const char* text, float, ConvertType) const
{
    const float q = ConvertFromTextExpression (text != nullptr ? text : "");
    return -std::log (q > 1e-6f ? q : 1e-6f);
}

void VConvertSSLQ::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    char number[40];
    VStringOut::float2string (std::exp (-value), number, 4, false);
    copyOut (number, buf, bufLen);
}
} // namespace VDSP
