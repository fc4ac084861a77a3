// Console EQ designs, laws, the double-precision section and the gain and Q
// converters.

#include "dsp/effects/VEffectMath.h"
#include "dsp/effects/VSSLEqCommon.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>
#include <cstring>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;

namespace
{
double magnitudeDb (const double* b, const double* a, double w)
{
    VFilterEQCommon s;
    s.SetCoeffs (b, a);
    return 20.0 * std::log10 (s.Magnitude (w));
}

using Design = void (*) (double, double, double, double*, double*);

TEST (ConsoleEQDesign, BellAtZeroDecibelsIsTheIdentity)
{
    double b[3] = { 9, 9, 9 }, a[3] = { 9, 9, 9 };
    VSSLEqCommon::SSLpeak (1000.0, 1.0, 0.0, 48000.0, b, a);
    EXPECT_EQ (b[0], 1.0);
    EXPECT_EQ (b[1], 0.0);
    EXPECT_EQ (b[2], 0.0);
    EXPECT_EQ (a[0], 1.0);
    EXPECT_EQ (a[1], 0.0);
    EXPECT_EQ (a[2], 0.0);

    double g1 = 42.0;
    VSSLEqCommon::peqx (1.0, 1.0, 1.0, 6283.0, 3000.0, 48000.0, b, a, g1);
    EXPECT_EQ (g1, 42.0);
}

TEST (ConsoleEQDesign, ShelvesAtZeroDecibelsAreFlat)
{
    for (Design d : { &VSSLEqCommon::SSLlowshelf, &VSSLEqCommon::SSLhighshelf })
    {
        double b[3], a[3];
        d (300.0, 0.0, 44100.0, b, a);
        for (double w : { 0.001, 0.1, 1.0, 3.0 })
            EXPECT_NEAR (magnitudeDb (b, a, w), 0.0, 1e-9);
    }
}

TEST (ConsoleEQDesign, ShelfAndBellGains)
{
    double b[3], a[3];
    VSSLEqCommon::SSLlowshelf (200.0, 10.0, 48000.0, b, a);
    EXPECT_NEAR (magnitudeDb (b, a, 1e-6), 10.0, 1e-6);
    EXPECT_NEAR (magnitudeDb (b, a, 3.14159), 0.0, 0.05);

    VSSLEqCommon::SSLhighshelf (4000.0, -8.0, 48000.0, b, a);
    EXPECT_NEAR (magnitudeDb (b, a, 3.14159265), -8.0, 1e-4);
    EXPECT_NEAR (magnitudeDb (b, a, 1e-6), 0.0, 1e-6);

    // The bell reaches its gain at the centre and half of it (in dB) near
    // the band edges.
    VSSLEqCommon::SSLpeak (1000.0, 1.0, 12.0, 48000.0, b, a);
    const double w0 = 2.0 * 3.141592653589793 * 1000.0 / 48000.0;
    EXPECT_NEAR (magnitudeDb (b, a, w0), 12.0, 0.05);
    EXPECT_LT (magnitudeDb (b, a, w0 * 4.0), 3.0);
    EXPECT_NEAR (magnitudeDb (b, a, 1e-6), 0.0, 0.05);
}

TEST (ConsoleEQDesign, ShelvesClampTheNormalisedFrequency)
{
    struct Case
    {
        Design design;
        double f;
        double clampedR;
    };
    const Case cases[] = {
        { &VSSLEqCommon::SSLlowshelf, 0.46 * 48000.0, 0.44999998807907104 },
        { &VSSLEqCommon::SSLhighshelf, 0.46 * 48000.0, 0.45 },
        { &VSSLEqCommon::SSLlowshelf, 0.0, 0.001 },
        { &VSSLEqCommon::SSLhighshelf, 0.0, 0.001 },
    };
    for (const Case& c : cases)
    {
        double b1[3], a1[3], b2[3], a2[3];
        c.design (c.f, 6.0, 48000.0, b1, a1);
        c.design (c.clampedR, 6.0, 1.0, b2, a2);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (b1[i], b2[i]);
            EXPECT_EQ (a1[i], a2[i]);
        }
    }
}

TEST (ConsoleEQDesign, ControlLaws)
{
    struct Case
    {
        float v, db;
    };
    for (const Case& c : { Case { 1.05f, 24.0f }, Case { -1.05f, -24.0f }, Case { 1.4f, 24.0f }, Case { 5.0f, 24.0f },
                           Case { -5.0f, -24.0f }, Case { 0.0f, 0.0f } })
        EXPECT_EQ (VSSLEqCommon::GainDbFromValue (c.v), c.db) << c.v;
    EXPECT_NEAR (VSSLEqCommon::GainDbFromValue (1.0f), 20.0f, 1e-4f);
    EXPECT_NEAR (VSSLEqCommon::GainDbFromValue (-1.0f), -20.0f, 1e-4f);
    EXPECT_NEAR (VSSLEqCommon::QFromValue (-0.91629076f), 2.5f, 1e-5f);
    EXPECT_NEAR (VSSLEqCommon::HertzFromValue (std::log2 (200.0f) - 1.0f), 200.0f, 1.0f);
    // Integer exponents are exact and the result does not depend on the rounding mode.
    EXPECT_EQ (VSSLEqCommon::HertzFromValue (9.0f), 1024.0f);
    for (float x : { 9.6438561f, -3.3f, 0.25f, 125.9f, -200.0f })
    {
        const float nearest = EffectMath::Pow2 (x);
        EngineFloatMode mode;
        EXPECT_EQ (EffectMath::Pow2 (x), nearest) << x;
    }
    EngineFloatMode mode;
    for (int i = -126; i <= 126; ++i)
        ASSERT_EQ (EffectMath::Pow2 (static_cast<float> (i)), std::ldexp (1.0f, i)) << i;
    EXPECT_FLOAT_EQ (EffectMath::Pow2 (3.25f), 8.0f * (((0.079440236f * 0.25f + 0.22449434f) * 0.25f + 0.69606566f) * 0.25f + 1.0f));
}

//==============================================================================
TEST (ConsoleEQSection, PassDesignIsCachedAndATypeChangeClearsHistory)
{
    VFilterEQCommon s;
    s.Reset();
    s.DesignPass (VFilterEQCommon::kTypeHighPass, 0.01f, 0.707f, 0.0f);
    const double b0 = s.b0;
    s.Tick (0, 1.0f);
    s.Tick (0, 0.5f);
    const double h0 = s.m_hist[0][0], h2 = s.m_hist[0][2];
    s.DesignPass (VFilterEQCommon::kTypeHighPass, 0.01f, 0.707f, 0.0f);
    EXPECT_EQ (s.b0, b0);
    EXPECT_EQ (s.m_hist[0][0], h0);
    EXPECT_EQ (s.m_hist[0][2], h2);

    s.DesignPass (VFilterEQCommon::kTypeLowPass, 0.01f, 0.707f, 0.0f);
    EXPECT_EQ (s.m_hist[0][0], 0.0);
    EXPECT_EQ (s.m_hist[0][2], 0.0);
    EXPECT_EQ (s.m_type, VFilterEQCommon::kTypeLowPass);
    // A low-pass passes DC: b0 + b1 + b2 = 1 + a1 + a2.
    EXPECT_NEAR (s.b0 + s.b1 + s.b2, 1.0 + s.a1 + s.a2, 1e-12);
}

TEST (ConsoleEQSection, StoredHistoryCarriesTheAlternatingOffset)
{
    VFilterEQCommon s;
    s.Reset();
    s.b0 = 1.0;
    EXPECT_EQ (s.Tick (0, 0.25f), 0.25);
    EXPECT_EQ (s.m_hist[0][0], static_cast<double> (0.25f - 1e-8f));
    s.FlipOffset();
    s.Tick (0, 0.25f);
    EXPECT_EQ (s.m_hist[0][0], static_cast<double> (0.25f + 1e-8f));
    EXPECT_EQ (s.m_hist[0][1], static_cast<double> (0.25f - 1e-8f));
    s.Reset();
    EXPECT_EQ (s.m_offset, -1e-8f);
    EXPECT_EQ (s.m_level, 1.0f);
    EXPECT_EQ (s.m_type, -1);
}

//==============================================================================
class ConsoleEQConverters : public LibraryFixture
{
};

TEST_F (ConsoleEQConverters, TextsToValues)
{
    auto* db = VConvertSSLDecibel::GetConvertor();
    auto* q = VConvertSSLQ::GetConvertor();
    struct Case
    {
        VDSPPortConvert* conv;
        const char* text;
        float value;
    };
    const Case cases[] = {
        { db, "0dB", 0.0f },           { db, "-16.5dB", -0.94039541f }, { db, "16.5dB", 0.94039541f },
        { db, "-20dB", -0.99999994f }, { db, "20dB", 0.99999994f },     { db, "-24dB", -1.04936254f },
        { db, "24dB", 1.04936254f },   { db, "  -oo ", -1.2730492f },   { db, "-00", -1.2730492f },
        { q, "1.0", 0.0f },            { q, "2.5", -0.91629076f },      { q, "0.5", 0.69314718f },
        { q, "2.0", -0.69314718f },    { q, "12.0", -2.48490667f },     { q, "0.25", 1.38629436f },
        { q, "0", 13.815511f },        { q, "-3", 13.815511f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR (c.conv->ConvertFromText (c.text, 0.0f, VDSPPortConvert::kDisplay), c.value, 2e-7f) << c.text;
}

TEST_F (ConsoleEQConverters, ValuesToTextsUnderTheEngineRoundingMode)
{
    auto* db = VConvertSSLDecibel::GetConvertor();
    auto* q = VConvertSSLQ::GetConvertor();
    struct Case
    {
        VDSPPortConvert* conv;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { db, 0.0f, "0 dB" },
        { db, static_cast<float> (std::atan (-0.5) / 1.19029), "-4.00 dB" },
        { db, -1.2730492f, "-24.0 dB" },
        { db, 3.0f, "24.0 dB" },
        { q, 0.0f, "1.00" },
    };
    EngineFloatMode mode;
    for (const Case& c : cases)
    {
        char text[32] = {};
        c.conv->ConvertToText (c.value, text, sizeof (text), 0.0f, VDSPPortConvert::kDisplay);
        EXPECT_STREQ (text, c.text);
        EXPECT_EQ (std::fegetround(), FE_DOWNWARD);
    }
    char small[4];
    db->ConvertToText (-1.2730492f, small, sizeof (small), 0.0f, VDSPPortConvert::kDisplay);
    EXPECT_STREQ (small, "-24");
}
} // namespace
