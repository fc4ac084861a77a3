// The EQ band: its design against the cookbook formulas in double
// precision, the four-value cache, history kept or cleared, the clamps and
// the gain compensation.

#include "dsp/nodes/VFilterEQCommonSingle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using VDSP::VFilterEQCommonSingle;

namespace
{
VFilterEQCommonSingle zeroed()
{
    VFilterEQCommonSingle eq;
    std::memset (&eq, 0, sizeof (eq));
    return eq;
}

/** The cookbook coefficients (b0, b1, b2, a1, a2 over a0) in double precision. */
void reference (int type, double f, double q, double gain, double (&c)[5])
{
    const double w = 2.0 * M_PI * f, sn = std::sin (w), cs = std::cos (w);
    const double alpha = sn / (2.0 * q), A = std::pow (10.0, gain / 40.0), B = sn * std::sqrt (A) / q;
    double b0, b1, b2, a0, a1, a2;
    switch (type)
    {
        case 0: b0 = 1 + alpha * A; b1 = -2 * cs; b2 = 1 - alpha * A; a0 = 1 + alpha / A; a1 = -2 * cs; a2 = 1 - alpha / A; break;
        case 1:
            b0 = A * ((A + 1) - (A - 1) * cs + B); b1 = 2 * A * ((A - 1) - (A + 1) * cs); b2 = A * ((A + 1) - (A - 1) * cs - B);
            a0 = (A + 1) + (A - 1) * cs + B; a1 = -2 * ((A - 1) + (A + 1) * cs); a2 = (A + 1) + (A - 1) * cs - B;
            break;
        case 2:
            b0 = A * ((A + 1) + (A - 1) * cs + B); b1 = -2 * A * ((A - 1) + (A + 1) * cs); b2 = A * ((A + 1) + (A - 1) * cs - B);
            a0 = (A + 1) - (A - 1) * cs + B; a1 = 2 * ((A - 1) - (A + 1) * cs); a2 = (A + 1) - (A - 1) * cs - B;
            break;
        default:
        {
            a0 = 1 + alpha; a1 = -2 * cs; a2 = 1 - alpha;
            const double bs[6][3] = { { (1 - cs) / 2, 1 - cs, (1 - cs) / 2 }, { sn / 2, 0, -sn / 2 }, { alpha, 0, -alpha },
                                      { (1 + cs) / 2, -(1 + cs), (1 + cs) / 2 }, { 1, -2 * cs, 1 }, { 1 - alpha, -2 * cs, 1 + alpha } };
            b0 = bs[type - 3][0]; b1 = bs[type - 3][1]; b2 = bs[type - 3][2];
        }
    }
    c[0] = b0 / a0; c[1] = b1 / a0; c[2] = b2 / a0; c[3] = a1 / a0; c[4] = a2 / a0;
}

void expectCoeffs (const VFilterEQCommonSingle& eq, const double (&c)[5], double tolerance)
{
    const float got[5] = { eq.b0, eq.b1, eq.b2, eq.a1, eq.a2 };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (got[i], c[i], tolerance) << "coefficient " << i;
}
} // namespace

TEST (EQBand, EveryTypeFollowsTheCookbookDesign)
{
    for (int type = 0; type < 9; ++type)
        for (const double f : { 0.01, 0.1, 0.3, 0.44 })
            for (const double q : { 0.7071, 2.0, 30.0 })
            {
                SCOPED_TRACE (testing::Message() << "type " << type << ", f " << f << ", q " << q);
                VFilterEQCommonSingle eq = zeroed();
                eq.SetCoeffs (type, static_cast<float> (f), static_cast<float> (q), 6.0f);
                double c[5];
                reference (type, f, q, 6.0, c);
                expectCoeffs (eq, c, 2e-4 * (type <= 2 ? 4.0 : 1.0));
            }
}

TEST (EQBand, CacheHistoryAndClamps)
{
    VFilterEQCommonSingle eq = zeroed();
    eq.SetCoeffs (0, 0.0f, 0.0f, 0.0f); // the zero-filled cache: nothing designed
    EXPECT_EQ (eq.b0, 0.0f);

    eq.SetCoeffs (0, 0.1f, 1.0f, 0.0f); // unity bell
    EXPECT_EQ (eq.b0, 1.0f);
    EXPECT_EQ (eq.a1, eq.b1);
    EXPECT_EQ (eq.a2, eq.b2);

    eq.SetCoeffs (0, 0.1f, 1.0f, 4.0f);
    const VFilterEQCommonSingle before = eq;
    eq.x1L = eq.y2R = 0.25f;
    eq.b1 = 7.0f; // the same four values again: nothing recomputed
    eq.SetCoeffs (0, 0.1f, 1.0f, 4.0f);
    EXPECT_EQ (eq.b1, 7.0f);
    EXPECT_EQ (eq.x1L, 0.25f);
    eq.SetCoeffs (0, 0.1f, 1.0f, -3.0f); // gain change: history kept
    EXPECT_EQ (eq.x1L, 0.25f);
    EXPECT_NE (eq.b0, before.b0);
    eq.SetCoeffs (3, 0.1f, 1.0f, -3.0f); // type change: history cleared
    EXPECT_EQ (eq.x1L, 0.0f);
    EXPECT_EQ (eq.y2R, 0.0f);

    const struct
    {
        float freq, q, sameFreq, sameQ;
    } clamps[] = { { 0.5f, 1.0f, 0.45f, 1.0f }, { 0.0f, 1.0f, 0.001f, 1.0f }, { 0.2f, 0.1f, 0.2f, 0.5f } };
    for (const auto& c : clamps)
    {
        VFilterEQCommonSingle a = zeroed(), b = zeroed();
        a.SetCoeffs (3, c.freq, c.q, 0.0f);
        b.SetCoeffs (3, c.sameFreq, c.sameQ, 0.0f);
        EXPECT_EQ (std::memcmp (&a.b0, &b.b0, 5 * sizeof (float)), 0) << c.freq << ", " << c.q;
    }

    for (const int bad : { 9, -1 })
    {
        VFilterEQCommonSingle e = zeroed();
        e.SetCoeffs (3, 0.1f, 1.0f, 0.0f);
        e.SetCoeffs (bad, 0.1f, 1.0f, 0.0f);
        EXPECT_EQ (e.b0, 0.0f);
        EXPECT_EQ (e.b1, 0.0f);
        EXPECT_EQ (e.b2, 0.0f);
        EXPECT_EQ (e.a1, 0.0f);
        EXPECT_EQ (e.a2, 0.0f);
    }
}

TEST (EQBand, GainCompensation)
{
    const struct
    {
        float gain, comp;
    } cases[] = { { 9.0f, 0.5f }, { -18.0f, 2.0f }, { 0.0f, 1.0f }, { 18.0f, 0.25f } };
    for (const auto& c : cases)
    {
        VFilterEQCommonSingle eq = zeroed();
        eq.SetCoeffs (0, 0.1f, 1.0f, c.gain);
        EXPECT_NEAR (eq.comp, c.comp, 0.01f * c.comp) << c.gain;
    }
}
