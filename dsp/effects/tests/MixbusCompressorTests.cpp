// The bus compressor: its ratio network tables, release networks and meter,
// and the nodes' enumerations, side-chain filter, bypass, mix and display.

#include "dsp/effects/MixbusComp.h"
#include "dsp/effects/VCompressorSSLMixbus.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
std::vector<float> tone (int n, float amp)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = amp * std::sin (0.0523f * static_cast<float> (i));
    return x;
}

float rms (const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += static_cast<double> (v) * v;
    return static_cast<float> (std::sqrt (s / static_cast<double> (x.size())));
}

void runMono (MixbusComp& c, const std::vector<float>& side, const std::vector<float>& in, std::vector<float>& out)
{
    out.resize (in.size());
    EngineFloatMode mode;
    for (size_t s = 0; s < in.size(); s += 64)
        c.processMono (side.data() + s, in.data() + s, out.data() + s, static_cast<int> (std::min<size_t> (64, in.size() - s)));
}

TEST (MixbusCore, RatioNetworkPassesTheTellingRowsAndContinuesLinearly)
{
    struct Row
    {
        float x;
        float y[6];
    };
    const Row rows[] = {
        { 0.0f, { 0.2102f, 0.3350f, 0.3704f, 0.2007f, 0.3365f, 0.3727f } },
        { 0.25f, { -2.1318f, -2.3809f, -2.8819f, -2.1394f, -2.4277f, -3.0248f } },
        { 1.0f, { -4.2383f, -15.1036f, -40.4476f, -4.2427f, -15.1465f, -15.9783f } },
        { 6.0f, { -17.2803f, -99.5977f, -110.0853f, -15.9757f, -16.0171f, -16.0171f } },
    };
    const struct
    {
        int ratio;
        bool clip;
    } tables[6] = { { 2, false }, { 4, false }, { 10, false }, { 2, true }, { 4, true }, { 10, true } };
    MixbusComp c;
    for (int t = 0; t < 6; ++t)
    {
        c.setRatio (tables[t].ratio, tables[t].clip);
        for (const Row& r : rows)
            EXPECT_NEAR (c.ratioNetwork (r.x), r.y[t], 2e-4f) << t << " at " << r.x;
        // Beyond 6 the linear continuation meets the table's first entry.
        EXPECT_NEAR (c.ratioNetwork (6.0001f), c.ratioNetwork (6.0f), 2e-3f) << t;
        EXPECT_NEAR (c.ratioNetwork (10.0f), MixbusComp::s_ratioC[t] - MixbusComp::s_ratioK[t] * 10.0f, 1e-3f);
        EXPECT_TRUE (std::isfinite (c.ratioNetwork (std::numeric_limits<float>::quiet_NaN())));
    }
    c.setRatio (3, false);
    EXPECT_EQ (c.m_ratio, 4);
    EXPECT_EQ (c.m_table, MixbusComp::s_ratio_ideal_4_table);
}

TEST (MixbusCore, SilenceRelaxesAndMixZeroIsExact)
{
    MixbusComp c;
    c.setSampleRate (48000.0f);
    c.setSidechainHP (2.34f);
    c.setMakeupGainPot (0.25f); // 0 dB
    std::vector<float> out;
    const auto loud = tone (9600, 0.9f);
    runMono (c, loud, loud, out);
    EXPECT_LT (c.m_v1, -0.1f);
    EXPECT_LT (c.m_meter, 1.0f);
    EXPECT_LT (rms (out), rms (loud));

    const std::vector<float> silence (96000, 0.0f), ones (96000, 0.5f);
    runMono (c, silence, ones, out);
    EXPECT_GT (c.m_v1, -0.01f);
    EXPECT_NEAR (out.back(), 0.5f, 0.01f);

    c.setMix (0.0f);
    runMono (c, loud, loud, out);
    EXPECT_EQ (out, loud);
    EXPECT_LT (c.m_meter, 1.0f);
}

TEST (MixbusCore, AutoReleaseFoldsItsChargeAndEmptyCallsKeepTheMeter)
{
    MixbusComp c;
    c.setSampleRate (44100.0f);
    c.setRelease (0.0f);
    EXPECT_TRUE (c.m_auto);
    std::vector<float> out;
    const auto loud = tone (4410, 1.0f);
    runMono (c, loud, loud, out);
    const float total = c.m_v1 + c.m_v2;
    EXPECT_LT (c.m_v2, 0.0f);
    c.setRelease (560000.0f);
    EXPECT_FALSE (c.m_auto);
    EXPECT_EQ (c.m_v2, 0.0f);
    EXPECT_EQ (c.m_v1, total);

    const float meter = c.m_meter, m1 = c.m_m1;
    float none = 0.0f;
    c.processMono (&none, &none, &none, 0);
    EXPECT_EQ (c.m_meter, meter);
    EXPECT_NEAR (c.m_m1, m1, 1e-7f);

    // A rate change leaves the side-chain coefficient of the same frequency.
    c.setSidechainHP (100.0f);
    const float coeff = c.m_scCoeff;
    c.setSampleRate (96000.0f);
    c.setSidechainHP (100.0f);
    EXPECT_EQ (c.m_scCoeff, coeff);
}

TEST (MixbusCore, NonFiniteSideChainNeverReachesTheCapacitor)
{
    MixbusComp c;
    c.setSampleRate (48000.0f);
    auto side = tone (4800, 0.9f);
    side[7] = std::numeric_limits<float>::quiet_NaN();
    side[9] = std::numeric_limits<float>::infinity();
    std::vector<float> out;
    runMono (c, side, tone (4800, 0.9f), out);
    EXPECT_TRUE (std::isfinite (c.m_v1));
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
}

//==============================================================================
class MixbusNode : public LibraryFixture
{
};

TEST_F (MixbusNode, PortsAndEnumerations)
{
    NodeRig<VCompressorSSLMixbusS> rig (48000.0f, 64);
    EXPECT_EQ (rig.node->ControlInCount(), 11);
    EXPECT_EQ (rig.node->ControlOutIndex ("Comp"), 0);
    EXPECT_NEAR (rig.node->ControlInNamed ("Threshold")->GetValue(), 0.6f, 1e-6f);
    EXPECT_NEAR (rig.node->ControlInNamed ("Makeup")->GetValue(), 0.25f, 1e-6f);
    EXPECT_NEAR (rig.node->ControlInNamed ("Makeup")->GetMin(), -0.5f, 1e-6f);
    EXPECT_NEAR (rig.node->ControlInNamed ("Makeup")->GetMax(), 0.75f, 1e-6f);
    rig.connectInputs (2);
    rig.set ("Ratio", 3.0f);
    rig.set ("Attack", 6.0f);
    rig.set ("Release", 5.0f);
    rig.run();
    const MixbusComp& core = rig.node->Voices()->core;
    EXPECT_EQ (core.m_ratio, 10);
    EXPECT_EQ (core.m_ra, 270000.0f);
    EXPECT_TRUE (core.m_auto);
    EXPECT_EQ (core.m_scFreq, 2.34f);
    rig.setText ("SidechainHP", "2000");
    rig.run();
    EXPECT_NEAR (rig.node->Voices()->core.m_scFreq, 2000.0f, 5.0f);
    char text[32];
    rig.node->ControlInNamed ("SidechainHP")->ConvertToText (rig.node->ControlInNamed ("SidechainHP")->GetValue(), text, sizeof (text));
    EXPECT_STREQ (text, "2000 Hz");
    rig.node->ControlInNamed ("SidechainHP")->ConvertToText (std::log2 (20.0f) - 1.0f, text, sizeof (text));
    EXPECT_STREQ (text, "Off");
}

TEST_F (MixbusNode, BypassMixAndTheInsertSlotSideChain)
{
    NodeRig<VCompressorSSLMixbusS> rig (48000.0f, 256);
    rig.connectInputs (2);
    rig.setText ("Threshold", "-25dB");
    const auto x = tone (256, 0.9f);
    rig.ins[0].assign (x.begin(), x.end());
    rig.ins[1].assign (x.begin(), x.end());
    rig.connectInputs (2);
    rig.set ("WetMix", 0.0f);
    rig.set ("ExtSidechain", 1.0f); // no side-chain buffers: the detector reads the inputs
    for (int b = 0; b < 8; ++b)
        rig.run();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (rig.outs[0][i], rig.ins[0][i]);
    const float comp = rig.node->ControlOutValues (0)[0];
    EXPECT_LT (comp, 1.0f);

    rig.set ("In", 0.0f);
    rig.set ("WetMix", 1.0f);
    const float v1 = rig.node->Voices()->core.m_v1;
    rig.run();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (rig.outs[1][i], rig.ins[1][i]);
    EXPECT_EQ (rig.node->ControlOutValues (0)[0], 0.0f);
    EXPECT_EQ (rig.node->Voices()->core.m_v1, v1);
}

TEST_F (MixbusNode, DisplayCurve)
{
    NodeRig<VCompressorSSLMixbus> rig (48000.0f, 64);
    rig.set ("Ratio", 1.0f); // 4:1
    VFoundation::VArray2<float> curve;
    curve.SetSize (2, 10);
    ASSERT_TRUE (rig.node->GetDisplayVisualisation (curve, 0));
    for (int i = 0; i < 10; ++i)
    {
        const float x = static_cast<float> (i) / 10.0f;
        EXPECT_NEAR (curve.At (0, i), x, 1e-6f);
        EXPECT_NEAR (curve.At (1, i), x <= 0.6f ? x : 0.6f + (x - 0.6f) / 4.0f, 1e-6f);
    }
    EXPECT_NE (std::fegetround(), FE_DOWNWARD);
}
} // namespace
