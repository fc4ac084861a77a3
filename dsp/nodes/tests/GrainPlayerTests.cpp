// The multisample grain player: zone names and the zone table of the wave
// data folder, the grain scheduler's laws (period, fade, start, rate,
// alternation, inversion, the 16-grain limit, retriggers), a grain's
// envelope and cubic reading, reads that stay inside the wave, and the
// normalised level.

#include "dsp/nodes/VOscMultisample.h"
#include "dsp/nodes/tests/SamplePlayersTestSupport.h"

#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VApp.h"
#include "foundation/VFile.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace VDSP;
using namespace kavi::test;
using VFoundation::VClass;
using Grain = VOscMultisample::Voice::Grain;

namespace
{
std::vector<float> constant (int frames, float value) { return std::vector<float> (static_cast<size_t> (frames), value); }

/** The wave data folder of module "GrainTest" below a fresh applications folder. */
std::string makeWaveDataFolder (const std::string& name)
{
    const std::string apps = scratchFolder (name);
    ::setenv ("KAVI_APPLICATIONS_DIR", apps.c_str(), 1);
    VFoundation::VApp::SetModuleAndManufacturer ("GrainTest", "Morvantix");
    const std::string folder = apps + "/Morvantix/GrainTest/WaveData";
    VFoundation::VFileManager::CreateFullDirectoryAtPathWithAttributes (folder.c_str(), 0755);
    return folder;
}

/** A grain player made by class name with a MIDI-input root whose voices
    hold a note and velocity. */
struct GrainRig
{
    explicit GrainRig (int block = 64, int voices = 1)
    {
        setUpSongInfo (info, voices, block, 48000.0f, 2048);
        root.adopt (new VMidiInRoot());
        root->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        VClass* cls = VClass::ClassForClassName ("VOscMultisample");
        EXPECT_NE (cls, nullptr);
        if (cls == nullptr)
            return;
        node.adopt (static_cast<VOscMultisample*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        node->SetMidiInRoot (root.get());
        offsets.assign (static_cast<size_t> (node->ControlInCount()), std::vector<float> (static_cast<size_t> (voices), 0.0f));
        for (int i = 0; i < node->ControlInCount(); ++i)
        {
            node->ControlIn (i)->SetValue (0.0f);
            node->SetControlInConnection (i, offsets[static_cast<size_t> (i)].data());
        }
        setNote (0, 60, 100);
        set (VOscMultisample::kGrainPWMInput, 0.5f); // no alternation
        set (VOscMultisample::kGrainLengthInput, 0.5f);
    }

    void setNote (int voice, int key, int velocity)
    {
        root->GetVoice (voice)->m_key = key;
        root->GetVoice (voice)->m_velocity = velocity;
    }
    void set (int input, float value, int voice = 0) { offsets[static_cast<size_t> (input)][static_cast<size_t> (voice)] = value; }
    void run()
    {
        EngineFloatMode rounding;
        node->ProcessBuffer (&info);
    }
    float out (int channel, int frame, int voice = 0) const
    {
        const float* buffer = channel == 0 ? node->m_out1.m_buffer : node->m_out2.m_buffer;
        return buffer[frame * node->AllocatedVoiceCount() + voice];
    }
    VOscMultisample::Voice& voice (int v = 0) { return node->Voices()[v]; }
    int started() const { return static_cast<int> (node->Voices()[0].grainCount); }

    SongInfo info;
    VFoundation::VObjectRef<VMidiInRoot> root;
    VFoundation::VObjectRef<VOscMultisample> node;
    std::vector<std::vector<float>> offsets;
};

class GrainPlayer : public DSPLibraryFixture
{
};
} // namespace

//==============================================================================
TEST_F (GrainPlayer, ZoneNames)
{
    struct Case
    {
        const char* name;
        bool zone;
        int noteLow, noteHigh, velocityLow, velocityHigh;
    };
    const Case cases[] = {
        { "piano_nl36_nh48_vl0_vh127.wav", true, 36, 48, 0, 127 },
        { "vh90vl10nh72nl60.wav", true, 60, 72, 10, 90 },
        { "nl-3_nhx_vl5_vh6.wav", true, -3, 0, 5, 6 },
        { "piano_nl36_nh48_vl0.wav", false, 0, 0, 0, 0 },
        { "plain.wav", false, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        VOscMultisample::WaveData zone;
        ASSERT_EQ (VOscMultisample::ParseZoneName (c.name, zone), c.zone) << c.name;
        if (! c.zone)
            continue;
        EXPECT_EQ (zone.noteLow, c.noteLow) << c.name;
        EXPECT_EQ (zone.noteHigh, c.noteHigh) << c.name;
        EXPECT_EQ (zone.velocityLow, c.velocityLow) << c.name;
        EXPECT_EQ (zone.velocityHigh, c.velocityHigh) << c.name;
        EXPECT_FLOAT_EQ (zone.rootFrequency, 261.6f);
    }
}

TEST_F (GrainPlayer, ZoneTableFromTheWaveDataFolder)
{
    const std::string folder = makeWaveDataFolder ("grain_zones");
    writeFloatWave (folder + "/a_nl36_nh48_vl0_vh127.wav", 1, 48000, constant (64, 0.25f));
    writeFloatWave (folder + "/b_nl40_nh60_vl0_vh127.wav", 1, 48000, constant (64, 0.5f));
    writeFloatWave (folder + "/c_nl36_nh48_vl0.wav", 1, 48000, constant (64, 0.75f));
    writeText (folder + "/d_nl0_nh127_vl0_vh127.wav", "not a wave");

    GrainRig rig;
    ASSERT_TRUE (rig.node);
    EXPECT_STREQ (rig.node->GetDescriptorString(), "Morvantix/Osc/A-OscMultisample");
    ASSERT_EQ (rig.node->Zones().size(), 2u);
    ASSERT_NE (rig.node->FindZone (44, 64), nullptr);
    EXPECT_EQ (rig.node->FindZone (44, 64)->noteLow, 36); // the first listed of two overlapping zones
    EXPECT_EQ (rig.node->FindZone (50, 1)->noteLow, 40);
    EXPECT_EQ (rig.node->FindZone (61, 1), nullptr);
    EXPECT_EQ (rig.node->FindZone (44, 128), nullptr);

    // A note outside every zone is silent until its next trigger.
    rig.setNote (0, 100, 100);
    rig.set (VOscMultisample::kGateInput, 1.0f);
    rig.run();
    for (int s = 0; s < 64; ++s)
        ASSERT_EQ (rig.out (0, s), 0.0f);
    EXPECT_EQ (rig.voice().zone, nullptr);

    // A copy carries the same table; the state's name round-trips.
    VFoundation::VObjectRef<VOscMultisample> copy;
    copy.adopt (static_cast<VOscMultisample*> (rig.node->Copy()));
    EXPECT_EQ (copy->Zones().size(), 2u);
    DSPStringState in;
    in.AddParam ("WaveData", "Strings");
    auto state = rig.node->GetStateFromStrings (&in);
    DSPStringState out;
    ASSERT_TRUE (rig.node->GetStringsFromState (state.get(), out));
    EXPECT_STREQ (out.FindParam ("WaveData"), "Strings");
    EXPECT_TRUE (VClass::ClassForClassName ("VOscMultisample::StateData") != nullptr);
}

TEST_F (GrainPlayer, MissingFolderOrUnnamedModuleGivesNoZones)
{
    ::setenv ("KAVI_APPLICATIONS_DIR", "/nonexistent/applications", 1);
    VFoundation::VApp::SetModuleAndManufacturer ("GrainTest", "Morvantix");
    GrainRig rig;
    EXPECT_TRUE (rig.node->Zones().empty());
    rig.set (VOscMultisample::kGateInput, 1.0f);
    rig.run();
    for (int s = 0; s < 64; ++s)
        ASSERT_EQ (rig.out (0, s), 0.0f);

    VFoundation::VApp::SetModuleAndManufacturer ("", "");
    ScopedPlayerLog log;
    EXPECT_TRUE (VOscMultisample::ZoneFolder().IsEmpty());
    EXPECT_TRUE (log->contains ("not named"));
}

//==============================================================================
TEST_F (GrainPlayer, SchedulerLaws)
{
    const std::string folder = makeWaveDataFolder ("grain_laws");
    writeFloatWave (folder + "/z_nl0_nh127_vl0_vh127.wav", 1, 48000, constant (20000, 0.5f));
    const float R = 440.0f / 261.6f;

    struct Case
    {
        float length, fade, start, pwm;
        float period, grainFade, grainStart, grainRate, firstWait;
    };
    const Case cases[] = {
        // GrainLength 0.5: 1000 frames; GrainFade 1: fade 4000 and length 9000; GrainStart 1: L - length.
        { 0.5f, 1.0f, 1.0f, 0.5f, 1000.0f, 4000.0f, 20000.0f - 9000.0f, R, 1000.0f },
        { 0.5f, 0.0f, 0.25f, 0.5f, 1000.0f, 1.0f, 5000.0f, R, 1000.0f },
        { 0.0f, 0.5f, 0.0f, 0.5f, 5.0f, 10.0f, 0.0f, R, 5.0f }, // period at least 5
        { 1.0f, 0.0f, 0.0f, 1.0f, 2000.0f, 1.0f, 0.0f, 2.0f * R, 4000.0f }, // pwm 1: rate 2R, even waits doubled
    };
    for (const auto& c : cases)
    {
        GrainRig rig (1);
        rig.set (VOscMultisample::kGrainLengthInput, c.length);
        rig.set (VOscMultisample::kGrainFadeInput, c.fade);
        rig.set (VOscMultisample::kGrainStartInput, c.start);
        rig.set (VOscMultisample::kGrainPWMInput, c.pwm);
        rig.set (VOscMultisample::kGateInput, 1.0f);
        rig.run();
        const Grain& g = rig.voice().grains[0];
        EXPECT_NEAR (g.fade, c.grainFade, 1e-3f) << c.length << "/" << c.fade;
        EXPECT_NEAR (g.length, c.period + 2.0f * c.grainFade, 1e-3f);
        EXPECT_NEAR (g.start, c.grainStart, 1e-2f);
        EXPECT_NEAR (g.rate, c.grainRate, 1e-5f);
        EXPECT_NEAR (g.step, 1.0f / c.grainFade, 1e-6f);
        EXPECT_FLOAT_EQ (g.gain, 1.0f);
        if (c.firstWait > R * 2.0f)
        {
            EXPECT_NEAR (rig.voice().nextGrain, c.firstWait - R, 1e-3f); // one frame after the first grain
        }
    }
}

TEST_F (GrainPlayer, AlternationInversionAndTheGrainLimit)
{
    const std::string folder = makeWaveDataFolder ("grain_alternate");
    writeFloatWave (folder + "/z_nl0_nh127_vl0_vh127.wav", 1, 48000, constant (20000, 0.5f));

    // pwm 1: the wait after grain 0 is doubled and the wait after grain 1 is
    // zero, so grains 1 and 2 start together (a frame apart).
    GrainRig pairs (1300);
    pairs.set (VOscMultisample::kGrainPWMInput, 1.0f);
    pairs.set (VOscMultisample::kGrainLengthInput, 0.5f);
    pairs.set (VOscMultisample::kGrainInvInput, 1.0f);
    pairs.set (VOscMultisample::kGateInput, 1.0f);
    pairs.run();
    EXPECT_EQ (pairs.started(), 1);
    pairs.run();
    EXPECT_EQ (pairs.started(), 3);
    // Grain 0 has ended; grains 1 and 2 took the first two slots, every other one inverted.
    EXPECT_FLOAT_EQ (pairs.voice().grains[0].gain, -1.0f);
    EXPECT_FLOAT_EQ (pairs.voice().grains[1].gain, 1.0f);
    EXPECT_EQ (pairs.voice().grains[2].state, -2);

    // pwm -1: rate 0, so grains never end; after 16 the due grains are skipped
    // while the schedule goes on.
    GrainRig full (64);
    full.set (VOscMultisample::kGrainPWMInput, 0.0f);
    full.set (VOscMultisample::kGrainLengthInput, 0.0f);
    full.set (VOscMultisample::kGateInput, 1.0f);
    for (int b = 0; b < 4; ++b)
        full.run();
    EXPECT_EQ (full.started(), 16);
    full.run();
    EXPECT_EQ (full.started(), 16);
    for (const auto& grain : full.voice().grains)
        EXPECT_NE (grain.state, -2);
    for (int s = 0; s < 64; ++s)
        ASSERT_TRUE (std::isfinite (full.out (0, s)));
}

TEST_F (GrainPlayer, GateBetweenZeroAndOneRetriggersEveryBlock)
{
    const std::string folder = makeWaveDataFolder ("grain_gate");
    writeFloatWave (folder + "/z_nl0_nh127_vl0_vh127.wav", 1, 48000, constant (20000, 0.5f));
    const float R = 440.0f / 261.6f;
    struct Case
    {
        float gate;
        bool retriggers;
    };
    for (const Case& c : { Case { 0.5f, true }, Case { 1.0f, false } })
    {
        GrainRig rig (32);
        rig.set (VOscMultisample::kGateInput, c.gate);
        rig.run();
        rig.run();
        // A retrigger frees every grain and starts grain 0 again at the block's first frame.
        const float expectedPhase = (c.retriggers ? 32.0f : 64.0f) * R;
        EXPECT_NEAR (rig.voice().grains[0].phase, expectedPhase, 1e-3f) << c.gate;
    }
}

//==============================================================================
TEST_F (GrainPlayer, GrainEnvelopeAndCubicReading)
{
    // On a straight line the cubic reproduces the line, so each frame adds
    // (start + phase) * envelope^3 * gain, the envelope climbing by step * rate.
    std::vector<float> line (64);
    for (int j = 0; j < 64; ++j)
        line[static_cast<size_t> (j)] = static_cast<float> (j);
    Grain g;
    g.state = 1;
    g.start = 10.0f;
    g.phase = 0.25f;
    g.length = 40.0f;
    g.fade = 8.0f;
    g.step = 1.0f / 8.0f;
    g.rate = 0.5f;
    g.envelope = 0.0f;
    g.gain = -1.0f;
    std::vector<float> out (4, 0.0f);
    g.Process (4, out.data(), line.data(), 0, 64);
    for (int k = 0; k < 4; ++k)
    {
        const float env = static_cast<float> (k + 1) * 0.125f * 0.5f;
        const float p = 10.25f + 0.5f * static_cast<float> (k);
        EXPECT_NEAR (out[static_cast<size_t> (k)], -p * env * env * env, 1e-5f) << k;
    }
    EXPECT_EQ (g.state, 1);

    // Hold, fade out, finish.
    g.phase = 31.0f;
    g.envelope = 1.0f;
    std::vector<float> tail (40, 0.0f);
    g.Process (40, tail.data(), line.data(), 0, 64);
    EXPECT_EQ (g.state, -2);
    EXPECT_NEAR (g.envelope, 0.0f, 1e-5f);
    EXPECT_EQ (tail.back(), 0.0f); // finished grains add nothing
}

TEST_F (GrainPlayer, ReadsStayInsideTheWave)
{
    // Values outside the readable range are NaN: a read there would show.
    std::vector<float> buffer (32, std::numeric_limits<float>::quiet_NaN());
    for (int j = 8; j < 16; ++j)
        buffer[static_cast<size_t> (j)] = 1.0f;
    const float* samples = buffer.data() + 8;
    Grain g;
    g.state = 1;
    g.start = -6.0f; // a grain longer than its wave starts before it
    g.phase = 0.0f;
    g.length = 30.0f;
    g.fade = 1.0f;
    g.step = 1.0f;
    g.rate = 1.0f;
    g.envelope = 1.0f;
    g.gain = 1.0f;
    std::vector<float> out (30, 0.0f);
    g.Process (30, out.data(), samples, 0, 8);
    for (float x : out)
        ASSERT_TRUE (std::isfinite (x));

    // Through the node: a wave of 6 frames and grains of thousands of frames.
    const std::string folder = makeWaveDataFolder ("grain_short");
    writeFloatWave (folder + "/z_nl0_nh127_vl0_vh127.wav", 1, 48000, constant (6, 1.0f));
    GrainRig rig (256);
    rig.set (VOscMultisample::kGrainFadeInput, 1.0f);
    rig.set (VOscMultisample::kGateInput, 1.0f);
    rig.run();
    for (int s = 0; s < 256; ++s)
        ASSERT_TRUE (std::isfinite (rig.out (0, s)));
}

TEST_F (GrainPlayer, OneFullGrainPassesAtUnityGain)
{
    const std::string folder = makeWaveDataFolder ("grain_unity");
    writeFloatWave (folder + "/z_nl0_nh127_vl0_vh127.wav", 1, 48000, constant (40000, 0.5f));
    GrainRig rig (1024);
    rig.set (VOscMultisample::kGrainLengthInput, 1.0f); // 2000 frames
    rig.set (VOscMultisample::kGrainFadeInput, 0.0f);   // fade 1 frame
    rig.set (VOscMultisample::kGrainStartInput, 0.1f);
    rig.set (VOscMultisample::kGateInput, 1.0f);
    rig.run();
    for (int s = 400; s < 1000; ++s)
    {
        ASSERT_NEAR (rig.out (0, s), 0.5f / 1.0001f, 1e-4f) << s;
        ASSERT_EQ (rig.out (1, s), rig.out (0, s));
    }
}
