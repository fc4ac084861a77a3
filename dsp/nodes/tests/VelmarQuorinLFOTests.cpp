// The Velmar and Quorin LFOs: ports and registration, the rate laws (beats,
// hertz, block quantisation, the step cap), restart and phase offset, the
// asymmetry curve, shapes and random draws, gates and pulses, taps, mono.

#include "dsp/nodes/VLFOQuorin2.h"
#include "dsp/nodes/VLFOVelmar2.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/VelmarQuorinTestSupport.h"

#include <cfenv>
#include <cmath>
#include <vector>
#include <xmmintrin.h>

using namespace VDSP;
namespace LFO = VDSP::VelmarQuorinLFO;
using kavi::test::velmarquorin::Rig;

namespace
{
class VelmarQuorinLFO : public kavi::test::DSPLibraryFixture
{
};

using VRig = Rig<VLFOVelmar2>;
using QRig = Rig<VLFOQuorin2>;

constexpr float kPi = 3.14159265358979f;

/** Puts a rig in free-running hertz mode at "Freq" F (rate 2^(F+1) Hz). */
template <class R>
void hertz (R& rig, float F)
{
    rig.value (VLFOVelmar2::kSync, 0.0f);
    rig.value (VLFOVelmar2::kFreq, F);
}

/** One rising "Gate" block (input connected) then the gate held. */
template <class R>
void trigger (R& rig, int voices = 1)
{
    for (int v = 0; v < voices; ++v)
        rig.set (VLFOVelmar2::kGate, v, 0.0f);
    rig.run();
    for (int v = 0; v < voices; ++v)
        rig.set (VLFOVelmar2::kGate, v, 1.0f);
    rig.run();
}

/** The warped position of phase phi with no swing and curve (k, c). */
float warpY (double phi, float k, float c) { return LFO::WarpPosition (static_cast<float> (phi), 0.0f, 1.0f, 1.0f, k, c).y; }
} // namespace

//==============================================================================
TEST_F (VelmarQuorinLFO, ClassesAreRegisteredAndPortsListed)
{
    for (const char* name : { "VLFOVelmar2", "VLFOQuorin2", "VLFOVelmar2::ConvertMode", "VLFOVelmar2::ConvertSubRatioMode",
                              "VLFOQuorin2::ConvertMode", "VLFOQuorin2::ConvertSubRatioMode" })
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (name);
        ASSERT_NE (cls, nullptr) << name;
        VFoundation::VObject* object = cls->NewInstance();
        ASSERT_NE (object, nullptr) << name;
        object->Release();
    }

    VRig v (1);
    const char* ins[] = { "Gate", "GateTrig", "Mono", "Mode", "Freq", "Sync", "Swing", "Asym", "Phase", "SubMode", "SubRation" };
    ASSERT_EQ (v.node->ControlInCount(), 11);
    ASSERT_EQ (v.node->AudioInCount() + v.node->AudioOutCount(), 0);
    for (int i = 0; i < 11; ++i)
        EXPECT_STREQ (v.node->ControlIn (i)->GetName(), ins[i]);
    const char* vouts[] = { "Out", "OutUni", "GateOut", "SubOut", "SubOutUni", "SubGateOut" };
    ASSERT_EQ (v.node->ControlOutCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ (v.node->ControlOut (i)->GetName(), vouts[i]);
    EXPECT_STREQ (v.node->GetDescriptorString(), "Morvantix/LFO/C-LFOVelmar2");

    SPortControlIn* freq = v.node->ControlInNamed ("Freq");
    EXPECT_FLOAT_EQ (freq->GetMin(), -6.0f);
    EXPECT_FLOAT_EQ (freq->GetMax(), 5.0f);
    EXPECT_EQ (freq->GetModePtr(), v.node->ControlInNamed ("Sync"));
    EXPECT_FLOAT_EQ (v.node->ControlInNamed ("Sync")->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ (v.node->ControlInNamed ("GateTrig")->GetValue(), 1.0f);
    SPortControlIn* mode = v.node->ControlInNamed ("Mode");
    EXPECT_EQ (mode->EnumCount(), 21);
    SPortControlIn* ratio = v.node->ControlInNamed ("SubRation");
    EXPECT_EQ (ratio->EnumCount(), 26);
    EXPECT_FLOAT_EQ (ratio->GetValue(), 11.0f);
    char text[32];
    ratio->ConvertToText (12.0f, text, sizeof (text));
    EXPECT_STREQ (text, "1 1/3");
    mode->ConvertToText (10.0f, text, sizeof (text));
    EXPECT_STREQ (text, "Stab-Pnk");
    EXPECT_FLOAT_EQ (mode->ConvertFromText ("SnH-Brn"), 14.0f);

    QRig q (1);
    const char* qouts[] = { "Out",     "OutUni",  "GateOut", "90_Out",     "120_Out",      "180_Out",
                            "240_Out", "270_Out", "Sub_Out", "Sub_90_Out", "Sub_Gate_Out", "SubOutUni" };
    ASSERT_EQ (q.node->ControlInCount(), 11);
    ASSERT_EQ (q.node->ControlOutCount(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ (q.node->ControlOut (i)->GetName(), qouts[i]);
    EXPECT_STREQ (q.node->GetDescriptorString(), "Morvantix/LFO/C-LFOQuorin2");
    EXPECT_EQ (q.node->ControlInNamed ("Freq")->GetModePtr(), q.node->ControlInNamed ("Sync"));

    // A copy keeps the port values and uses its own frequency converter.
    v.value (VLFOVelmar2::kSwing, 0.25f);
    auto* copy = static_cast<VLFOVelmar2*> (v.node->Copy());
    EXPECT_FLOAT_EQ (copy->ControlInNamed ("Swing")->GetValue(), 0.25f);
    EXPECT_NE (copy->ControlInNamed ("Freq")->GetConvert(), freq->GetConvert());
    copy->Release();
}

TEST_F (VelmarQuorinLFO, RateLawsInBeatsAndHertz)
{
    // 120 BPM is 2 beats per second: beats mode, "Freq" 0 gives two cycles per second.
    struct Case
    {
        int sync;
        float freq;
        float hz;
        float tolerance;
    };
    const Case cases[] = {
        { 1, 0.0f, 2.0f, 1e-6f },           { 1, 1.0f / 3.0f, 2.6665f, 1e-3f }, { 1, -1.0f / 3.0f, 1.4999f, 1e-3f },
        { 1, 1.0f, 4.0f, 1e-6f },           { 1, -2.0f, 0.5f, 1e-6f },          { 0, 0.0f, 2.0f, 1e-6f },
        { 0, -6.0f, 0.03125f, 1e-7f },      { 0, 3.0f, 10.0f, 0.2f }, // the cubic 2^4 is 16: quantised below
        { 0, 4.0f, 31.25f, 1e-4f },         // 32 Hz with K = 48000 / 512 = 93.75: 93.75 / 3
    };
    for (const Case& c : cases)
    {
        VRig rig (1, 32, 512);
        rig.value (VLFOVelmar2::kSync, static_cast<float> (c.sync));
        rig.value (VLFOVelmar2::kFreq, c.freq);
        rig.run();
        const double hz = rig.voice (0).increment * 2.0 / (32.0 / 48000.0);
        if (c.sync == 0 && c.freq == 3.0f)
            EXPECT_NEAR (hz, 93.75 / 6.0, 1e-3) << "16 Hz becomes six blocks a cycle";
        else
            EXPECT_NEAR (hz, c.hz, c.tolerance) << c.sync << " " << c.freq;
    }
    EXPECT_NEAR (LFO::RateHz (1, 13.0f, 2.0f), 2e10f, 1e5f);
    EXPECT_NEAR (LFO::RateHz (1, -13.0f, 2.0f), 2e-10f, 1e-14f);
}

TEST_F (VelmarQuorinLFO, PhaseStepIsCappedAndNeverNaN)
{
    // Fast rate: a block never moves more than 0.249 of a cycle pair.
    {
        VRig rig (1, 512, 512);
        hertz (rig, 5.0f);
        rig.run (5);
        EXPECT_DOUBLE_EQ (rig.voice (0).increment, 0.249);
    }
    // Long maximum blocks: fewer than one block per cycle must not divide by
    // zero (K / 0), and an empty block must not make 0 x inf.
    for (int block : { 8192, 0 })
    {
        VRig rig (1, 64, 8192);
        QRig q (1, 64, 8192);
        rig.info.SetBlockLength (block, true);
        q.info.SetBlockLength (block == 0 ? 8192 : block, true);
        q.info.SetBlockLength (block, false);
        hertz (rig, 5.0f);
        hertz (q, 5.0f);
        for (int b = 0; b < 4; ++b)
        {
            rig.run();
            q.run();
            for (double p : { rig.voice (0).phase, rig.voice (0).subPhase, q.voice (0).taps[0].phase, q.voice (0).taps[6].phase })
            {
                EXPECT_TRUE (std::isfinite (p)) << block;
                EXPECT_GE (p, 0.0);
                EXPECT_LT (p, 1.0);
            }
            EXPECT_TRUE (std::isfinite (rig.out (VLFOVelmar2::kOut, 0)));
            EXPECT_TRUE (std::isfinite (q.out (VLFOQuorin2::kOut, 0)));
        }
        EXPECT_TRUE (std::isfinite (rig.voice (0).increment));

        // A song restart multiplies the rate by the song position: still a finite phase.
        rig.value (VLFOVelmar2::kGateTrig, 0.0f);
        rig.info.m_songGate = 0.0f;
        rig.run();
        rig.info.m_songGate = 1.0f;
        rig.info.m_songPhase = 1.7;
        rig.run();
        EXPECT_TRUE (rig.voice (0).phase >= 0.0 && rig.voice (0).phase < 1.0) << block;
    }
    EXPECT_FLOAT_EQ (LFO::QuantiseRate (64.0f, 5.859375f), 5.859375f);
    EXPECT_FLOAT_EQ (LFO::QuantiseRate (64.0f, 0.0f), 64.0f);
}

TEST_F (VelmarQuorinLFO, RestartAtPhaseAndAsymmetryCurve)
{
    VRig rig (1);
    hertz (rig, -6.0f);
    rig.value (VLFOVelmar2::kPhase, 0.25f);
    trigger (rig);
    rig.set (VLFOVelmar2::kGate, 0, 0.0f);
    rig.run();
    rig.set (VLFOVelmar2::kGate, 0, 1.0f);
    rig.run(); // the restart block
    EXPECT_DOUBLE_EQ (rig.voice (0).phase, 0.125);
    EXPECT_DOUBLE_EQ (rig.voice (0).subPhase, 0.0);
    EXPECT_FLOAT_EQ (rig.out (VLFOVelmar2::kGateOut, 0), 0.0f);
    EXPECT_FLOAT_EQ (rig.voice (0).curveExponent, 0.01f);
    EXPECT_NEAR (rig.voice (0).lastPosition, 0.2504f, 5e-5f);
    EXPECT_NEAR (rig.out (VLFOVelmar2::kOut, 0), std::sin (2.0f * kPi * 0.2504f), 2e-3f);
    rig.run();
    EXPECT_FLOAT_EQ (rig.out (VLFOVelmar2::kGateOut, 0), 1.0f);

    // Lowering "Phase" while running moves back and stays within [0, 1).
    rig.value (VLFOVelmar2::kPhase, 0.0f);
    rig.run();
    EXPECT_GE (rig.voice (0).phase, 0.0);
    EXPECT_LT (rig.voice (0).phase, 0.125);

    // The curve: with k > 0 the middle of the cycle comes later, with k < 0 earlier.
    float k = 0, c = 0;
    LFO::SolveCurve (0.5f, k, c);
    EXPECT_GT (k, 0.0f);
    EXPECT_NEAR (warpY (0.375, k, c), 0.5f, 0.02f); // the middle at u = 0.75
    EXPECT_LT (warpY (0.25, k, c), 0.5f);
    LFO::SolveCurve (-0.5f, k, c);
    EXPECT_LT (k, 0.0f);
    EXPECT_NEAR (warpY (0.125, k, c), 0.5f, 0.02f); // the middle at u = 0.25
    EXPECT_GT (warpY (0.25, k, c), 0.5f);
    LFO::SolveCurve (0.0f, k, c);
    EXPECT_FLOAT_EQ (k, 0.01f);
    for (float A : { -1.0f, 1.0f, 0.999f })
    {
        LFO::SolveCurve (A, k, c);
        EXPECT_TRUE (std::isfinite (k) && std::isfinite (c)) << A;
        for (double phi : { 0.0, 0.1, 0.25, 0.49 })
        {
            const float y = warpY (phi, k, c);
            EXPECT_TRUE (y >= 0.0f && y <= 1.0f) << A;
        }
    }
}

TEST_F (VelmarQuorinLFO, SongModeRestartFollowsSongPosition)
{
    VRig rig (1);
    rig.value (VLFOVelmar2::kGateTrig, 0.0f);
    rig.value (VLFOVelmar2::kFreq, 0.0f); // one cycle per beat, 2 Hz
    rig.value (VLFOVelmar2::kSubRation, 15.0f); // x2
    rig.info.m_songGate = 0.0f;
    rig.run();
    rig.info.m_songGate = 1.0f;
    rig.info.m_songPhase = 3.3;
    rig.run();
    // X = 0.5 s/beat x 3.3 beats x 0.5 x 2 Hz = 1.65; W = 0.65.
    EXPECT_NEAR (rig.voice (0).phase, 0.65, 1e-6);
    EXPECT_NEAR (rig.voice (0).subPhase, 0.3, 1e-6);
    EXPECT_FLOAT_EQ (rig.out (VLFOVelmar2::kGateOut, 0), 0.0f);
}

TEST_F (VelmarQuorinLFO, EverySubRatioHasItsFactor)
{
    for (int choice = 0; choice < 26; ++choice)
    {
        VRig rig (1, 32, 512);
        hertz (rig, -6.0f);
        rig.value (VLFOVelmar2::kSubRation, static_cast<float> (choice));
        trigger (rig); // the restart
        rig.run();     // one step
        const double inc = rig.voice (0).increment;
        EXPECT_NEAR (rig.voice (0).subPhase, LFO::Wrap (LFO::kSubRatios[choice] * inc), 1e-12) << choice;
    }
    EXPECT_DOUBLE_EQ (LFO::kSubRatios[25] / LFO::kSubRatios[11], 32.0);
    EXPECT_DOUBLE_EQ (LFO::kSubRatios[16], 7.0 / 3.0);
}

TEST_F (VelmarQuorinLFO, ShapeTable)
{
    LFO::Generators gen {};
    gen.Clear();
    float held = 0, history[5] = {};
    struct Case
    {
        int shape;
        float y;
        float w;
    };
    const Case cases[] = { { 0, 0.25f, 0.5f },   { 1, 0.0f, 0.5f },     { 1, 0.5f, -0.5f },   { 2, 0.125f, 0.25f },
                           { 2, 0.5f, 0.0f },    { 2, 0.875f, -0.25f }, { 3, 0.0f, 0.5f },    { 3, 0.75f, 0.0f },
                           { 4, 0.25f, 0.5f },   { 5, 0.0f, 0.5f },     { 6, 0.75f, 0.25f },  { 7, 0.75f, -0.25f },
                           { 8, 0.25f, 0.5f },   { 8, 0.75f, -0.5f } };
    for (const Case& c : cases)
        EXPECT_NEAR (LFO::ShapeValue (c.shape, c.y, false, { &held, history, 0.0f }, gen), c.w, 2e-3f) << c.shape << " " << c.y;
    EXPECT_EQ (gen.randState, SourceMath::kNoiseSeed) << "periodic shapes draw nothing";
}

TEST_F (VelmarQuorinLFO, RandomShapesDrawAtCycleBoundaries)
{
    // Reference generators from the fixed seed.
    LFO::Generators ref {};
    ref.Clear();

    // "SnH-Wht": 0 for the first four cycles, then the value drawn four cycles earlier.
    // No restart here: the first block after a reset counts as a boundary.
    VRig rig (1, 32, 512);
    hertz (rig, 1.0f); // 4 Hz: 375 blocks a cycle
    rig.value (VLFOVelmar2::kMode, 12.0f);
    rig.value (VLFOVelmar2::kSubMode, 6.0f);
    std::vector<float> drawn;
    std::vector<float> held;
    for (int b = 0; b < 4000 && drawn.size() < 7; ++b)
    {
        const float lastY = rig.voice (0).lastPosition;
        rig.run();
        const float y = rig.voice (0).lastPosition;
        if (lastY >= 0.5f && y < 0.5f)
        {
            drawn.push_back (ref.White());
            held.push_back (rig.out (VLFOVelmar2::kOut, 0) * 0.5f);
        }
        else if (! held.empty())
        {
            ASSERT_FLOAT_EQ (rig.out (VLFOVelmar2::kOut, 0) * 0.5f, held.back()) << b;
        }
    }
    ASSERT_GE (held.size(), 6u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (held[static_cast<size_t> (i)], 0.0f) << i;
    EXPECT_FLOAT_EQ (held[4], drawn[0]);
    EXPECT_FLOAT_EQ (held[5], drawn[1]);
    EXPECT_EQ (rig.voice (0).generators.randState, ref.randState);

    // "SnH-Brn" outputs each new value at once; brown reaches beyond +-1 in "Out".
    LFO::Generators g {};
    g.Clear();
    float h = 0, hist[5] = {};
    const float first = LFO::ShapeValue (14, 0.1f, true, { &h, hist, 1.0f }, g);
    LFO::Generators g2 {};
    g2.Clear();
    EXPECT_FLOAT_EQ (first, g2.Brown());
    EXPECT_FLOAT_EQ (h, first);
    // Without a boundary nothing is drawn.
    EXPECT_FLOAT_EQ (LFO::ShapeValue (14, 0.2f, false, { &h, hist, 0.1f }, g), first);
    EXPECT_EQ (g.randState, g2.randState);

    // The brown sum is held within +-20, so 0.05 x sum spans -1 .. 1.
    LFO::Generators walk {};
    walk.Clear();
    float lo = 0, hi = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const float x = walk.Brown();
        lo = std::min (lo, x);
        hi = std::max (hi, x);
    }
    EXPECT_GE (lo, -1.0f);
    EXPECT_LE (hi, 1.0f);
    EXPECT_GT (hi - lo, 1.0f);

    // Pink: the row index follows the counter's trailing zeros.
    LFO::Generators pink {};
    pink.Clear();
    LFO::Generators pr {};
    pr.Clear();
    const float u1 = pr.Next(), u2 = pr.Next();
    EXPECT_FLOAT_EQ (pink.Pink(), 0.1f * (u1 + u2)); // counter 1: row 0
    EXPECT_FLOAT_EQ (pink.pinkRows[0], u1);
    EXPECT_EQ (pink.pinkCounter, 2);
    pink.pinkCounter = 0;
    pink.Pink();
    EXPECT_NE (pink.pinkRows[1], 0.0f) << "a zero counter uses row 1";
}

TEST_F (VelmarQuorinLFO, VelmarGatesAndMono)
{
    VRig rig (3);
    hertz (rig, -1.0f); // 1 Hz
    rig.value (VLFOVelmar2::kMode, 6.0f);
    trigger (rig, 3);
    for (int b = 0; b < 3000; ++b)
    {
        rig.run();
        const float y = rig.voice (0).lastPosition;
        const float gate = rig.out (VLFOVelmar2::kGateOut, 0);
        // Saw-Up: Out = 2y - 1, OutUni = y; the gate is high in the first half of a cycle.
        ASSERT_NEAR (rig.out (VLFOVelmar2::kOut, 0), 2.0f * (y - 0.5f), 1e-6f);
        ASSERT_NEAR (rig.out (VLFOVelmar2::kOutUni, 0), y, 1e-6f);
        if (std::fabs (y - 0.5f) > 0.01f && y > 0.01f && y < 0.99f)
        {
            ASSERT_FLOAT_EQ (gate, y < 0.5f ? 1.0f : 0.0f) << b;
        }
    }

    // Mono: every voice's six outputs equal voice 0's, though voice 1 runs elsewhere.
    rig.value (VLFOVelmar2::kMono, 1.0f);
    rig.set (VLFOVelmar2::kFreq, 1, 2.0f);
    rig.set (VLFOVelmar2::kMode, 2, 8.0f);
    rig.run (7);
    for (int o = 0; o < VLFOVelmar2::kOutputCount; ++o)
        for (int v = 1; v < 3; ++v)
            EXPECT_FLOAT_EQ (rig.out (o, v), rig.out (o, 0)) << o;
    EXPECT_NE (rig.voice (1).phase, rig.voice (0).phase);
}

TEST_F (VelmarQuorinLFO, GateFallsBackToTheKeyGateWhenUnconnected)
{
    VRig rig (1, 32, 512, false); // "Gate" reads the zero row, no key gate source
    hertz (rig, -6.0f);
    rig.value (VLFOVelmar2::kPhase, 0.5f);
    rig.run();
    float keyGate = 0.0f;
    rig.voice (0).gateSource = &keyGate;
    rig.run();
    keyGate = 1.0f;
    rig.run();
    EXPECT_DOUBLE_EQ (rig.voice (0).phase, 0.25);
    EXPECT_FLOAT_EQ (rig.out (VLFOVelmar2::kGateOut, 0), 0.0f);
}

TEST_F (VelmarQuorinLFO, SameOutputsUnderEngineRounding)
{
    std::vector<float> reference;
    for (int pass = 0; pass < 2; ++pass)
    {
        const int round = std::fegetround();
        const unsigned csr = _mm_getcsr();
        if (pass == 1)
        {
            std::fesetround (FE_DOWNWARD);
            _mm_setcsr (csr | 0x8040u);
        }
        QRig rig (2);
        rig.value (VLFOVelmar2::kFreq, 0.3333333f);
        rig.value (VLFOVelmar2::kMode, 16.0f);
        rig.value (VLFOVelmar2::kSubMode, 19.0f);
        rig.value (VLFOVelmar2::kSwing, 0.4f);
        rig.value (VLFOVelmar2::kAsym, -0.3f);
        rig.value (VLFOVelmar2::kSubRation, 17.4f);
        trigger (rig, 2);
        std::vector<float> got;
        for (int b = 0; b < 200; ++b)
        {
            rig.run();
            for (int o = 0; o < VLFOQuorin2::kOutputCount; ++o)
                got.push_back (rig.out (o, 1));
        }
        _mm_setcsr (csr);
        std::fesetround (round);
        if (pass == 0)
            reference = got;
        else
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_NEAR (got[i], reference[i], 1e-4f) << i;
    }
}

//==============================================================================
TEST_F (VelmarQuorinLFO, QuorinTapsFollowTheirOffsets)
{
    QRig rig (1);
    hertz (rig, -6.0f);
    rig.value (VLFOQuorin2::kPhase, 0.1f);
    trigger (rig);
    rig.run (3);
    const auto& voice = rig.voice (0);
    const double main = voice.taps[0].phase;
    const double sub = voice.taps[6].phase;
    for (int t = 1; t <= 5; ++t)
        EXPECT_DOUBLE_EQ (voice.taps[t].phase, LFO::Wrap (main + VLFOQuorin2::kTapOffsets[t])) << t;
    EXPECT_DOUBLE_EQ (voice.taps[7].phase, LFO::Wrap (sub + 0.125));

    // Sine, no asymmetry: "90_Out" lags "Out" a quarter cycle (about -cos where "Out" is about sin),
    // "Sub_90_Out" leads "Sub_Out" by one.
    const float y0 = voice.taps[0].lastPosition;
    EXPECT_NEAR (rig.out (VLFOQuorin2::kOut, 0), std::sin (2 * kPi * y0), 0.03f);
    EXPECT_NEAR (rig.out (VLFOQuorin2::k90Out, 0), -std::cos (2 * kPi * y0), 0.03f);
    const float ys = voice.taps[6].lastPosition;
    EXPECT_NEAR (rig.out (VLFOQuorin2::kSub90Out, 0), std::cos (2 * kPi * ys), 0.03f);
    EXPECT_NEAR (rig.out (VLFOQuorin2::kSubOutUni, 0), 0.5f * rig.out (VLFOQuorin2::kSubOut, 0) + 0.5f, 1e-6f);

    // Saw-Up: "180_Out" is the saw half a cycle later.
    rig.value (VLFOQuorin2::kMode, 6.0f);
    rig.run();
    const float y3 = rig.voice (0).taps[3].lastPosition;
    EXPECT_NEAR (y3, std::fmod (rig.voice (0).taps[0].lastPosition + 0.5f, 1.0f), 3e-3f);
    EXPECT_FLOAT_EQ (rig.out (VLFOQuorin2::k180Out, 0), 2.0f * (y3 - 0.5f));

    // White: every tap draws its own value every block.
    rig.value (VLFOQuorin2::kMode, 18.0f);
    const std::uint32_t before = rig.voice (0).generators.randState;
    rig.run();
    EXPECT_NE (rig.out (VLFOQuorin2::kOut, 0), rig.out (VLFOQuorin2::k90Out, 0));
    std::uint32_t s = before;
    for (int i = 0; i < 6; ++i)
        s = SourceMath::NoiseNext (s);
    EXPECT_EQ (rig.voice (0).generators.randState, s) << "six main taps drew, the sub taps ran a sine";
}

TEST_F (VelmarQuorinLFO, QuorinPulsesMonoAndRates)
{
    QRig rig (2);
    hertz (rig, 1.0f); // 4 Hz: a new cycle every 375 blocks
    trigger (rig, 2);
    // Pulse: 1 on most blocks, 0 on the first block of each new cycle.
    int pulses = 0;
    float lastHalf = rig.voice (0).lastFirstHalf;
    bool previousPulse = false;
    for (int b = 0; b < 3100; ++b)
    {
        rig.run();
        const float gate = rig.out (VLFOQuorin2::kGateOut, 0);
        const float half = rig.voice (0).lastFirstHalf;
        const bool pulse = gate == 0.0f;
        ASSERT_EQ (pulse, half != lastHalf && ! previousPulse) << b;
        pulses += pulse ? 1 : 0;
        previousPulse = pulse;
        lastHalf = half;
    }
    EXPECT_GT (pulses, 3);

    // A restart block whose previous gate was 1 outputs 0.
    rig.set (VLFOQuorin2::kGate, 0, 0.0f);
    rig.run();
    ASSERT_FLOAT_EQ (rig.voice (0).lastGateOut, 1.0f);
    rig.set (VLFOQuorin2::kGate, 0, 1.0f);
    rig.run();
    EXPECT_FLOAT_EQ (rig.out (VLFOQuorin2::kGateOut, 0), 0.0f);

    // Mono: all twelve outputs equal voice 0's, and the follower draws nothing.
    rig.value (VLFOQuorin2::kMono, 1.0f);
    rig.value (VLFOQuorin2::kMode, 13.0f);
    rig.set (VLFOQuorin2::kFreq, 1, 3.0f);
    const std::uint32_t followerState = rig.voice (1).generators.randState;
    rig.run (40);
    for (int o = 0; o < VLFOQuorin2::kOutputCount; ++o)
        EXPECT_FLOAT_EQ (rig.out (o, 1), rig.out (o, 0)) << o;
    EXPECT_EQ (rig.voice (1).generators.randState, followerState);

    // Sub ratio 32 and fast rates against the nominal block length.
    QRig fast (1, 32, 512);
    hertz (fast, -6.0f);
    fast.value (VLFOQuorin2::kSubRation, 25.0f);
    trigger (fast);
    fast.run();
    EXPECT_NEAR (fast.voice (0).taps[6].phase, 32.0 * fast.voice (0).increment, 1e-12);
    fast.info.SetBlockLength (64, true);
    fast.info.SetBlockLength (32, false);
    hertz (fast, 4.0f); // 32 Hz with K = 48000 / 64 = 750: 750 / 23
    fast.run();
    EXPECT_NEAR (fast.voice (0).increment * 2.0 / (32.0 / 48000.0), 750.0 / 23.0, 1e-3);
}
