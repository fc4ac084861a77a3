#include "dsp/support/VAnalog.h"
#include "dsp/support/VBLStep.h"
#include "dsp/support/VTrig.h"
#include "dsp/support/VVectorOps.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace VDSP;

namespace
{
struct TablesBuilt : ::testing::Test
{
    static void SetUpTestSuite()
    {
        VTrig::init();
        VBLStep::init (1.0f);
    }
};

int analogIndex (float x) { return static_cast<int> (std::lround (x * 32.0f)) + 1024; }
} // namespace

TEST_F (TablesBuilt, TrigTablesHitTheirLandmarks)
{
    EXPECT_NEAR (VTrig::ms_sin_tab[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (VTrig::ms_sin_tab[512], -0.5f);
    EXPECT_FLOAT_EQ (VTrig::ms_sin_tab[1536], 0.5f);
    EXPECT_NEAR (VTrig::ms_sin_tab[1024 + 256], 0.5f * std::sin (2.0f * 3.14159265f / 8.0f), 1e-6f);
    EXPECT_FLOAT_EQ (VTrig::ms_tri_tab[0], 0.0f);
    EXPECT_FLOAT_EQ (VTrig::ms_asin_tab[0], 0.0f);
    EXPECT_FLOAT_EQ (VTrig::ms_tri_tab[1536], 0.5f);
    EXPECT_FLOAT_EQ (VTrig::ms_asin_tab[1536], 0.5f);
    EXPECT_FLOAT_EQ (VTrig::ms_tri_tab[512], -0.5f);
    EXPECT_FLOAT_EQ (VTrig::ms_tanh_tab[1024], 0.0f);
    EXPECT_FLOAT_EQ (VTrig::ms_tanh_tab[2048], std::tanh (16.0f));
    // The tables repeat every 2048 entries.
    for (int i = 0; i + 2048 < VTrig::kTableSize; i += 97)
        EXPECT_NEAR (VTrig::ms_sin_tab[i], VTrig::ms_sin_tab[i + 2048], 1e-6f) << i;

    // Rebuilding gives the same values.
    const float before = VTrig::ms_asin_tab[777];
    VTrig::init();
    EXPECT_EQ (VTrig::ms_asin_tab[777], before);
}

TEST_F (TablesBuilt, BandLimitedStepTables)
{
    for (int i = 131; i < 144; ++i)
        EXPECT_NEAR (VBLStep::ms_step[i], 1.0f, 1e-6f) << i;
    EXPECT_NEAR (VBLStep::ms_step[64], 0.5166f, 1e-4f);
    EXPECT_NEAR (VBLStep::ms_ramp[143], 4.492182f, 1e-5f);

    const float row0[8] = { -0.00025f, -0.0026f, 0.0774f, 0.4834f, -0.0918f, 0.0023f, 0.00033f, 0.0000001f };
    const float tolerance[8] = { 2e-5f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 1e-4f, 2e-5f, 1e-6f };
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR (VBLStep::ms_step_split[j], row0[j], tolerance[j]) << j;

    // Row 8 of the ramp residual is symmetric about the discontinuity.
    EXPECT_NEAR (VBLStep::ms_ramp_split[8 * 8 + 3], 0.10026f, 1e-4f);
    EXPECT_NEAR (VBLStep::ms_ramp_split[8 * 8 + 4], 0.10026f, 1e-4f);
    // Row 16 is row 0 shifted by one tap (less 1 across the discontinuity).
    for (int j = 0; j < 7; ++j)
        EXPECT_NEAR (VBLStep::ms_step_split[16 * 8 + j + 1],
                     VBLStep::ms_step_split[j] - (j == 3 ? 1.0f : 0.0f), 1e-6f) << j;
    // The guard row stays zero.
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (VBLStep::ms_step_split[17 * 8 + j], 0.0f);

    const float before = VBLStep::ms_parb_split[40];
    VBLStep::init (2.0f);
    EXPECT_EQ (VBLStep::ms_parb_split[40], before);
}

TEST (WindowedSinc, SincAndKaiser)
{
    EXPECT_EQ (VSinc::sinc (0.0f), 1.0f);
    EXPECT_NEAR (VSinc::sinc (1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (VSinc::sinc (0.5f), 2.0f / 3.14159265f, 1e-6f);
    EXPECT_EQ (VSinc::kaiser (4.0f, 4.0f, 16.0f), 0.0f);
    EXPECT_EQ (VSinc::kaiser (-5.0f, 4.0f, 16.0f), 0.0f);
    EXPECT_NEAR (VSinc::kaiser (0.0f, 4.0f, 16.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (VSinc::besselI0 (1.0f), 1.2660659f, 1e-5f);
}

TEST (AnalogTables, CurvesAreBuiltAtStartUpWithTheirShapes)
{
    // Passive regions: the junction does not conduct.
    for (float x : { -32.0f, -5.0f, -0.5f, 0.0f })
        EXPECT_NEAR (VAnalog::ms_transisterlim_tab[analogIndex (x)], x, 1e-4f * (1.0f + std::fabs (x))) << x;
    for (float x : { 0.0f, 0.5f, 5.0f, 32.0f })
        EXPECT_NEAR (VAnalog::ms_diodeonelim_tab[analogIndex (x)], x, 1e-4f * (1.0f + std::fabs (x))) << x;
    for (float x : { 2.0f, 3.0f, 31.0f })
        EXPECT_FLOAT_EQ (VAnalog::ms_jfetlim_tab[analogIndex (x)], 1.0f) << x;

    // The two diodes differ.
    EXPECT_NEAR (VAnalog::ms_diodelim_tab[analogIndex (1.0f)], 0.651f, 2e-3f);
    EXPECT_NEAR (VAnalog::ms_diodelim_tab[analogIndex (-1.0f)], -0.674f, 2e-3f);
    EXPECT_NEAR (VAnalog::ms_diodelim_tab[2048], 0.955f, 2e-3f);
    EXPECT_NEAR (VAnalog::ms_diodelim_tab[0], -0.969f, 2e-3f);
    EXPECT_FLOAT_EQ (VAnalog::ms_diodelim_s_tab[1500], 32.0f * VAnalog::ms_diodelim_tab[1500]);

    EXPECT_NEAR (VAnalog::ms_otalim1_tab[2048], (5.0726e-9f + 4.234e-9f) / (2.0f * 5.0726e-9f), 1e-4f);
    EXPECT_NEAR (VAnalog::ms_otalim1_tab[0], -(5.0726e-9f + 4.234e-9f) / (2.0f * 4.234e-9f), 1e-4f);
    EXPECT_FLOAT_EQ (VAnalog::ms_otalim1_tab[1024], 0.0f);
    EXPECT_NEAR (VAnalog::ms_tanhlim1_tab[1024 + 32], std::tanh (1.0f), 1e-6f);
    EXPECT_NEAR (VAnalog::ms_otasvflim_tab[1024 + 64], 2.0f - VAnalog::ms_otalim1_tab[1024 + 64], 1e-6f);
    // Equal currents make the OTA curve a plain tanh.
    EXPECT_NEAR (VAnalog::OtaCurve (0.7f, 1e-9f, 1e-9f), std::tanh (0.7f), 1e-6f);
}

TEST (VectorMulRamp, RampsGainsAndIgnoresEmptyRequests)
{
    std::vector<float> src (11, 2.0f);
    std::vector<float> dst (11, -1.0f);
    VDSP::vfcSIMD_VectorMulRamp_io (dst.data(), src.data(), 0.0f, 1.1f, 11u);
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR (dst[static_cast<size_t> (i)], 2.0f * 0.1f * static_cast<float> (i), 1e-5f) << i;

    // In place, start == end is a plain gain.
    VDSP::vfcSIMD_VectorMulRamp_io (src.data(), src.data(), 7u, 0.5f, 0.5f);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (src[static_cast<size_t> (i)], 1.0f);
    EXPECT_EQ (src[7], 2.0f);

    std::vector<float> untouched (4, 3.0f);
    VDSP::vfcSIMD_VectorMulRamp_io (untouched.data(), src.data(), 0.0f, 1.0f, 0u);
    VDSP::vfcSIMD_VectorMulRamp_io (nullptr, src.data(), 0.0f, 1.0f, 4u);
    VDSP::vfcSIMD_VectorMulRamp_io (untouched.data(), nullptr, 0.0f, 1.0f, 4u);
    for (float v : untouched)
        EXPECT_EQ (v, 3.0f);
}
