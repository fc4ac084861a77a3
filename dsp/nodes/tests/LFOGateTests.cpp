// The gate LFO node: ports and registration, the gate LFO's step gaps with
// swing and restarts, the step sequencer against written pattern files, and
// the hand-off of loaded patterns to the audio side.

#include "dsp/nodes/VLFOGate.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace VDSP;
using VFoundation::VClass;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

namespace
{
constexpr int kVoices = 8;
constexpr int kBlock = 64;
constexpr float kRate = 48000.0f;

class LFOGateTest : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddStepPatternNodeClasses();
    }

    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kavi_lfogate_" + std::to_string (::getpid()));
        fs::remove_all (m_dir);
        fs::create_directories (m_dir / "factory");
        fs::create_directories (m_dir / "kit");

        info.Initialize (1, kVoices, kBlock, 192000.0f);
        info.SetSampleRate (kRate);
        info.SetBlockLength (kBlock, true);
        info.SetVoiceCount (kVoices);
        info.m_voicesToProcess = 1;
        root.adopt (new VMidiInRoot());
        root->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        root->SetResourcePath (0, (m_dir / "factory").string().c_str());
        root->SetResourcePath (1, (m_dir / "kit").string().c_str());

        VClass* cls = VClass::ClassForClassName ("VLFOGate");
        ASSERT_NE (cls, nullptr);
        node.adopt (static_cast<VLFOGate*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        node->SetMidiInRoot (root.get());
        for (int i = 0; i < node->ControlInCount(); ++i)
            node->SetControlInConnection (i, mod[i]);
        set (VLFOGate::kEnable, 1.0f);
    }

    void TearDown() override
    {
        node.reset();
        root.reset();
        fs::remove_all (m_dir);
    }

    void set (int input, float value) { node->ControlIn (input)->SetValue (value); }
    float out (int output, int voice = 0) { return node->ControlOutValues (output)[voice]; }
    float block()
    {
        node->ProcessBuffer (&info);
        return out (VLFOGate::kGateOut);
    }

    void writePattern (const char* folder, const char* file, const std::string& attributes, const std::string& tracks)
    {
        std::ofstream ((m_dir / folder / file).string())
            << "<?xml version=\"1.0\" ?>\n<root><StepPattern name=\"StepPattern\" " << attributes << ">" << tracks
            << "</StepPattern></root>\n";
    }
    void load()
    {
        node->ResourcePathsChanged();
        node->Idle();
    }

    /** Runs the sequencer one clock pulse per block from tick `from` to `to`
        (exclusive), the song position in step with the clock; returns, per
        tick, GateOut and SelectOut. */
    std::vector<std::pair<float, float>> clockRun (int from, int to)
    {
        std::vector<std::pair<float, float>> result;
        for (int tick = from; tick < to; ++tick)
        {
            info.SetSongPhase (tick / 96.0);
            mod[VLFOGate::kClock][0] = static_cast<float> (tick - from + 1); // rises every block
            block();
            result.emplace_back (out (VLFOGate::kGateOut), out (VLFOGate::kSelectOut));
        }
        return result;
    }

    /** The ticks of [from, to) at which a step fired (SelectOut or velocity set). */
    std::vector<int> firedTicks (int from, int to)
    {
        std::vector<int> ticks;
        for (int tick = from; tick < to; ++tick)
        {
            const float before = -1.0f;
            node->ControlOutValues (VLFOGate::kVelOut)[0] = before;
            info.SetSongPhase (tick / 96.0);
            mod[VLFOGate::kClock][0] = static_cast<float> (tick + 1);
            block();
            if (out (VLFOGate::kVelOut) != before)
                ticks.push_back (tick);
        }
        return ticks;
    }

    fs::path m_dir;
    SongInfo info;
    VObjectRef<VMidiInRoot> root;
    VObjectRef<VLFOGate> node;
    alignas (64) float mod[VLFOGate::kInputCount][kVoices] = {};
};

const char* const kTwoTracks = "<Track name=\"Track0\"><Step name=\"S0\" State=\"true\"/><Step name=\"S4\" State=\"true\"/></Track>"
                               "<Track name=\"Track5\"><Step name=\"S2\" State=\"true\" Velocity=\"0.8\" Send1=\"0.3\" "
                               "CoarsePitch=\"0.7\"/></Track>";
} // namespace

TEST_F (LFOGateTest, PortsDefaultsAndRegistration)
{
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/LFO/C-LFOGate");
    const char* const ins[] = { "Gate",  "Clock",        "Enable", "Freq",          "Sync",          "Swing",
                                "Phase", "PatternGroup", "PatternIndex", "Accent", "SequencerMode", "PatternContext" };
    ASSERT_EQ (node->ControlInCount(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (node->ControlInIndex (ins[i]), i);
    const char* const outs[] = { "GateOut", "VelOut", "StepOut", "SelectOut", "PitchOut" };
    ASSERT_EQ (node->ControlOutCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (node->ControlOutIndex (outs[i]), i);
    EXPECT_EQ (node->AudioInCount(), 0);

    VObjectRef<VLFOGate> fresh;
    fresh.adopt (VLFOGate::New());
    EXPECT_EQ (fresh->ControlIn (VLFOGate::kSync)->GetValue(), 1.0f);
    EXPECT_EQ (fresh->ControlIn (VLFOGate::kSequencerMode)->GetValue(), 1.0f);
    EXPECT_EQ (fresh->ControlIn (VLFOGate::kPatternContext)->EnumCount(), 2);
    EXPECT_EQ (fresh->ControlIn (VLFOGate::kPatternIndex)->GetMin(), -1.0f);
    EXPECT_EQ (fresh->ControlIn (VLFOGate::kFreq)->GetMin(), -6.0f);
    EXPECT_EQ (fresh->ControlIn (VLFOGate::kFreq)->GetMax(), 5.0f);
    EXPECT_STREQ (VLFOGate::ConvertContext::GetConvertor()->Item (1), "KitFolder");
    for (const char* name : { "Step", "Track", "StepPattern", "VLFOGate::ConvertContext" })
        EXPECT_NE (VClass::ClassForClassName (name), nullptr) << name;
}

TEST_F (LFOGateTest, EnableZeroPassesTheGateExactly)
{
    set (VLFOGate::kEnable, 0.0f);
    for (const float mode : { 0.0f, 1.0f })
        for (const float gate : { 0.0f, 0.3f, 0.7f, 1.0f })
        {
            set (VLFOGate::kSequencerMode, mode);
            set (VLFOGate::kGate, gate);
            EXPECT_EQ (block(), gate) << mode;
        }
}

TEST_F (LFOGateTest, GateLFOGapsFollowTheBeatAndTheSwing)
{
    set (VLFOGate::kSequencerMode, 0.0f);
    set (VLFOGate::kGate, 1.0f);
    const double blocksPerSecond = kRate / kBlock; // 750
    const struct
    {
        float swing;
        double first, second; // seconds between gaps, alternating
    } cases[] = { { 0.0f, 0.5, 0.5 }, { 0.5f, 0.375, 0.625 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        node->VoiceReset();
        set (VLFOGate::kSwing, c.swing);
        std::vector<int> gaps;
        for (int b = 0; b < 3000; ++b)
            if (block() == 0.0f)
                gaps.push_back (b);
        ASSERT_GE (gaps.size(), 5u);
        for (size_t i = 1; i < gaps.size(); ++i)
        {
            const double expected = (i % 2 == 1 ? c.first : c.second) * blocksPerSecond;
            EXPECT_NEAR (gaps[i] - gaps[i - 1], expected, 1.0) << "gap " << i;
        }
    }
}

TEST_F (LFOGateTest, GateLFORatesAtTheirLimitsAndRestarts)
{
    set (VLFOGate::kSequencerMode, 0.0f);
    set (VLFOGate::kGate, 1.0f);
    set (VLFOGate::kFreq, 12.0f); // as fast as the phase limit allows: a gap about every second block
    int gaps = 0;
    for (int b = 0; b < 200; ++b)
        gaps += block() == 0.0f ? 1 : 0;
    EXPECT_NEAR (gaps, 100, 4);

    set (VLFOGate::kFreq, -12.0f); // practically standing still
    node->VoiceReset();
    gaps = 0;
    for (int b = 0; b < 2000; ++b)
        gaps += block() == 0.0f ? 1 : 0;
    EXPECT_EQ (gaps, 0);

    // A new gate after a held one: 0 for that block, then held again.
    set (VLFOGate::kFreq, -6.0f);
    set (VLFOGate::kGate, 0.0f);
    EXPECT_EQ (block(), 0.0f);
    set (VLFOGate::kGate, 1.0f);
    EXPECT_EQ (block(), 0.0f);
    EXPECT_EQ (block(), 1.0f);
    EXPECT_EQ (block(), 1.0f);

    // Hertz mode: Freq 0 is 2 steps per second, a gap every 375 blocks.
    set (VLFOGate::kSync, 0.0f);
    set (VLFOGate::kFreq, 0.0f);
    std::vector<int> at;
    for (int b = 0; b < 1200; ++b)
        if (block() == 0.0f)
            at.push_back (b);
    ASSERT_GE (at.size(), 3u);
    EXPECT_NEAR (at[2] - at[1], 375, 2);
}

TEST_F (LFOGateTest, SequencerPlaysItsPatternOnTheClock)
{
    writePattern ("factory", "000_beat.vrellpattern", "Resolution=\"1/16\"", kTwoTracks);
    writePattern ("factory", "001_other.vrellpattern", "Resolution=\"1/16\"", "");
    load();
    ASSERT_NE (node->CurrentPattern (0, 0), nullptr);
    ASSERT_NE (node->CurrentPattern (0, 1), nullptr);
    EXPECT_EQ (node->CurrentPattern (1, 0), nullptr); // nothing in the kit folder

    set (VLFOGate::kPatternIndex, -1.0f);
    set (VLFOGate::kGate, 1.0f);
    EXPECT_EQ (firedTicks (0, 400), (std::vector<int> { 0, 48, 96, 384 }));

    // Outputs of the step of track 5 at tick 48.
    node->VoiceReset();
    const auto run = clockRun (0, 49);
    EXPECT_EQ (run[48].first, 1.0f);
    EXPECT_EQ (out (VLFOGate::kVelOut), 0.8f);
    EXPECT_EQ (out (VLFOGate::kStepOut), 0.3f);
    EXPECT_EQ (out (VLFOGate::kPitchOut), 0.7f);
    EXPECT_FLOAT_EQ (out (VLFOGate::kSelectOut), 5.0f / 63.0f);
    // The gate of the step at tick 0 lasts 0.75 x 1/4 beat = 4500 samples (71 blocks).
    EXPECT_EQ (run[0].first, 1.0f);
    EXPECT_EQ (run[1].first, 1.0f);

    node->VoiceReset();
    set (VLFOGate::kGate, 0.0f);
    block();
    set (VLFOGate::kGate, 1.0f);
    float gate = 1.0f;
    int highBlocks = 0;
    for (int b = 0; b < 100 && gate != 0.0f; ++b)
    {
        info.SetSongPhase (0.0);
        mod[VLFOGate::kClock][0] = 1.0f; // one pulse only
        gate = block();
        highBlocks += gate == 1.0f ? 1 : 0;
    }
    EXPECT_EQ (highBlocks, 1 + 71); // the firing block, then while 4500 - 64 k >= 1

    // One track: SelectOut stays 0; track 0 alone fires at 0 and 96.
    node->VoiceReset();
    set (VLFOGate::kPatternIndex, 0.0f);
    EXPECT_EQ (firedTicks (0, 200), (std::vector<int> { 0, 96 }));
    EXPECT_EQ (out (VLFOGate::kSelectOut), 0.0f);
}

TEST_F (LFOGateTest, SequencerSelectorsAreClampedAndSwingDelaysOddSteps)
{
    writePattern ("kit", "031_last.vrellpattern", "Resolution=\"1/16\"",
                  "<Track name=\"Track63\"><Step name=\"S1\" State=\"true\"/></Track>");
    load();
    set (VLFOGate::kGate, 1.0f);
    set (VLFOGate::kPatternContext, 1.0f);
    set (VLFOGate::kPatternGroup, 32.0f); // plays group 31
    set (VLFOGate::kPatternIndex, 64.0f); // plays track 63
    EXPECT_EQ (firedTicks (0, 60), (std::vector<int> { 24 }));

    node->VoiceReset();
    set (VLFOGate::kPatternIndex, -5.0f); // all tracks
    firedTicks (0, 30);
    EXPECT_FLOAT_EQ (out (VLFOGate::kSelectOut), 1.0f);

    node->VoiceReset();
    set (VLFOGate::kSwing, 0.5f); // odd steps 6 ticks late
    EXPECT_EQ (firedTicks (0, 60), (std::vector<int> { 30 }));

    node->VoiceReset();
    set (VLFOGate::kSwing, -0.5f); // negative swing: odd steps never fire
    EXPECT_TRUE (firedTicks (0, 200).empty());
}

TEST_F (LFOGateTest, PatternsTheSequencerCannotTimeAreClampedWhenLoaded)
{
    // "1/2" has no whole step per beat: played as quarter notes. A track
    // length of 0 or beyond the steps plays over the pattern's steps.
    writePattern ("factory", "000_half.vrellpattern", "Resolution=\"1/2\" PatternSteps=\"8\"",
                  "<Track name=\"Track0\" TrackLength=\"0\"><Step name=\"S1\" State=\"true\"/></Track>"
                  "<Track name=\"Track1\" TrackLength=\"40\"><Step name=\"S2\" State=\"true\"/></Track>");
    load();
    const StepPattern* p = node->CurrentPattern (0, 0);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->GetResolution(), StepPattern::Fourth);
    EXPECT_EQ (p->GetTrackPtr (0)->GetTrackLength(), 8u);
    EXPECT_EQ (p->GetTrackPtr (1)->GetTrackLength(), 8u);
    set (VLFOGate::kGate, 1.0f);
    set (VLFOGate::kPatternIndex, -1.0f);
    EXPECT_EQ (firedTicks (0, 1000), (std::vector<int> { 96, 192, 864, 960 }));

    StepPattern coarse;
    coarse.SetResolution (StepPattern::OneTriplet);
    VLFOGate::PrepareForSequencer (coarse);
    EXPECT_EQ (coarse.GetResolution(), StepPattern::Fourth);
}

TEST_F (LFOGateTest, ReplacedPatternsLiveUntilTheAudioSideAcknowledges)
{
    writePattern ("factory", "000_a.vrellpattern", "", "");
    load();
    StepPattern* first = const_cast<StepPattern*> (node->CurrentPattern (0, 0));
    ASSERT_NE (first, nullptr);
    first->Retain(); // the test's own reference, to watch the node's
    EXPECT_EQ (first->RetainCount(), 2);

    // Two path changes in a row, with loads, and no audio block between them.
    load();
    load();
    EXPECT_NE (node->CurrentPattern (0, 0), first);
    EXPECT_EQ (first->RetainCount(), 2);
    EXPECT_EQ (node->RetiredPatternCount(), 2);
    node->Idle();
    EXPECT_EQ (first->RetainCount(), 2);

    // A copy shares the loaded patterns.
    VObjectRef<VFoundation::VObject> copy;
    copy.adopt (node->Copy());
    EXPECT_EQ (static_cast<VLFOGate*> (copy.get())->CurrentPattern (0, 0), node->CurrentPattern (0, 0));

    block(); // the audio side has started a later call
    node->Idle();
    EXPECT_EQ (first->RetainCount(), 1);
    EXPECT_EQ (node->RetiredPatternCount(), 0);
    first->Release();

    // Without a MIDI-in root nothing is loaded.
    node->SetMidiInRoot (nullptr);
    node->ResourcePathsChanged();
    node->Idle();
    EXPECT_EQ (node->CurrentPattern (0, 0), nullptr);
    EXPECT_TRUE (node->LoadRequested (0, 0));
}

TEST_F (LFOGateTest, TheAudioSideOnlyEverSeesCompletePatternsWhileIdleLoadsOthers)
{
    // The timer thread reloads the pattern over and over (as after every kit
    // load) while another thread plays the sequencer: every pattern the audio
    // side sees is one of the two written, whole, and still alive.
    const std::string first = "<Track name=\"Track0\"><Step name=\"S0\" State=\"true\"/><Step name=\"S1\" State=\"true\"/></Track>";
    const std::string second = "<Track name=\"Track0\"><Step name=\"S2\" State=\"true\"/><Step name=\"S3\" State=\"true\"/></Track>";
    writePattern ("factory", "000_a.vrellpattern", "Resolution=\"1/16\"", first);
    load();
    set (VLFOGate::kPatternIndex, 0.0f);
    set (VLFOGate::kGate, 1.0f);

    std::atomic<bool> done { false };
    std::atomic<int> loads { 0 };
    std::thread timer ([&] {
        for (int i = 0; i < 300; ++i)
        {
            writePattern ("factory", "000_a.vrellpattern", "Resolution=\"1/16\"", i % 2 == 0 ? second : first);
            load();
            ++loads;
        }
        done = true;
    });

    int blocks = 0, bad = 0;
    while (! done || blocks < 100)
    {
        info.SetSongPhase (blocks / 96.0);
        mod[VLFOGate::kClock][0] = static_cast<float> (blocks + 1);
        block();
        ++blocks;
        const StepPattern* seen = node->CurrentPattern (0, 0);
        if (seen == nullptr || seen->RetainCount() < 1)
        {
            ++bad;
            continue;
        }
        const Track* track = seen->GetTrackPtr (0);
        if (track == nullptr || track->AllocatedSteps() < 4)
        {
            ++bad;
            continue;
        }
        const bool isFirst = track->GetStep (0)->IsStepOn() && track->GetStep (1)->IsStepOn()
                             && ! track->GetStep (2)->IsStepOn() && ! track->GetStep (3)->IsStepOn();
        const bool isSecond = ! track->GetStep (0)->IsStepOn() && ! track->GetStep (1)->IsStepOn()
                              && track->GetStep (2)->IsStepOn() && track->GetStep (3)->IsStepOn();
        if (! isFirst && ! isSecond)
            ++bad;
    }
    timer.join();
    EXPECT_EQ (loads.load(), 300);
    EXPECT_EQ (bad, 0);

    // Once the audio side has moved on, every replaced pattern is freed.
    block();
    node->Idle();
    EXPECT_EQ (node->RetiredPatternCount(), 0);
}
