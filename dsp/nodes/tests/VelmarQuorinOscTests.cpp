// The Velmar and Quorin oscillators: ports and registration, the voices'
// start phases and seeds, the per-block preparation (triggers, phase
// resets, unison gains and detunes, tone bands, wave-shape state, gate
// restarts), and silence where no sample stage may run.

#include "dsp/nodes/VOscQuorin2.h"
#include "dsp/nodes/VOscVelmar2.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/VelmarQuorinTestSupport.h"
#include "foundation/VCPUInfo.h"

#include <cmath>
#include <cstring>

using namespace VDSP;
namespace SM = VDSP::SourceMath;
using kavi::test::velmarquorin::Rig;

namespace
{
class VelmarQuorinOsc : public kavi::test::DSPLibraryFixture
{
protected:
    void TearDown() override
    {
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        DSPLibraryFixture::TearDown();
    }
};

using VRig = Rig<VOscVelmar2>;
using QRig = Rig<VOscQuorin2>;
using V = VOscVelmar2;
using Q = VOscQuorin2;

float frac (float x) { return x - std::floor (x); }

/** Start phase of unison copy k drawn from generator state s (Reset's law). */
float startPhase (std::uint32_t s, int k)
{
    const float r1 = SM::NoiseValue (s);
    const float r2 = SM::NoiseValue (SM::NoiseNext (s));
    return frac (frac (0.2f * static_cast<float> (k) + r2) + r1);
}

void fill (float* p, int count, float value)
{
    for (int i = 0; i < count; ++i)
        p[i] = value;
}
} // namespace

//==============================================================================
TEST_F (VelmarQuorinOsc, ClassesAreRegisteredAndPortsListed)
{
    for (const char* name : { "VOscVelmar2", "VOscVelmar2::ConvertMode", "VOscQuorin2" })
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (name);
        ASSERT_NE (cls, nullptr) << name;
        VFoundation::VObject* object = cls->NewInstance();
        ASSERT_NE (object, nullptr) << name;
        object->Release();
    }

    VRig v (1);
    const char* ins[] = { "Pitch",      "SyncPitch", "Pwm",      "SPwm",       "Saw",        "Sqr",       "SSin",
                          "SSinMode",   "STri",      "STriMode", "SSaw",       "SSawMode",   "SSqr",      "SSqrMode",
                          "Noise",      "Spread",    "Unison",   "Amp",        "OscPower",   "SubPower",  "NoisePower",
                          "PhaseReset", "SubLink",   "OscTone",  "SubFM",      "SubTone",    "NoiseTone", "Gate",
                          "FineTuneMode", "FineTune" };
    ASSERT_EQ (v.node->ControlInCount(), 30);
    ASSERT_EQ (v.node->AudioInCount(), 0);
    ASSERT_EQ (v.node->AudioOutCount(), 1);
    ASSERT_EQ (v.node->ControlOutCount(), 0);
    EXPECT_STREQ (v.node->AudioOut (0)->GetName(), "Out");
    for (int i = 0; i < 30; ++i)
        EXPECT_STREQ (v.node->ControlIn (i)->GetName(), ins[i]);
    EXPECT_EQ (v.node->ControlInIndex ("Unison"), V::kUnison);
    EXPECT_EQ (v.node->ControlInIndex ("Nope"), -1);
    EXPECT_EQ (v.node->ControlOutNamed ("Out"), nullptr);
    EXPECT_STREQ (v.node->GetDescriptorString(), "Morvantix/Osc/A-OscVelmar2");
    SPortControlIn* spread = v.node->ControlInNamed ("Spread");
    EXPECT_NEAR (spread->GetMax(), 1.0f, 1e-6f); // cube root of 12 st / 12
    EXPECT_NEAR (v.node->ControlInNamed ("SyncPitch")->GetMax(), 4.0f, 1e-6f);
    EXPECT_NEAR (v.node->ControlInNamed ("Pitch")->GetMin(), -3.0f, 1e-6f);
    SPortControlIn* mode = v.node->ControlInNamed ("SSqrMode");
    EXPECT_EQ (mode->EnumCount(), 4);
    EXPECT_FLOAT_EQ (mode->GetValue(), 1.0f);
    char text[32];
    mode->ConvertToText (3.0f, text, sizeof (text));
    EXPECT_STREQ (text, "-3 Oct");
    EXPECT_EQ (v.node->ControlInNamed ("FineTune")->GetModePtr(), v.node->ControlInNamed ("FineTuneMode"));
    EXPECT_FLOAT_EQ (v.node->ControlInNamed ("PhaseReset")->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ (v.node->ControlInNamed ("SubLink")->GetValue(), 0.0f);

    // A copy has the same values but its own fine-tune converter.
    v.value (V::kSaw, 0.75f);
    auto* copy = static_cast<V*> (v.node->Copy());
    EXPECT_FLOAT_EQ (copy->ControlInNamed ("Saw")->GetValue(), 0.75f);
    EXPECT_NE (copy->ControlInNamed ("FineTune")->GetConvert(), v.node->ControlInNamed ("FineTune")->GetConvert());
    EXPECT_EQ (copy->ScratchCount(), v.node->ScratchCount());
    copy->Release();

    QRig q (1);
    ASSERT_EQ (q.node->ControlInCount(), 45);
    ASSERT_EQ (q.node->AudioInCount(), 1);
    ASSERT_EQ (q.node->AudioOutCount(), 3);
    ASSERT_EQ (q.node->ControlOutCount(), 9);
    EXPECT_STREQ (q.node->AudioIn (0)->GetName(), "ExtNoiseIn");
    EXPECT_STREQ (q.node->AudioOut (2)->GetName(), "OutFm");
    EXPECT_STREQ (q.node->ControlOut (8)->GetName(), "Beat13");
    EXPECT_STREQ (q.node->GetDescriptorString(), "Morvantix/Osc/A-Quorin2");
    EXPECT_TRUE (q.node->HasDisplayVisualisation());
    const struct
    {
        const char* name;
        int index;
        float value;
    } qports[] = { { "1Power", 0, 1.0f },  { "1Level", 11, 1.0f }, { "1Mix", 12, 0.5f },  { "2Power", 14, 1.0f },
                   { "2SyD", 20, 0.0f },   { "2Level", 25, 0.0f }, { "3WmD", 35, 0.0f },  { "3Ring1", 38, 0.0f },
                   { "3Level", 39, 0.0f }, { "3Sin", 41, 0.0f },   { "Vscale3", 44, 0.0f }, { "1Wave", 5, 0.5f },
                   { "2Pink", 23, 1.0f },  { "1Reset", 4, 0.0f } };
    for (const auto& p : qports)
    {
        EXPECT_EQ (q.node->ControlInIndex (p.name), p.index) << p.name;
        EXPECT_FLOAT_EQ (q.node->ControlIn (p.index)->GetValue(), p.value) << p.name;
    }
    EXPECT_FLOAT_EQ (q.node->ControlInNamed ("3Freq")->GetMax(), 20000.0f);
}

//==============================================================================
TEST_F (VelmarQuorinOsc, VelmarStartPhasesAfterReset)
{
    VRig rig (3);
    // The rig's initialisation reset the voices once: all start from the fixed seed.
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < V::kUnisonCopies; ++k)
        {
            const auto& m = rig.voice (v).mainCopies[k];
            ASSERT_FLOAT_EQ (m.phase, startPhase (SM::kNoiseSeed, k)) << v << " " << k;
            EXPECT_FLOAT_EQ (m.phase2, m.phase);
            EXPECT_FLOAT_EQ (m.width, 0.5f);
            EXPECT_FLOAT_EQ (m.gain, k == 0 ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ (rig.voice (v).subCopies[k].phases[3], m.phase);
        }
    const float first = rig.voice (0).mainCopies[1].phase;
    rig.node->Reset();
    // Voice 0 carries its generator on; voices 1 and up restart it.
    const std::uint32_t next = SM::NoiseNext (SM::NoiseNext (SM::kNoiseSeed));
    EXPECT_FLOAT_EQ (rig.voice (0).mainCopies[1].phase, startPhase (next, 1));
    EXPECT_NE (rig.voice (0).mainCopies[1].phase, first);
    EXPECT_FLOAT_EQ (rig.voice (2).mainCopies[1].phase, first);
    EXPECT_FLOAT_EQ (rig.voice (1).cachedUnison, -1.0f);
    EXPECT_EQ (rig.voice (1).workerFlags[3], 1);
    EXPECT_EQ (rig.voice (1).oscTone.band.type, -1);
    EXPECT_FLOAT_EQ (rig.voice (1).oscTone.band.comp, 1.0f);
}

TEST_F (VelmarQuorinOsc, VelmarUnisonGainsAndDetunes)
{
    VRig rig (1);
    auto& voice = rig.voice (0);
    const float g1 = SM::FastRsqrt (1.0f);
    const float g25 = SM::FastRsqrt (2.5f);
    const float g5 = SM::FastRsqrt (5.0f);
    struct Case
    {
        float unison;
        bool link;
        float main[5];
        float sub[5];
    };
    const Case cases[] = {
        { 1.0f, false, { g1, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0 } },
        { 0.2f, false, { g1, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0 } },
        { 2.5f, false, { g25, g25, 0.5f * g25, 0, 0 }, { 1, 0, 0, 0, 0 } },
        { 2.5f, true, { g25, g25, 0.5f * g25, 0, 0 }, { g25, g25, 0.5f * g25, 0, 0 } },
        { 9.0f, true, { g5, g5, g5, g5, g5 }, { g5, g5, g5, g5, g5 } },
        { 2.0f, false, { SM::FastRsqrt (2.0f), SM::FastRsqrt (2.0f), 0, 0, 0 }, { 1, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        voice.SetUnison (c.unison, c.link);
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_FLOAT_EQ (voice.mainCopies[k].gain, c.main[k]) << c.unison << " " << k;
            EXPECT_FLOAT_EQ (voice.subCopies[k].gain, c.sub[k]) << c.unison << " " << k;
        }
    }
    EXPECT_NEAR (g1, 1.0f, 0.003f);

    // Moves of 0.0001 or less with the same link are ignored.
    voice.SetUnison (3.0f, false);
    voice.mainCopies[0].gain = 42.0f;
    voice.SetUnison (3.00005f, false);
    EXPECT_FLOAT_EQ (voice.mainCopies[0].gain, 42.0f);
    voice.SetUnison (3.00005f, true);
    EXPECT_NE (voice.mainCopies[0].gain, 42.0f);

    // "Spread" 12 st is one octave: r = 1.
    voice.SetSpread (1.0f, false);
    const float detunes[5] = { 1.0f, 2.0f, 0.5f, 1.5f, 0.6666667f };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_FLOAT_EQ (voice.mainCopies[k].detune, detunes[k]) << k;
        EXPECT_FLOAT_EQ (voice.subCopies[k].detune, 1.0f) << k;
    }
    voice.SetSpread (0.5f, true);
    const float r = SM::Exp2Cubic (0.5f) - 1.0f;
    EXPECT_FLOAT_EQ (voice.subCopies[1].detune, 1.0f + r);
    EXPECT_FLOAT_EQ (voice.mainCopies[4].detune, 1.0f - 0.3333333f * r);
    EXPECT_FLOAT_EQ (voice.cachedSpread, 0.5f);

    // Through the block: the port value is cubed back into octaves, negatives act as 0.
    rig.set (V::kSpread, 0, 1.0f);
    rig.set (V::kUnison, 0, 5.0f);
    rig.run();
    EXPECT_FLOAT_EQ (voice.mainCopies[1].detune, 2.0f);
    EXPECT_FLOAT_EQ (rig.node->maxUnison, 5.0f);
    rig.set (V::kSpread, 0, -0.5f);
    rig.set (V::kSyncPitch, 0, 2.0f);
    rig.run();
    EXPECT_FLOAT_EQ (voice.mainCopies[1].detune, 1.0f);
    EXPECT_FLOAT_EQ (voice.cachedSpread, 0.0f);
    EXPECT_FLOAT_EQ (rig.node->maxSyncPitch, 2.0f);
}

TEST_F (VelmarQuorinOsc, VelmarTriggersAndPhaseReset)
{
    VRig rig (2);
    auto& voice = rig.voice (0);
    const float smoothing = rig.info.m_smoothing[0];
    rig.run();
    voice.mainCopies[2].phase = 0.7f;
    voice.subCopies[1].gain = 0.3f;

    // A gate that goes up by exactly 0.5 does not trigger.
    rig.set (V::kGate, 0, 0.5f);
    rig.run();
    EXPECT_FLOAT_EQ (voice.mainCopies[2].phase, 0.7f);
    EXPECT_FLOAT_EQ (voice.dcCoeff, 0.0f);

    // "PhaseReset" off: a trigger keeps the phases and re-applies unison and the DC stage.
    rig.set (V::kPhaseReset, 0, -1.0f);
    rig.set (V::kGate, 0, 0.0f);
    rig.run();
    rig.set (V::kGate, 0, 0.75f);
    rig.run();
    EXPECT_FLOAT_EQ (voice.mainCopies[2].phase, 0.7f);
    EXPECT_FLOAT_EQ (voice.dcCoeff, smoothing);
    EXPECT_FLOAT_EQ (voice.subCopies[1].gain, 0.0f) << "unison gains re-applied";

    // On: main phases 0, sub phases (0, 0, 0, 0.25, 0.25), the DC stage 12 times faster.
    rig.set (V::kPhaseReset, 0, 0.0f);
    rig.set (V::kGate, 0, 0.0f);
    rig.run();
    voice.workerState[2] = 7;
    rig.set (V::kGate, 0, 1.0f);
    rig.run();
    EXPECT_FLOAT_EQ (voice.dcCoeff, 12.0f * smoothing);
    EXPECT_EQ (voice.workerState[2], 0u);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_FLOAT_EQ (voice.mainCopies[k].phase, 0.0f);
        EXPECT_FLOAT_EQ (voice.mainCopies[k].phase2, 0.0f);
        const float expected[5] = { 0, 0, 0, 0.25f, 0.25f };
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ (voice.subCopies[k].phases[i], expected[i]);
        EXPECT_FLOAT_EQ (voice.subCopies[k].gainNow, k == 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ (voice.subCopies[k].workerWords[0], 100.0f);
    }
    // Voice 1 saw no gate.
    EXPECT_NE (rig.voice (1).mainCopies[0].phase, 0.0f);
}

TEST_F (VelmarQuorinOsc, VelmarSubModesAndToneBands)
{
    VRig rig (2);
    rig.run();
    EXPECT_EQ (rig.node->subModesEqual, 1) << "all four default to -1 Oct";
    rig.set (V::kSTriMode, 1, 1.0f); // only voice 0's values count
    rig.run();
    EXPECT_EQ (rig.node->subModesEqual, 1);
    rig.set (V::kSTriMode, 0, 1.0f);
    rig.run();
    EXPECT_EQ (rig.node->subModesEqual, 0);

    // Tone bands: a high shelf of Q 0.75 and 24 dB x tone at 4, 2 and 4 x the note frequency.
    rig.set (V::kOscTone, 0, 0.5f);
    rig.set (V::kSubTone, 0, -0.5f);
    rig.set (V::kNoiseTone, 0, 2.0f);
    rig.set (V::kPitch, 0, 0.5f);
    rig.run();
    const float note = SM::Exp2Cubic (0.5f) * 440.0f / 48000.0f;
    const auto& voice = rig.voice (0);
    struct Expect
    {
        const V::ToneBand& tone;
        float freq;
        float gain;
    };
    const Expect expects[] = { { voice.oscTone, 4.0f * note, 12.0f },
                               { voice.subTone, 2.0f * note, 0.0f },
                               { voice.noiseTone, 4.0f * note, 24.0f } };
    for (const Expect& e : expects)
    {
        EXPECT_EQ (e.tone.band.type, VFilterEQCommonSingle::kHighShelf);
        EXPECT_FLOAT_EQ (e.tone.band.freq, e.freq);
        EXPECT_FLOAT_EQ (e.tone.band.gain, e.gain);
        EXPECT_FLOAT_EQ (e.tone.band.q, 0.75f);
        EXPECT_FLOAT_EQ (e.tone.tonePitch, 0.5f);
    }
    // The flat band ("SubTone" below 0) has the coefficients of a fresh 0 dB shelf.
    VFilterEQCommonSingle flat {};
    flat.type = -1;
    flat.SetCoeffs (2, 2.0f * note, 0.75f, 0.0f);
    EXPECT_FLOAT_EQ (voice.subTone.band.b0, flat.b0);
    EXPECT_FLOAT_EQ (voice.subTone.band.a1, flat.a1);

    // Very high pitch: the shelf frequency is held at the filter's upper limit.
    rig.set (V::kPitch, 0, 6.0f);
    rig.run();
    EXPECT_FLOAT_EQ (voice.oscTone.band.freq, 1.0f);
    VFilterEQCommonSingle limit {};
    limit.type = -1;
    limit.SetCoeffs (2, 0.45f, 0.75f, 12.0f);
    EXPECT_FLOAT_EQ (voice.oscTone.band.b0, limit.b0);
    EXPECT_FLOAT_EQ (voice.oscTone.band.a2, limit.a2);
}

TEST_F (VelmarQuorinOsc, VelmarNoiseSeedsAndSilence)
{
    {
        VRig rig (4);
        EXPECT_NE (rig.voice (0).noiseSeed, rig.voice (1).noiseSeed) << "differs from voice to voice";
        rig.node->SetNoiseSeedBase (1000);
        rig.node->VoicePrepareStream (&rig.info, false);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ (rig.voice (v).noiseSeed, 1000u + static_cast<std::uint32_t> (v));
    }

    // "Out" never keeps last block's samples where the worker loop cannot run:
    // rows narrower than its 32 lanes, one silent voice, no usable level.
    for (int scenario = 0; scenario < 3; ++scenario)
    {
        VRig rig (8, 32);
        if (scenario == 1)
        {
            rig.info.m_voicesToProcess = 1;
            rig.info.m_voiceLevels[0] = 0.0f;
        }
        if (scenario == 2)
            VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
        float* out = rig.node->GetAudioOutPtr (0);
        fill (out, 32 * 8, 0.5f);
        rig.run();
        for (int i = 0; i < 32 * 8; ++i)
            ASSERT_EQ (out[i], 0.0f) << scenario << " " << i;
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    }

    // The work areas hold a 32-lane row for every sample and are cleared each block.
    VRig rig (4, 32, 256);
    EXPECT_GE (rig.node->ScratchCount(), 256 * 32);
    rig.node->MainScratch()[100] = 3.0f;
    rig.run();
    EXPECT_EQ (rig.node->MainScratch()[100], 0.0f);
}

//==============================================================================
TEST_F (VelmarQuorinOsc, QuorinInitNodeFillsTheSeedTable)
{
    QRig rig (8);
    rig.node->SetRandomSeedBase (12345);
    rig.node->VoicePrepareStream (&rig.info, false);
    std::uint32_t s = 12345;
    for (int t = 0; t < 8; ++t)
        for (int e = 0; e < 8; ++e)
        {
            s = SM::QuorinNoiseNext (s);
            ASSERT_EQ (rig.node->SeedTable (t, e), s) << t << " " << e;
        }
    EXPECT_EQ (rig.voice (0).randState, s) << "voice 0's generator ends 64 steps on";
    EXPECT_EQ (rig.voice (3).randState, 12348u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig.node->OscScratch (i)[Q::kOscScratchLength - 1], 0.0f);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (rig.node->OscScratch (0)) % 64, 0u);
    EXPECT_GE (rig.node->VoiceScratchCount(), 11 * 8);
    EXPECT_EQ (rig.node->BlockScratch (1)[Q::kBlockScratchLength - 1], 0.0f);

    // Without injection the voices' generators differ (they start from their records' addresses).
    QRig other (2);
    EXPECT_NE (other.voice (0).randState, other.voice (1).randState);
}

TEST_F (VelmarQuorinOsc, QuorinFirstBlockPhasesAndSeeds)
{
    QRig rig (8);
    rig.node->SetRandomSeedBase (777);
    rig.node->VoicePrepareStream (&rig.info, false);
    std::uint32_t states[8];
    for (int v = 0; v < 8; ++v)
        states[v] = rig.voice (v).randState;
    // Inputs that ask for other phases do not matter without a gate restart.
    rig.value (Q::Input (0, Q::kPhase), 0.9f);
    rig.value (Q::Input (1, Q::kWave), 1.0f);
    rig.run();
    for (int v = 0; v < 8; ++v)
    {
        const auto& voice = rig.voice (v);
        std::uint32_t s = states[v];
        for (int n = 0; n < 3; ++n)
        {
            s = SM::QuorinNoiseNext (s);
            const float phase = SM::Clamp (0.5f * SM::NoiseValue (s) + 0.5f, 0.0f, 1.0f);
            EXPECT_DOUBLE_EQ (voice.oscPhase[n], static_cast<double> (phase)) << v << " " << n;
            EXPECT_DOUBLE_EQ (voice.oscPhase2[n], voice.oscPhase[n]);
        }
        EXPECT_FALSE (voice.firstBlock);
        EXPECT_FLOAT_EQ (voice.lastPhaseIn[0], 0.9f);
        EXPECT_FLOAT_EQ (voice.slope[1], 0.0f);
        EXPECT_FLOAT_EQ (voice.shapeOffset[1], 1.0f);
        EXPECT_EQ (voice.seeds[0], rig.node->SeedTable (v % 8, (3 * v) % 8));
        EXPECT_EQ (voice.seeds[3], rig.node->SeedTable ((7 * v + 21) % 8, (v + 6) % 8));
    }
    // Voice 0: table 0 entry 0, table 3 entry 4, table 2 entry 7, table 5 entry 6.
    const auto& v0 = rig.voice (0);
    EXPECT_EQ (v0.seeds[0], rig.node->SeedTable (0, 0));
    EXPECT_EQ (v0.seeds[1], rig.node->SeedTable (3, 4));
    EXPECT_EQ (v0.seeds[2], rig.node->SeedTable (2, 7));
    EXPECT_EQ (v0.seeds[3], rig.node->SeedTable (5, 6));
    EXPECT_NE (rig.voice (1).seeds[0], v0.seeds[0]);

    // Reset: the next block draws new start phases, the seeds are kept.
    const double before = rig.voice (2).oscPhase[0];
    rig.node->Reset();
    EXPECT_TRUE (rig.voice (2).firstBlock);
    EXPECT_EQ (rig.voice (2).oscPhase[0], 0.0);
    rig.run();
    EXPECT_NE (rig.voice (2).oscPhase[0], before);
    EXPECT_EQ (rig.voice (0).seeds[1], rig.node->SeedTable (3, 4));
}

TEST_F (VelmarQuorinOsc, QuorinGateRestartsAndWaveShape)
{
    QRig rig (4);
    rig.run();
    const int gate = Q::Input (0, Q::kGate);
    const int reset = Q::Input (0, Q::kReset);
    const int phase = Q::Input (0, Q::kPhase);
    auto& voice = rig.voice (0);

    // Restart off: a rising gate leaves the phase alone.
    const double drawn = voice.oscPhase[0];
    rig.set (phase, 0, 0.3f);
    rig.set (gate, 0, 1.0f);
    rig.run();
    EXPECT_EQ (voice.oscPhase[0], drawn);

    // Restart on: each rising gate restarts at "1Phase", a held gate only once.
    rig.set (reset, 0, 1.0f);
    rig.set (gate, 0, 0.0f);
    rig.run();
    rig.set (gate, 0, 1.0f);
    rig.run();
    EXPECT_DOUBLE_EQ (voice.oscPhase[0], static_cast<double> (0.3f));
    EXPECT_FLOAT_EQ (voice.lastPhaseIn[0], 0.3f);
    voice.oscPhase[0] = 0.8;
    rig.run();
    EXPECT_EQ (voice.oscPhase[0], 0.8);
    EXPECT_NE (rig.voice (1).oscPhase[0], static_cast<double> (0.3f)) << "other voices had no gate";

    // The wave-shape state of a restart: slope m and offset c.
    struct Case
    {
        float wave;
        double phi;
        float m, c, knee, slope;
    };
    const Case cases[] = { { 0.5f, 0.25, 1.0f, 0.5f, 0.0f, 0.0f }, { 0.0f, 0.75, 2.0f, 0.5f, 1.0f, 0.0f },
                           { 1.0f, 0.5, 0.0f, 1.0f, 0.0f, 1.0f },  { 0.25f, 0.9, 1.5f, 0.5f * 1.5f - 1.0f + 1.0f / 1.5f, 1.0f, 0.0f },
                           { 0.75f, 0.4, 0.5f, 0.75f, 0.0f, 0.0f }, { -3.0f, 0.1, 2.0f, 0.5f, 0.0f, 0.0f } };
    for (const Case& c : cases)
    {
        voice.RestartOscillator (2, c.phi, c.wave);
        EXPECT_FLOAT_EQ (voice.slope[2], c.m) << c.wave;
        EXPECT_NEAR (voice.shapeOffset[2], c.c, 1e-6f) << c.wave;
        EXPECT_NEAR (voice.shapeOffsetSquared[2], c.c * c.c, 1e-6f) << c.wave;
        EXPECT_FLOAT_EQ (voice.pastKnee[2], c.knee) << c.wave;
        EXPECT_FLOAT_EQ (voice.pastSlope[2], c.slope) << c.wave;
        EXPECT_EQ (voice.oscPhase2[2], c.phi);
    }

    // A voice whose level is below 0.000001 is inactive.
    rig.info.m_voiceLevels[2] = 1e-7f;
    rig.run();
    EXPECT_EQ (rig.voice (2).active, 0.0f);
    EXPECT_EQ (rig.voice (1).active, 1.0f);
}

TEST_F (VelmarQuorinOsc, QuorinOutputsAreSilentWithoutTheSampleLoop)
{
    for (int scenario = 0; scenario < 3; ++scenario)
    {
        QRig rig (8, 32);
        if (scenario == 1)
        {
            rig.info.m_voicesToProcess = 1;
            rig.info.m_voiceLevels[0] = 0.0f;
        }
        if (scenario == 2)
            VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
        for (int o = 0; o < 3; ++o)
            fill (rig.node->GetAudioOutPtr (o), 32 * 8, 0.5f);
        fill (rig.node->ControlOutValues (0), 9 * 8, 0.5f);
        rig.run();
        for (int o = 0; o < 3; ++o)
            for (int i = 0; i < 32 * 8; ++i)
                ASSERT_EQ (rig.node->GetAudioOutPtr (o)[i], 0.0f) << scenario << " " << o << " " << i;
        for (int i = 0; i < 9 * 8; ++i)
            ASSERT_EQ (rig.node->ControlOutValues (0)[i], 0.0f) << scenario;
        if (scenario == 1)
        {
            EXPECT_TRUE (rig.voice (0).firstBlock) << "a silent single voice is not prepared";
        }
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    }
}

// Skipping n steps of the noise generator lands where n single steps do.
TEST (SourceMathNoise, SkippingLandsWhereSingleStepsDo)
{
    for (const std::uint64_t n : { 0ull, 1ull, 2ull, 3ull, 31ull, 32ull, 1000ull, 65537ull, 1234567ull })
    {
        std::uint32_t stepped = SM::kNoiseSeed;
        for (std::uint64_t k = 0; k < n; ++k)
            stepped = SM::NoiseNext (stepped);
        EXPECT_EQ (SM::NoiseSkip (SM::kNoiseSeed, n), stepped) << n << " steps";
    }
}
