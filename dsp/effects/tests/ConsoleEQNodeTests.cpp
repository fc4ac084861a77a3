// The console E-series EQ nodes: pass-through, band wiring and switching,
// mix, the side-chain mode, the display curve, and creation by name.

#include "dsp/effects/VEQSSLESeries.h"
#include "dsp/effects/tests/EffectTestSupport.h"
#include "dsp/framework/VDSPSlotNodeState.h"

#include <cmath>
#include <string>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
void fillSignal (std::vector<float>& b, int n, float phase)
{
    for (int i = 0; i < n; ++i)
        b[static_cast<size_t> (i)] = 0.5f * std::sin (0.07f * static_cast<float> (i) + phase) + 0.3f * std::sin (0.9f * static_cast<float> (i));
}

/** One section designed by hand and run the way the node runs it. */
struct RefBand
{
    VFilterEQCommon s;
    /** The block as the node runs it, under the engine's rounding mode. */
    std::vector<float> run (const std::vector<float>& in, int n, float mix)
    {
        std::vector<float> out (static_cast<size_t> (n));
        EngineFloatMode mode;
        for (int i = 0; i < n; ++i)
        {
            const float x = in[static_cast<size_t> (i)];
            const float y = static_cast<float> (s.Tick (0, x));
            s.FlipOffset();
            out[static_cast<size_t> (i)] = y * mix + x * (1.0f - mix);
        }
        return out;
    }
};

/** The node's design equals the reference design (to the last bits of a double). */
void expectDesign (const VFilterEQCommon& s, const double* b, const double* a)
{
    EXPECT_DOUBLE_EQ (s.b0, b[0]);
    EXPECT_DOUBLE_EQ (s.b1, b[1]);
    EXPECT_DOUBLE_EQ (s.b2, b[2]);
    EXPECT_DOUBLE_EQ (s.a1, a[1]);
    EXPECT_DOUBLE_EQ (s.a2, a[2]);
}
void adoptCoeffs (VFilterEQCommon& to, const VFilterEQCommon& from)
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

class ConsoleEQNode : public LibraryFixture
{
};

TEST_F (ConsoleEQNode, PortsAndNewNodePassesItsInput)
{
    NodeRig<VEQSSLESeriesS> rig;
    ASSERT_EQ (rig.node->ControlInCount(), 18);
    ASSERT_EQ (rig.node->AudioInCount(), 4);
    ASSERT_EQ (rig.node->AudioOutCount(), 2);
    EXPECT_STREQ (rig.node->AudioIn (2)->GetName(), "SideChain In1");
    const char* names[] = { "LF-Bell", "LF-Freq", "LF-Gain", "LF-In", "LMF-Q", "LMF-Freq", "LMF-Gain", "LMF-In", "HMF-Q",
                            "HMF-Freq", "HMF-Gain", "HMF-In", "HF-Bell", "HF-Freq", "HF-Gain", "HF-In", "Sidechain", "WetMix" };
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (rig.node->ControlInIndex (names[i]), i) << names[i];
    EXPECT_NEAR (VSSLEqCommon::HertzFromValue (rig.node->ControlInNamed ("LF-Freq")->GetValue()), 200.0f, 1.0f);
    EXPECT_NEAR (rig.node->ControlInNamed ("HMF-Gain")->GetMax(), 0.99999994f, 1e-7f);
    EXPECT_NEAR (rig.node->ControlInNamed ("LMF-Q")->GetMin(), -0.91629076f, 1e-7f);

    rig.connectInputs (2);
    fillSignal (rig.ins[0], rig.block(), 0.0f);
    fillSignal (rig.ins[1], rig.block(), 1.0f);
    rig.run();
    for (int i = 0; i < rig.block(); ++i)
    {
        EXPECT_EQ (rig.outs[0][i], rig.ins[0][i]);
        EXPECT_EQ (rig.outs[1][i], rig.ins[1][i]);
    }
}

TEST_F (ConsoleEQNode, LowBandShelfThenBellAndMix)
{
    NodeRig<VEQSSLESeries> rig (48000.0f, 64);
    rig.connectInputs (1);
    rig.set ("LF-In", 1.0f);
    rig.setText ("LF-Gain", "10dB");
    const float hz = VSSLEqCommon::HertzFromValue (rig.node->ControlInNamed ("LF-Freq")->GetValue());
    const double db = VSSLEqCommon::GainDbFromValue (rig.node->ControlInNamed ("LF-Gain")->GetValue());
    EXPECT_NEAR (db, 10.0, 1e-4);

    RefBand ref;
    double b[3], a[3];
    VSSLEqCommon::SSLlowshelf (hz, db, 48000.0, b, a);
    ref.s.SetCoeffs (b, a);
    fillSignal (rig.ins[0], 64, 0.0f);
    rig.run();
    expectDesign (rig.node->Voices()->bands.sections[0], b, a);
    ref.s.SetCoeffs (b, a);
    adoptCoeffs (ref.s, rig.node->Voices()->bands.sections[0]);
    const auto expected = ref.run (rig.ins[0], 64, 1.0f);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (rig.outs[0][i], expected[i], 1e-6f) << i;

    // The bell is designed on the next block, history kept.
    rig.set ("LF-Bell", 1.0f);
    double g1 = 0.0;
    const double W0 = 6.2831854820251465 * hz;
    VSSLEqCommon::peqx (1.0, std::pow (10.0, db / 20.0), std::pow (10.0, db * 0.5 / 20.0), W0, 0.57 * W0, 48000.0, b, a, g1);
    rig.set ("WetMix", 0.25f);
    fillSignal (rig.ins[0], 64, 2.0f);
    rig.run();
    expectDesign (rig.node->Voices()->bands.sections[0], b, a);
    adoptCoeffs (ref.s, rig.node->Voices()->bands.sections[0]);
    const auto mixed = ref.run (rig.ins[0], 64, 0.25f);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (rig.outs[0][i], mixed[i], 1e-6f) << i;

    // Mix beyond its range acts as the nearest bound; 0 is the dry signal.
    rig.set ("WetMix", -3.0f);
    rig.run();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (rig.outs[0][i], rig.ins[0][i]);
}

TEST_F (ConsoleEQNode, SwitchingABandInNeedsNoRedesignAndGainsClampAt24dB)
{
    NodeRig<VEQSSLESeries> rig (44100.0f, 32);
    rig.connectInputs (1);
    rig.set ("LMF-Gain", 5.0f); // far beyond the port's range: +24 dB
    fillSignal (rig.ins[0], 32, 0.0f);
    rig.run(); // designs LMF while it is switched out
    auto* voice = rig.node->Voices();
    const double b0 = voice->bands.sections[SSLESeriesBands::kLMF].b0;
    const float hz = VSSLEqCommon::HertzFromValue (rig.node->ControlInNamed ("LMF-Freq")->GetValue());
    double b[3], a[3];
    VSSLEqCommon::SSLpeak (hz, 1.0, 24.0, 44100.0, b, a);
    EXPECT_EQ (b0, b[0]);
    EXPECT_EQ (voice->bands.sections[SSLESeriesBands::kLMF].a2, a[2]);

    rig.set ("LMF-In", 1.0f);
    rig.run();
    EXPECT_EQ (voice->bands.sections[SSLESeriesBands::kLMF].b0, b0);
    bool changed = false;
    for (int i = 0; i < 32; ++i)
        changed = changed || rig.outs[0][i] != rig.ins[0][i];
    EXPECT_TRUE (changed);
}

TEST_F (ConsoleEQNode, SideChainModeNeverWritesTheSideChainInput)
{
    // Dynamic graph: the side-chain is connected.
    NodeRig<VEQSSLESeries> rig (48000.0f, 64);
    rig.connectInputs (2);
    rig.set ("Sidechain", 1.0f);
    rig.set ("HF-In", 1.0f);
    rig.setText ("HF-Gain", "12dB");
    fillSignal (rig.ins[0], 64, 0.0f);
    fillSignal (rig.ins[1], 64, 1.0f);
    const std::vector<float> side = rig.ins[1];
    rig.run();
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (rig.outs[0][i], rig.ins[0][i]);
        EXPECT_EQ (rig.ins[1][i], side[i]);
    }

    // A side-chain input holding the shared silent buffer is left alone too.
    rig.node->SetAudioInP (1, rig.info.m_silentBuffer.Data());
    rig.run();
    for (int i = 0; i < rig.info.m_silentBuffer.Count(); ++i)
        ASSERT_EQ (rig.info.m_silentBuffer[i], 0.0f);
}

TEST_F (ConsoleEQNode, SideChainModeInAnInsertSlot)
{
    NodeRig<VEQSSLESeriesS> rig (48000.0f, 64);
    rig.connectInputs (2); // no side-chain buffers
    rig.set ("Sidechain", 1.0f);
    rig.set ("LF-In", 1.0f);
    rig.setText ("LF-Gain", "12dB");
    fillSignal (rig.ins[0], 64, 0.0f);
    fillSignal (rig.ins[1], 64, 1.0f);
    rig.run();
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (rig.outs[0][i], rig.ins[0][i]);
        EXPECT_EQ (rig.outs[1][i], rig.ins[1][i]);
    }

    // Processing in place leaves the equalised signal.
    std::vector<float> dry = rig.outs[0];
    rig.node->SetAudioInP (0, rig.outs[0].data());
    rig.node->SetAudioInP (1, rig.outs[1].data());
    rig.run();
    bool changed = false;
    for (int i = 0; i < 64; ++i)
        changed = changed || rig.outs[0][i] != dry[i];
    EXPECT_TRUE (changed);
}

TEST_F (ConsoleEQNode, DisplayCurveWorksOnACopyOfTheCoefficients)
{
    NodeRig<VEQSSLESeriesS> rig (48000.0f, 64);
    rig.connectInputs (2);
    VFoundation::VArray2<float> curve;
    curve.SetSize (2, 64);
    ASSERT_TRUE (rig.node->GetDisplayVisualisation (curve, 0));
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_FLOAT_EQ (curve.At (0, i), static_cast<float> (i) / 64.0f);
        EXPECT_NEAR (curve.At (1, i), 0.5f, 1e-6f);
    }

    rig.set ("LF-In", 1.0f);
    rig.setText ("LF-Gain", "10dB");
    rig.run();
    const auto before = rig.node->Voices()->bands;
    rig.setText ("LF-Gain", "-10dB");
    ASSERT_TRUE (rig.node->GetDisplayVisualisation (curve, 0));
    EXPECT_NEAR (rig.node->ConvertToUnitsFromVal01Y (curve.At (1, 0)), -10.0f, 0.2f);
    const auto& after = rig.node->Voices()->bands;
    EXPECT_EQ (after.sections[0].b0, before.sections[0].b0);
    EXPECT_EQ (after.gain[0], before.gain[0]);

    VFoundation::VArray2<float> empty;
    empty.SetSize (2, 0);
    EXPECT_FALSE (rig.node->GetDisplayVisualisation (empty, 0));
    EXPECT_FLOAT_EQ (rig.node->ConvertToVal01FromUnitsX (20000.0f), 1.0f);
    EXPECT_FLOAT_EQ (rig.node->ConvertToVal01FromUnitsY (30.0f), 1.25f);
    VEQSSLESeries* mono = VEQSSLESeries::New();
    EXPECT_FLOAT_EQ (mono->ConvertToVal01FromUnitsY (30.0f), 1.0f);
    mono->Release();
}

TEST_F (ConsoleEQNode, CreatedByNameAndRestoredFromASlotState)
{
    for (const char* name : { "VEQSSLESeries", "VEQSSLESeriesS" })
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (name);
        ASSERT_NE (cls, nullptr) << name;
        auto* node = static_cast<VDSPNode*> (cls->NewInstance());
        ASSERT_NE (node, nullptr);
        EXPECT_EQ (std::string (node->GetDescriptorString()),
                   std::string ("Morvantix/FXAnalog/A-") + (name + 1));
        node->Release();
    }

    VDSPSlotNodeTypes::NodeStringState saved;
    saved.m_effectClass = "VEQSSLESeriesS";
    saved.AddParam ("LF-In", "On");
    saved.AddParam ("LF-Gain", "6dB");
    VDSPSlotNodeTypes::NodeState state;
    state.LoadFromStringState (saved, nullptr, {}, nullptr);
    ASSERT_NE (state.GetNode(), nullptr);
    EXPECT_STREQ (state.m_name.CString(), "EQ");
    EXPECT_EQ (state.GetParameterValue (3), 1.0f);
    EXPECT_NEAR (VSSLEqCommon::GainDbFromValue (state.GetParameterValue (2)), 6.0f, 1e-4f);
}
} // namespace
