// The 1176-style compressor: its ratio network, detector and meter laws, the
// stereo link, and the nodes' parameter laws, bypass, copies and converters.

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/Urei1176Comp.h"
#include "dsp/effects/VCompressorUrei1176.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
Urei1176Comp freshCore (float rate = 48000.0f)
{
    Urei1176Comp c {};
    c.InitFresh();
    c.m_sampleRate = rate;
    c.m_samplePeriod = 1.0f / rate;
    return c;
}

std::vector<float> sine (int n, float amp, float w = 0.0523f)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = amp * std::sin (w * static_cast<float> (i));
    return x;
}

float rms (const std::vector<float>& x, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        s += static_cast<double> (x[i]) * x[i];
    return static_cast<float> (std::sqrt (s / static_cast<double> (x.size() - from)));
}

/** Runs the core mono over `x` in blocks of 64 under the engine's mode. */
std::vector<float> runMono (Urei1176Comp& c, const std::vector<float>& x)
{
    std::vector<float> y (x.size());
    EngineFloatMode mode;
    for (size_t s = 0; s < x.size(); s += 64)
        c.process (x.data() + s, y.data() + s, static_cast<int> (std::min<size_t> (64, x.size() - s)));
    return y;
}

TEST (Urei1176Core, RatioNetworkAtMidBiasAndBeyondThePositions)
{
    const float u[5] = { -2.11f, -2.86f, -3.75f, -6.17f, -3.36f };
    const float vr[5] = { -1.87f, -1.86f, -1.86f, -1.86f, -2.92f };
    const float g[5] = { 0.16607773f, 0.36395758f, 0.56183743f, 0.80212015f, 0.4563107f };
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        float uu, gg, rr;
        Urei1176Comp::RatioNetwork (i, 0.5f, uu, gg, rr);
        EXPECT_NEAR (uu, u[i], 0.01f) << i;
        EXPECT_NEAR (rr, vr[i], 0.01f) << i;
        EXPECT_EQ (gg, g[i]) << i;
        Urei1176Comp::RatioNetwork (i, 0.9999f, uu, gg, rr);
        if (i < 4)
        {
            EXPECT_NEAR (rr, -0.0005f, 0.0003f) << i;
        }
    }
    float uu = 1, gg = 1, rr = 1;
    Urei1176Comp::RatioNetwork (5, 0.5f, uu, gg, rr);
    EXPECT_EQ (uu, 0.0f);
    EXPECT_EQ (gg, 0.0f);
    EXPECT_EQ (rr, 0.0f);
}

TEST (Urei1176Core, SilenceRelaxesToTheReleaseTargetAndAnEmptyBlockKeepsTheMeter)
{
    Urei1176Comp c = freshCore();
    float u, g, vr;
    Urei1176Comp::RatioNetwork (0, 0.5f, u, g, vr);
    const auto y = runMono (c, std::vector<float> (48000, 0.0f));
    EXPECT_NEAR (c.m_vc, vr, 1e-3f);
    EXPECT_NEAR (c.m_meter, 1.0f, 1e-3f);
    EXPECT_LT (std::fabs (y.back()), 1e-3f);

    c.m_meter1 = 0.4f;
    c.m_meter2 = 0.6f;
    EngineFloatMode mode;
    float none = 0.0f;
    c.process (&none, &none, 0);
    EXPECT_NEAR (c.m_meter1, 0.4f, 1e-7f);
    EXPECT_NEAR (c.m_meter2, 0.6f, 1e-7f);
}

TEST (Urei1176Core, LouderInputsAreCompressedAndTheMeterFalls)
{
    // Output level rises far less than the input level once the detector acts.
    float prevRatio = 0.0f;
    for (float inputDb : { 0.0f, 20.0f, 40.0f })
    {
        Urei1176Comp c = freshCore();
        c.m_inputDb = inputDb;
        c.m_outputDb = 0.0f;
        const auto x = sine (24000, 0.5f);
        const auto y = runMono (c, x);
        const float ratio = rms (y, 12000) / rms (x, 12000);
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v));
        if (inputDb >= 40.0f)
        {
            EXPECT_LT (ratio / prevRatio, 5.0f); // 20 dB more drive, far less than 10x more output
            EXPECT_LT (c.m_meter, 0.9f);
        }
        prevRatio = ratio;
    }
}

TEST (Urei1176Core, MixZeroPassesTheInputWhileTheCircuitRuns)
{
    Urei1176Comp c = freshCore();
    c.m_inputDb = 30.0f;
    c.m_mix = 0.0f;
    const auto x = sine (4800, 0.8f);
    const auto y = runMono (c, x);
    EXPECT_EQ (y, x);
    EXPECT_LT (c.m_meter, 1.0f);
}

TEST (Urei1176Core, StereoLinkWithEqualChannelsFollowsTheMonoDetector)
{
    Urei1176Comp mono = freshCore(), stereo = freshCore();
    mono.m_inputDb = stereo.m_inputDb = 30.0f;
    const auto x = sine (9600, 0.7f);
    const auto ym = runMono (mono, x);
    std::vector<float> yl (x.size()), yr (x.size());
    {
        EngineFloatMode mode;
        for (size_t s = 0; s < x.size(); s += 64)
            stereo.process (x.data() + s, x.data() + s, yl.data() + s, yr.data() + s, 64);
    }
    EXPECT_NEAR (stereo.m_vc, mono.m_vc, 0.02f);
    EXPECT_NEAR (rms (yl, 4800), rms (ym, 4800), 0.02f * rms (ym, 4800));
    EXPECT_EQ (yl, yr);
}

TEST (Urei1176Core, NonFiniteInputNeverReachesTheCircuit)
{
    Urei1176Comp c = freshCore();
    auto x = sine (1024, 0.5f);
    x[10] = std::nanf ("");
    x[20] = INFINITY;
    runMono (c, x);
    const auto y = runMono (c, sine (1024, 0.5f));
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_TRUE (std::isfinite (c.m_vc));
}

//==============================================================================
class Urei1176Node : public LibraryFixture
{
};

TEST_F (Urei1176Node, PortLawsFromTheirTexts)
{
    NodeRig<VCompressorUrei1176S> rig (48000.0f, 64);
    rig.connectInputs (2);
    ASSERT_EQ (rig.node->ControlInCount(), 9);
    EXPECT_EQ (rig.node->ControlOutIndex ("Meter"), 0);
    EXPECT_EQ (rig.node->ControlInIndex ("In"), 8);
    rig.run();
    const Urei1176Comp& core = rig.node->Voices()->core;
    EXPECT_NEAR (core.m_attackR, 18909.0f, 20.0f);
    EXPECT_NEAR (core.m_releaseR, 454545.0f, 500.0f);
    EXPECT_EQ (core.m_bias, 0.5f);

    struct Case
    {
        float ratio;
        std::uint32_t index;
    };
    for (const Case& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, 3 }, Case { 4, 4 }, Case { 1.5f, 2 },
                           Case { -3, 0 }, Case { 9, 4 } })
    {
        rig.set ("Ratio", c.ratio);
        rig.run();
        EXPECT_EQ (rig.node->Voices()->core.m_ratioIndex, c.index) << c.ratio;
    }
    rig.set ("Q", 0.0f);
    rig.run();
    EXPECT_EQ (rig.node->Voices()->core.m_bias, 0.0001f);
    rig.set ("Q", 1.0f);
    rig.run();
    EXPECT_EQ (rig.node->Voices()->core.m_bias, 0.9999f);

    char text[32];
    rig.node->ControlInNamed ("Ratio")->ConvertToText (4.0f, text, sizeof (text));
    EXPECT_STREQ (text, "Nuke");
}

TEST_F (Urei1176Node, BypassPassesTheInputAndTheCircuitStateWaits)
{
    NodeRig<VCompressorUrei1176> rig (48000.0f, 64);
    rig.connectInputs (1);
    rig.set ("Input", 30.0f);
    const auto x = sine (64, 0.6f);
    rig.ins[0].assign (x.begin(), x.end());
    rig.ins[0].resize (256);
    rig.node->SetAudioInP (0, rig.ins[0].data());
    rig.run();
    EXPECT_LT (rig.node->ControlOutValues (0)[0], 1.0f);
    const float vc = rig.node->Voices()->core.m_vc;

    rig.set ("In", 0.0f);
    rig.run();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (rig.outs[0][i], rig.ins[0][i]);
    EXPECT_EQ (rig.node->ControlOutValues (0)[0], 0.0f);
    EXPECT_EQ (rig.node->Voices()->core.m_vc, vc);
    rig.node->Reset();
    EXPECT_EQ (rig.node->Voices()->core.m_vc, vc);
}

TEST_F (Urei1176Node, CopiesProcessOnTheirOwnAndSketchTheTransfer)
{
    NodeRig<VCompressorUrei1176S> rig (48000.0f, 64);
    rig.set ("Input", 0.5f);
    rig.set ("Ratio", 2.0f);
    auto* copy = static_cast<VCompressorUrei1176S*> (rig.node->Copy());
    EXPECT_EQ (copy->ControlInNamed ("Input")->GetValue(), 0.5f);
    EXPECT_NE (copy->ControlInNamed ("Q")->GetConvert(), rig.node->ControlInNamed ("Q")->GetConvert());
    rig.node->Release();
    rig.node = copy;
    rig.node->InitializeSongInfo (&rig.info, VDSPNode::kNodeMono);
    for (int o = 0; o < 2; ++o)
        rig.node->SetAudioOutP (o, rig.outs[static_cast<size_t> (o)].data());
    rig.connectInputs (2);
    char text[32];
    rig.node->ControlInNamed ("Q")->ConvertToText (0.25f, text, sizeof (text));
    EXPECT_EQ (std::string (text).substr (0, 6), "0.2500");
    rig.run();

    VFoundation::VArray2<float> curve;
    curve.SetSize (2, 8);
    ASSERT_TRUE (rig.node->GetDisplayVisualisation (curve, 0));
    for (int i = 0; i < 8; ++i)
    {
        const float x = static_cast<float> (i) / 8.0f;
        EXPECT_EQ (curve.At (0, i), x);
        EXPECT_FLOAT_EQ (curve.At (1, i), x <= 0.5f ? x : 0.5f + (x - 0.5f) * 0.5f);
    }
}

TEST_F (Urei1176Node, HighPassFrequencyTexts)
{
    VCompressorUrei1176::VConvertFrequencyHP mono;
    VCompressorUrei1176S::VConvertFrequencyHP stereo;
    const auto k = VDSPPortConvert::kDisplay;
    EXPECT_FLOAT_EQ (mono.ConvertFromText (" off ", 0, k), std::log2 (20.0f) - 1.0f);
    EXPECT_FLOAT_EQ (mono.ConvertFromText ("5", 0, k), std::log2 (20.0f) - 1.0f);
    EXPECT_FLOAT_EQ (mono.ConvertFromText ("1.5kHz", 0, k), std::log2 (1500.0f) - 1.0f);
    char text[32];
    mono.ConvertToText (std::log2 (20.0f) - 1.0f, text, sizeof (text), 0, k);
    EXPECT_STREQ (text, "Off");
    mono.ConvertToText (std::log2 (150.0f) - 1.0f, text, sizeof (text), 0, k);
    EXPECT_STREQ (text, "150.0 Hz");
    stereo.ConvertToText (std::log2 (1500.0f) - 1.0f, text, sizeof (text), 0, k);
    EXPECT_STREQ (text, "1500 Hz");
    EXPECT_NE (VFoundation::VClass::ClassForClassName ("VCompressorUrei1176S::VConvertFrequencyHP"), nullptr);
    EXPECT_NE (VFoundation::VClass::ClassForClassName ("VCompressorUrei1176::ConvertRatioMode"), nullptr);
}
} // namespace
