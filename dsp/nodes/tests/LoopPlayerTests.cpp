// The loop player: registration and ports, loading of the resource folder's
// patterns and waves (with the patterns it refuses), the step clock with its
// resolutions and swing, bypass, wave choice, step and loop playback with the
// bar fit, the stopper, the freezer with its lazily made buffers, and the
// retirement of replaced objects only after the audio side let go.

#include "dsp/nodes/VLoopPlayer.h"
#include "dsp/nodes/tests/SamplePlayersTestSupport.h"

#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFile.h"

#include <cmath>
#include <string>
#include <vector>

using namespace VDSP;
using namespace kavi::test;
using VFoundation::VClass;
using VFoundation::VObjectRef;

namespace
{
constexpr float kUntouched = -77.0f;

/** A pattern of 64 tracks of 16 steps; track 0 has every step on, each
    step's Volume its index / 100. */
VObjectRef<StepPattern> makePattern (int resolution, unsigned int steps = 16)
{
    auto pattern = VFoundation::MakeRef<StepPattern>();
    for (unsigned int t = 0; t < static_cast<unsigned int> (StepPattern::kTrackCount); ++t)
    {
        auto track = VFoundation::MakeRef<Track> (steps);
        track->SetTrackLength (steps);
        pattern->SetTrack (t, track.get());
    }
    pattern->SetPatternSteps (steps);
    pattern->SetResolution (resolution);
    Track* first = pattern->GetTrackPtr (0);
    for (unsigned int i = 0; i < steps; ++i)
    {
        first->GetStep (static_cast<int> (i))->SetStepOn (true);
        first->GetStep (static_cast<int> (i))->SetGraphValue (Step::Volume, static_cast<float> (i) / 100.0f);
        first->GetStep (static_cast<int> (i))->SetGraphValue (Step::Send1, 0.5f);
    }
    return pattern;
}

void writePattern (const std::string& path, int resolution)
{
    auto pattern = makePattern (resolution);
    ASSERT_TRUE (pattern->WriteToXMLFile (path.c_str(), "StepPattern"));
}

std::vector<float> ramp (int frames)
{
    std::vector<float> s (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t> (i)] = 0.001f * static_cast<float> (i + 1);
    return s;
}

/** A new folder `name` holding a sixteenth-note pattern and, as wave 1, a
    mono ramp of `frames` frames at 48 kHz. */
std::string sixteenthsAndRamp (const std::string& name, int frames)
{
    const std::string folder = scratchFolder (name);
    writePattern (folder + "/000.vrellpattern", StepPattern::Sixteenth);
    writeFloatWave (folder + "/001.wav", 1, 48000, ramp (frames));
    return folder;
}

/** A loop player made by class name over a MIDI-input root whose resource
    path 1 is `folder`. */
struct LoopRig
{
    explicit LoopRig (const std::string& folder, int block = 64, int voices = 1)
    {
        setUpSongInfo (info, voices, block, 48000.0f, 512);
        root.adopt (new VMidiInRoot());
        root->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        root->SetResourcePath (1, folder.c_str());
        VClass* cls = VClass::ClassForClassName ("VLoopPlayer");
        EXPECT_NE (cls, nullptr);
        if (cls == nullptr)
            return;
        node.adopt (static_cast<VLoopPlayer*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        node->SetMidiInRoot (root.get());
        offsets.assign (13, std::vector<float> (static_cast<size_t> (voices), 0.0f));
        for (int i = 0; i < 13; ++i)
        {
            node->ControlIn (i)->SetValue (0.0f);
            node->SetControlInConnection (i, offsets[static_cast<size_t> (i)].data());
        }
        set (VLoopPlayer::kEnableInput, 1.0f);
        for (int o = 0; o < 5; ++o)
            node->ControlOutValues (o)[0] = kUntouched;
    }

    void load()
    {
        node->ResourcePathsChanged();
        node->Idle();
    }
    void set (int input, float value, int voice = 0) { offsets[static_cast<size_t> (input)][static_cast<size_t> (voice)] = value; }
    /** A beat of 5 ms (200 quarter notes a second), so a bar is 960 samples. */
    void shortBeats()
    {
        info.m_secondsPerQuarterNote = 0.005f;
        info.m_quarterNotesPerSecond = 200.0f;
    }
    /** Wave 1 with the gate up; in loop mode when `loopMode`. */
    void playWave1 (bool loopMode = false)
    {
        if (loopMode)
            set (VLoopPlayer::kPlaybackModeInput, 1.0f);
        set (VLoopPlayer::kWaveIndexInput, 1.0f);
        set (VLoopPlayer::kGateInput, 1.0f);
    }
    /** One block; with `clockStep` the clock input rises once. */
    void run (bool clockStep = false)
    {
        if (clockStep)
        {
            clock += 1e-4f;
            set (VLoopPlayer::kClockInput, clock);
        }
        EngineFloatMode rounding;
        node->ProcessBuffer (&info);
    }
    float out (int frame, int voice = 0) const { return node->m_out.m_buffer[frame * node->AllocatedVoiceCount() + voice]; }
    float control (int output, int voice = 0) { return node->ControlOutValues (output)[voice]; }
    VLoopPlayer::Voice& voice (int v = 0) { return node->Voices()[v]; }
    bool silent() const
    {
        for (int s = 0; s < info.m_blockLength; ++s)
            if (out (s) != 0.0f)
                return false;
        return true;
    }

    SongInfo info;
    VObjectRef<VMidiInRoot> root;
    VObjectRef<VLoopPlayer> node;
    std::vector<std::vector<float>> offsets;
    float clock = 0.0f;
};

class LoopPlayer : public DSPLibraryFixture
{
};
} // namespace

//==============================================================================
TEST_F (LoopPlayer, IsFoundByNameWithItsPorts)
{
    LoopRig rig (scratchFolder ("loop_ports"));
    ASSERT_TRUE (rig.node);
    EXPECT_STREQ (rig.node->GetDescriptorString(), "Morvantix/Seq/A-LoopPlayer");
    EXPECT_EQ (rig.node->AudioInCount(), 0);
    EXPECT_EQ (rig.node->AudioOutCount(), 1);
    const char* const ins[] = { "Gate",        "Clock",         "Enable",        "Swing",         "PatternSelect",
                                "Pitch",       "WaveIndex",     "PlaybackMode",  "StopperEnable", "StopperRate",
                                "FreezerEnable", "FreezerLength", "Sync" };
    ASSERT_EQ (rig.node->ControlInCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (rig.node->ControlInIndex (ins[i]), i) << ins[i];
    const char* const outs[] = { "GateOut", "VelOut", "StepOut", "SelectOut", "PitchOut" };
    ASSERT_EQ (rig.node->ControlOutCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (rig.node->ControlOutIndex (outs[i]), i) << outs[i];
    EXPECT_TRUE (rig.node->ControlInNamed ("Sync")->IsEnum());
    EXPECT_FLOAT_EQ (rig.node->ControlInNamed ("Pitch")->GetValueFromValue01 (1.0f), 3.0f);
}

TEST_F (LoopPlayer, LoadsPatternsAndWavesAndRefusesUnplayablePatterns)
{
    const std::string folder = scratchFolder ("loop_load");
    writePattern (folder + "/000_basic.vrellpattern", StepPattern::Sixteenth);
    writePattern (folder + "/001_coarse.vrellpattern", StepPattern::Two); // 0.125: H = 0
    writeFloatWave (folder + "/001_kick.wav", 1, 48000, ramp (100));
    const std::string multi = folder + "/002.multisample";
    VFoundation::VFileManager::CreateFullDirectoryAtPathWithAttributes (multi.c_str(), 0755);
    for (int k = 0; k < 70; ++k)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "/w%02d.wav", k);
        writeFloatWave (multi + name, 1, 48000, ramp (10 + k));
    }

    LoopRig rig (folder);
    EXPECT_EQ (rig.node->CurrentPattern (0), nullptr); // nothing loads before the paths are known
    ScopedPlayerLog log;
    rig.load();
    EXPECT_NE (rig.node->CurrentPattern (0), nullptr);
    EXPECT_EQ (rig.node->CurrentPattern (1), nullptr);
    EXPECT_TRUE (log->contains ("001_coarse.vrellpattern"));
    ASSERT_NE (rig.node->CurrentWave (1, 0), nullptr);
    EXPECT_EQ (rig.node->CurrentWave (1, 0)->GetLengthInSamples(), 100);
    EXPECT_EQ (rig.node->CurrentWave (1, 1), nullptr);
    for (int k = 0; k < 64; ++k)
    {
        ASSERT_NE (rig.node->CurrentWave (2, k), nullptr) << k;
        EXPECT_EQ (rig.node->CurrentWave (2, k)->GetLengthInSamples(), 10 + k);
    }
    EXPECT_EQ (rig.node->CurrentWave (3, 0), nullptr);
    for (int j = 0; j < VLoopPlayer::kSlotCount; ++j)
        EXPECT_FALSE (rig.node->IsWaveLoadPending (j));

    // Resolutions below 0.25, and tracks without steps, are refused.
    struct Case
    {
        int resolution;
        unsigned int steps;
        bool playable;
    };
    const Case cases[] = { { 0, 16, false }, { 3, 16, false }, { 4, 16, true }, { 13, 16, true }, { 8, 0, false } };
    for (const auto& c : cases)
        EXPECT_EQ (VLoopPlayer::IsPlayablePattern (*makePattern (c.resolution, c.steps), "test"), c.playable)
            << c.resolution << "/" << c.steps;
}

TEST_F (LoopPlayer, StepClockFollowsTheResolution)
{
    struct Case
    {
        int resolution;
        int ticksPerStep;
    };
    const Case cases[] = { { 8, 24 }, { 5, 96 }, { 4, 96 }, { 9, 16 }, { 11, 8 }, { 13, 4 } };
    for (const auto& c : cases)
    {
        const std::string folder = scratchFolder ("loop_res_" + std::to_string (c.resolution));
        writePattern (folder + "/000.vrellpattern", c.resolution);
        LoopRig rig (folder, 8);
        rig.load();
        ASSERT_NE (rig.node->CurrentPattern (0), nullptr);
        rig.set (VLoopPlayer::kGateInput, 1.0f);
        std::vector<int> fired;
        for (int k = 0; k < 3 * c.ticksPerStep + 1; ++k)
        {
            rig.info.SetSongPhase ((static_cast<double> (k) + 0.5) / 96.0);
            rig.node->ControlOutValues (VLoopPlayer::kSelectOut)[0] = kUntouched;
            rig.run (true);
            if (rig.control (VLoopPlayer::kSelectOut) != kUntouched)
                fired.push_back (k);
        }
        ASSERT_EQ (fired.size(), 4u) << c.resolution;
        for (size_t i = 1; i < fired.size(); ++i)
            EXPECT_EQ (fired[i] - fired[i - 1], c.ticksPerStep) << c.resolution;
        EXPECT_FLOAT_EQ (rig.control (VLoopPlayer::kVelOut), 0.03f); // the fourth step's Volume
        EXPECT_FLOAT_EQ (rig.control (VLoopPlayer::kStepOut), 0.5f);
        EXPECT_FLOAT_EQ (rig.control (VLoopPlayer::kSelectOut), 0.0f);
    }
}

TEST_F (LoopPlayer, SwingDelaysOddStepsAndShortensTheirGate)
{
    const std::string folder = scratchFolder ("loop_swing");
    writePattern (folder + "/000.vrellpattern", StepPattern::Sixteenth);
    LoopRig rig (folder, 8);
    rig.load();
    rig.set (VLoopPlayer::kGateInput, 1.0f);
    rig.set (VLoopPlayer::kSwingInput, 1.0f);
    std::vector<int> fired;
    std::vector<int> countdowns;
    for (int k = 0; k < 60; ++k)
    {
        rig.info.SetSongPhase ((static_cast<double> (k) + 0.5) / 96.0);
        const float before = rig.control (VLoopPlayer::kVelOut);
        rig.node->ControlOutValues (VLoopPlayer::kVelOut)[0] = kUntouched;
        rig.run (true);
        if (rig.control (VLoopPlayer::kVelOut) != kUntouched)
        {
            fired.push_back (k);
            countdowns.push_back (rig.voice().stepCountdown);
        }
        else
            rig.node->ControlOutValues (VLoopPlayer::kVelOut)[0] = before;
    }
    ASSERT_GE (fired.size(), 3u);
    EXPECT_EQ (fired[0], 0);
    EXPECT_EQ (fired[1], 24 + 12); // odd steps fire 12 ticks late
    EXPECT_EQ (fired[2], 48);
    // Three quarters of a step (4500 samples at 48 kHz and 120 bpm), halved for odd steps.
    EXPECT_EQ (countdowns[0], 4500);
    EXPECT_EQ (countdowns[1], 2250);
    EXPECT_EQ (countdowns[2], 4500);
}

TEST_F (LoopPlayer, BypassAndWaveChoice)
{
    const std::string folder = scratchFolder ("loop_bypass");
    writePattern (folder + "/000.vrellpattern", StepPattern::Sixteenth);
    writePattern (folder + "/031.vrellpattern", StepPattern::Eighth);
    writeFloatWave (folder + "/001.wav", 1, 48000, ramp (1000));
    LoopRig rig (folder, 8);
    rig.load();

    // Enable exactly 0: GateOut follows Gate, the other outputs stay, the audio is silent.
    rig.set (VLoopPlayer::kEnableInput, 0.0f);
    rig.set (VLoopPlayer::kGateInput, 0.7f);
    rig.set (VLoopPlayer::kWaveIndexInput, 1.0f);
    rig.run (true);
    EXPECT_FLOAT_EQ (rig.control (VLoopPlayer::kGateOut), 0.7f);
    for (int o = 1; o < 5; ++o)
        EXPECT_EQ (rig.control (o), kUntouched);
    EXPECT_TRUE (rig.silent());

    // Enable 0.01 plays: the step fires and the wave sounds.
    rig.set (VLoopPlayer::kEnableInput, 0.01f);
    rig.set (VLoopPlayer::kGateInput, 0.0f);
    rig.run();
    rig.set (VLoopPlayer::kGateInput, 1.0f);
    rig.run (true);
    EXPECT_FLOAT_EQ (rig.control (VLoopPlayer::kVelOut), 0.0f);
    EXPECT_NEAR (rig.out (0), 0.001f, 1e-6f);

    // WaveIndex 0 and 32 play nothing.
    for (float w : { 0.0f, 32.0f })
    {
        rig.set (VLoopPlayer::kWaveIndexInput, w);
        rig.run();
        EXPECT_TRUE (rig.silent()) << w;
    }
    // A plain file sits in entry 0 only: a step of another track finds an empty
    // entry, plays nothing and marks the slot for loading again.
    rig.set (VLoopPlayer::kWaveIndexInput, 1.0f);
    rig.voice().currentTrack = 5;
    rig.voice().currentWaveSlot = 0;
    rig.run();
    EXPECT_TRUE (rig.silent());
    EXPECT_TRUE (rig.node->IsWaveLoadPending (1));

    // PatternSelect 32 and 33 select slot 31 (eighths: a step every 48 ticks).
    LoopRig select (folder, 8);
    select.load();
    select.set (VLoopPlayer::kPatternSelectInput, 33.0f);
    select.set (VLoopPlayer::kGateInput, 1.0f);
    int fires = 0;
    for (int k = 0; k < 49; ++k)
    {
        select.info.SetSongPhase ((static_cast<double> (k) + 0.5) / 96.0);
        select.node->ControlOutValues (VLoopPlayer::kSelectOut)[0] = kUntouched;
        select.run (true);
        fires += select.control (VLoopPlayer::kSelectOut) != kUntouched ? 1 : 0;
    }
    EXPECT_EQ (fires, 2);
}

TEST_F (LoopPlayer, StepModePlaysTheWaveOnceWithPitch)
{
    LoopRig rig (sixteenthsAndRamp ("loop_stepwave", 100), 64);
    rig.load();
    rig.set (VLoopPlayer::kWaveIndexInput, 1.0f);
    rig.set (VLoopPlayer::kPitchInput, 1.0f); // +12 st: twice the speed
    rig.set (VLoopPlayer::kGateInput, 1.0f);
    rig.run (true);
    for (int s = 0; s < 50; ++s)
        ASSERT_NEAR (rig.out (s), 0.001f * static_cast<float> (1 + 2 * s), 1e-5f) << s;
    EXPECT_FLOAT_EQ (rig.voice().position, 128.0f);
    rig.run();
    EXPECT_TRUE (rig.silent()); // beyond the end: dropped until the next trigger
    EXPECT_EQ (rig.voice().currentWaveSlot, -1);
    EXPECT_EQ (rig.voice().cachedWave, nullptr);
}

TEST_F (LoopPlayer, LoopModeFitsWholeBarsAndLocksToTheSong)
{
    const std::string folder = scratchFolder ("loop_bars");
    // 120 bpm would need long files; at 0.005 s per beat a bar is 960 samples.
    writeFloatWave (folder + "/001.wav", 1, 48000, ramp (3360)); // 3.5 bars
    LoopRig rig (folder, 64);
    rig.shortBeats();
    rig.load();
    rig.playWave1 (true);
    rig.run();
    // L = 4 bars: a = 1.75, b = 0.875, so it plays at 0.875 of its speed.
    EXPECT_NEAR (rig.voice().position, 64.0f * 0.875f, 1e-3f);
    EXPECT_NEAR (rig.out (1), 0.001f * (1.0f + 0.875f), 1e-6f);

    // A rising gate re-locks to the song: 6 beats in, within a 16-beat loop.
    rig.set (VLoopPlayer::kGateInput, 0.0f);
    rig.run();
    rig.info.SetSongPhase (6.0);
    rig.set (VLoopPlayer::kGateInput, 1.0f);
    rig.run();
    EXPECT_NEAR (rig.out (0), 0.001f * (1.0f + 3360.0f * 6.0f / 16.0f), 1e-4f);

    // The loop repeats from 0 past its length.
    rig.voice().position = 3359.5f;
    rig.run();
    EXPECT_LT (rig.voice().position, 64.0f);
}

TEST_F (LoopPlayer, StopperSlowsAndRestartsThePlayback)
{
    LoopRig rig (sixteenthsAndRamp ("loop_stopper", 8000), 64);
    rig.load();
    rig.playWave1();
    rig.set (VLoopPlayer::kStopperRateInput, 0.5f); // shape 2
    rig.run (true);
    EXPECT_FLOAT_EQ (rig.voice().stopperGain, 1.0f);

    rig.set (VLoopPlayer::kStopperEnableInput, 1.0f);
    const float start = rig.voice().position;
    rig.run();
    const double factor = 1.0 - 2.0 / 48000.0;
    EXPECT_NEAR (rig.voice().stopperGain, std::pow (factor, 64.0), 1e-5);
    double moved = 0.0;
    for (int s = 1; s <= 64; ++s)
        moved += std::pow (factor, s);
    EXPECT_NEAR (rig.voice().position - start, moved, 1e-2);

    rig.set (VLoopPlayer::kStopperEnableInput, 0.0f);
    const float low = rig.voice().stopperGain;
    rig.run();
    EXPECT_NEAR (rig.voice().stopperGain, std::min (1.0f, low + 64.0f * 2.0f / 48000.0f), 1e-5f);
}

TEST_F (LoopPlayer, FreezerCyclesAndLazyBuffers)
{
    const std::string folder = scratchFolder ("loop_freezer");
    writeFloatWave (folder + "/001.wav", 1, 48000, ramp (3360));
    struct Case
    {
        float length;
        int cycle;
    };
    for (const Case& c : { Case { 0.0f, 6 }, Case { 1.0f, 12 }, Case { 3.5f, 48 }, Case { 6.0f, 384 } })
    {
        LoopRig rig (folder, 8);
        rig.shortBeats();
        rig.load();
        rig.playWave1 (true);
        rig.set (VLoopPlayer::kFreezerLengthInput, c.length);
        rig.run();
        EXPECT_EQ (rig.voice().freezeReady.load(), 0); // nothing is made on the audio thread
        EXPECT_EQ (rig.voice().freezeWanted.load(), 1);
        EXPECT_EQ (rig.voice().freezeBuffers[0].Count(), 0);
        rig.node->Idle();
        ASSERT_EQ (rig.voice().freezeReady.load(), 1);
        EXPECT_EQ (rig.voice().freezeBuffers[3].Count(), VLoopPlayer::kFreezeBufferLength);

        std::vector<int> rotations;
        int play = rig.voice().freezePlayBuffer;
        for (int k = 1; k <= 2 * c.cycle; ++k)
        {
            rig.run (true);
            if (rig.voice().freezePlayBuffer != play)
            {
                rotations.push_back (rig.voice().tick);
                play = rig.voice().freezePlayBuffer;
            }
        }
        ASSERT_EQ (rotations.size(), 2u) << c.length;
        EXPECT_EQ (rotations[0], c.cycle);
        EXPECT_EQ (rotations[1], 2 * c.cycle);
        EXPECT_EQ (rig.voice().freezerState, 1);
    }

    // Frozen playback repeats what was recorded in the last cycle.
    LoopRig rig (folder, 8);
    rig.shortBeats();
    rig.load();
    rig.playWave1 (true);
    rig.run();
    rig.node->Idle();
    for (int k = 0; k < 17; ++k) // ticks 1..17: cycles of 6 ticks recorded in turn
        rig.run (true);
    rig.set (VLoopPlayer::kFreezerEnableInput, 1.0f);
    rig.run (true); // tick 18: a cycle boundary, positions restart, no rotation while frozen
    EXPECT_EQ (rig.voice().freezerState, 2);
    const auto& frozen = rig.voice().freezeBuffers[rig.voice().freezePlayBuffer];
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_GT (frozen[s], 0.0f) << s;
        EXPECT_EQ (rig.out (s), frozen[s]) << s;
    }
}

TEST_F (LoopPlayer, ReplacedObjectsWaitForTheAudioSide)
{
    LoopRig rig (sixteenthsAndRamp ("loop_retire", 5000), 64);
    rig.load();
    rig.playWave1();
    rig.run (true);
    VWave* wave = rig.voice().cachedWave;
    ASSERT_NE (wave, nullptr);
    StepPattern* pattern = rig.node->CurrentPattern (0);
    pattern->Retain();
    const int patternCount = pattern->RetainCount();

    rig.node->ResourcePathsChanged();
    EXPECT_EQ (rig.node->RetiredCount(), 2);
    rig.node->Idle(); // reloads; the audio side has not let go yet
    EXPECT_EQ (rig.node->RetiredCount(), 2);
    EXPECT_EQ (pattern->RetainCount(), patternCount);
    EXPECT_NE (rig.node->CurrentPattern (0), pattern);

    rig.run(); // the audio side drops its cached waves and acknowledges
    EXPECT_EQ (rig.voice().cachedWave, nullptr);
    rig.node->Idle();
    EXPECT_EQ (rig.node->RetiredCount(), 0);
    EXPECT_EQ (pattern->RetainCount(), patternCount - 1);
    pattern->Release();
}

TEST_F (LoopPlayer, EdgeInputsStaySafe)
{
    const std::string folder = scratchFolder ("loop_edges");
    writeFloatWave (folder + "/001.wav", 1, 192000, ramp (100)); // a loop far under one beat
    LoopRig rig (folder, 16);
    rig.shortBeats();
    rig.load();

    // Step mode right after a reset, no clock: no step has chosen a track yet.
    rig.set (VLoopPlayer::kWaveIndexInput, 1.0f);
    rig.set (VLoopPlayer::kGateInput, 0.0f);
    rig.run();
    rig.set (VLoopPlayer::kGateInput, 1.0f);
    rig.voice().currentTrack = -1;
    rig.voice().currentWaveSlot = -1;
    rig.run();
    EXPECT_TRUE (rig.silent());

    // Tempo lock of a loop shorter than one beat: it starts from its beginning.
    rig.set (VLoopPlayer::kPlaybackModeInput, 1.0f);
    rig.set (VLoopPlayer::kGateInput, 0.0f);
    rig.run();
    rig.info.SetSongPhase (6.0);
    rig.set (VLoopPlayer::kGateInput, 1.0f);
    rig.set (VLoopPlayer::kFreezerLengthInput, -30.0f); // a cycle of at least one tick
    rig.run (true);
    EXPECT_NEAR (rig.out (0), 0.001f, 1e-6f);

    // Song positions before zero (a pre-roll) in step mode.
    const std::string patterns = scratchFolder ("loop_edges_patterns");
    writePattern (patterns + "/000.vrellpattern", StepPattern::Sixteenth);
    LoopRig steps (patterns, 16);
    steps.load();
    steps.set (VLoopPlayer::kGateInput, 1.0f);
    for (int k = 0; k < 30; ++k)
    {
        steps.info.SetSongPhase ((static_cast<double> (k) - 20.5) / 96.0);
        steps.run (true);
    }
    EXPECT_GE (steps.voice().tick, 0);
}
