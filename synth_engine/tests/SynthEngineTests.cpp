// The sixteen-pad synth as its host drives it: construction, routing of keys
// and channels to pads, the event ring, block processing and host queries,
// directly and through JUCE's VST2 hosting.

#include "synth_engine/DIZeruvFactory.h"
#include "synth_engine/SynthWendrimMulti.h"
#include "foundation/VApp.h"
#include "foundation/VCPUInfo.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VMidiInRoot.h"
#if KAVI_HAVE_SELFTEST_ENGINES
#include "dsp/voices/tests/StaticSelfTestEngines.h"
#endif

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cfenv>
#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <thread>
#include <cstring>
#include <memory>
#include <vector>
#include <xmmintrin.h>

using namespace SynthEngine;

namespace
{
VstIntPtr g_processLevel = 1;
std::vector<int> g_hostOpcodes;
VstTimeInfo g_timeInfo {};
bool g_answerTime = false;

/** Called when the synth asks for the process level (in the middle of a block). */
std::function<void()> g_onProcessLevelQuestion;

VstIntPtr host (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    g_hostOpcodes.push_back (opcode);
    if (opcode == 23 && g_onProcessLevelQuestion)
        g_onProcessLevelQuestion();
    if (opcode == 23)
        return g_processLevel;
    if (opcode == 7)
        return g_answerTime ? reinterpret_cast<VstIntPtr> (&g_timeInfo) : 0;
    if (opcode == 1)
        return 2400;
    return 0;
}

struct SynthDeleter
{
    void operator() (SynthWendrimMulti* s) const
    {
        AEffect* e = s->getAeffect();
        e->dispatcher (e, 1, 0, 0, nullptr, 0.0f); // close releases it
    }
};
using SynthPtr = std::unique_ptr<SynthWendrimMulti, SynthDeleter>;

SynthPtr makeSynth()
{
    AEffect* e = Ombrelith__VSTMain (&host);
    return SynthPtr (e != nullptr ? static_cast<SynthWendrimMulti*> (DIZeruv::VIAudioEffectX::fromEffect (e)) : nullptr);
}

SynthWendrimMultiFactory& testEngineFactory();

/** A synth whose parts run the frame's self-check engine, so that rate,
    level and oversampling settings reach real engine roots. */
SynthPtr makeSynthOnTestEngine()
{
    return SynthPtr (testEngineFactory().CreateSynth (&host));
}

SynthWendrimMultiFactory& testEngineFactory()
{
#if KAVI_HAVE_SELFTEST_ENGINES
    VDSP::RegisterStaticSelfTestEngines();
#endif
    static SynthWendrimMultiFactory* factory = new SynthWendrimMultiFactory (VDSP::DSPRootFactory::kSelfTestEngine4, nullptr);
    return *factory;
}

VstMidiEvent midi (int status, int data1, int data2, int frame = 0)
{
    VstMidiEvent e {};
    e.type = kVstMidiType;
    e.byteSize = sizeof (VstMidiEvent);
    e.deltaFrames = frame;
    e.midiData[0] = static_cast<char> (status);
    e.midiData[1] = static_cast<char> (data1);
    e.midiData[2] = static_cast<char> (data2);
    return e;
}

struct EventBlock
{
    void add (const VstMidiEvent& e) { storage.push_back (e); }
    VstEvents* list()
    {
        block.numEvents = 0;
        for (auto& e : storage)
            block.events[block.numEvents++] = reinterpret_cast<VstEvent*> (&e);
        return block.AsList();
    }
    std::vector<VstMidiEvent> storage;
    VstEventsFixed<64> block;
};

struct SynthTest : ::testing::Test
{
    void SetUp() override
    {
        g_processLevel = 1;
        synth = makeSynth();
        ASSERT_NE (synth, nullptr);
    }
    int padOf (const VstMidiEvent& probe)
    {
        int found = -1;
        for (int p = 0; p < 16; ++p)
            for (int i = 0; i < synth->PadQueue (p).Count(); ++i)
                if (std::memcmp (synth->PadQueue (p).At (i).midiData, probe.midiData, 3) == 0)
                    found = p;
        return found;
    }
    int queuedTotal()
    {
        int n = 0;
        for (int p = 0; p < 16; ++p)
            n += synth->PadQueue (p).Count();
        return n;
    }
    void render (int frames = 64)
    {
        std::vector<float> l (static_cast<size_t> (frames), 1.0f), r (static_cast<size_t> (frames), 1.0f);
        float* outs[2] = { l.data(), r.data() };
        synth->processReplacing (nullptr, outs, frames);
        lastLeft = l;
    }
    SynthPtr synth;
    std::vector<float> lastLeft;
};
} // namespace

TEST_F (SynthTest, InsertEffectClassesAreKnownByName)
{
    for (const char* name : { "VChorus", "VDSPMorvantixReverb", "VCompressorFast", "VCompressorFastS", "VBitCrusher" })
        EXPECT_NE (VFoundation::VClass::ClassForClassName (name), nullptr) << name;
}

TEST_F (SynthTest, ReportsItsShapeToTheHost)
{
    AEffect* e = synth->getAeffect();
    EXPECT_EQ (e->numParams, 18944);
    EXPECT_EQ (e->flags, 304);
    EXPECT_EQ (e->numInputs, 2); // "NumInputs" default of the I/O settings
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_EQ (e->uniqueID, DIZeruv::MakeVstId ("Ombrelith"));
    char name[64] = {};
    e->dispatcher (e, 45, 0, 0, name, 0.0f);
    EXPECT_STREQ (name, "Ombrelith");
    EXPECT_EQ (e->dispatcher (e, 49, 0, 0, nullptr, 0.0f), 2000);
    EXPECT_TRUE (synth->IsReady());
}

TEST_F (SynthTest, CanDoAndVendorCalls)
{
    AEffect* e = synth->getAeffect();
    const auto canDo = [&] (const char* t) { return static_cast<int> (e->dispatcher (e, 51, 0, 0, const_cast<char*> (t), 0.0f)); };
    EXPECT_EQ (canDo ("receiveVstMidiEvent"), 1);
    EXPECT_EQ (canDo ("MPE"), 1);
    EXPECT_EQ (canDo ("sendVstEvents"), -1);
    EXPECT_EQ (canDo ("hasCockosViewAsConfig"), static_cast<int> (0xBEEF0000u));
    const int krvz = DIZeruv::FourCC ('K', 'R', 'V', 'Z');
    EXPECT_EQ (e->dispatcher (e, 50, krvz, DIZeruv::FourCC ('X', 'O', 'S', 'C'), nullptr, 0.0f), 1);
    EXPECT_EQ (e->dispatcher (e, 50, krvz, DIZeruv::FourCC ('N', 'O', 'P', 'E'), nullptr, 0.0f), 0);
    EXPECT_EQ (e->dispatcher (e, 50, 1234, 0, nullptr, 0.0f), 0);
    char text[64] = "stale";
    const int ftot = DIZeruv::FourCC ('F', 't', 'o', 'T');
    const int count = synth->Adaptor (1)->GetParameterCount();
    EXPECT_EQ (e->dispatcher (e, 50, ftot, count * 16 + 1, text, 0.5f), 0); // beyond pad 1's parameters
    EXPECT_STREQ (text, "");
    EXPECT_EQ (e->dispatcher (e, 50, ftot, -3, text, 0.5f), 0);
    EXPECT_EQ (e->dispatcher (e, 50, ftot, 17, nullptr, 0.5f), 0);

    VstPinProperties pin {};
    EXPECT_EQ (e->dispatcher (e, 34, 1, 0, &pin, 0.0f), 1);
    EXPECT_STREQ (pin.label, "Out2");
    EXPECT_EQ (pin.flags, 3);
    EXPECT_EQ (e->dispatcher (e, 33, 0, 0, &pin, 0.0f), 0);
}

TEST_F (SynthTest, HostParametersInterleaveThePads)
{
    AEffect* e = synth->getAeffect();
    char name[64] = {};
    e->dispatcher (e, 8, 35, 0, name, 0.0f);
    EXPECT_EQ (std::string (name).substr (0, 2), "3_");
    e->dispatcher (e, 8, 26, 0, name, 0.0f);
    EXPECT_EQ (std::string (name).substr (0, 2), "A_");
    EXPECT_LE (std::strlen (name), 8u);

    DIZeruv::VstParameterPropertiesRecord props;
    std::memset (&props, 0x55, sizeof (props));
    EXPECT_EQ (e->dispatcher (e, 56, 35, 0, &props, 0.0f), 1);
    EXPECT_EQ (std::string (props.label).substr (0, 2), "3_");
    EXPECT_EQ (props.flags, 0);
    EXPECT_EQ (e->dispatcher (e, 56, 35, 0, nullptr, 0.0f), 0);

    // Host index 35 is slot 2 of pad 3's manager.
    e->setParameter (e, 35, 0.25f);
    EXPECT_FLOAT_EQ (synth->ParamManager (3).GetParameterHost (2), 0.25f);
    EXPECT_FLOAT_EQ (e->getParameter (e, 35), 0.25f);
    EXPECT_FLOAT_EQ (e->getParameter (e, 18944), 0.0f);
    e->setParameter (e, -1, 1.0f); // ignored
}

TEST_F (SynthTest, NotesPlayTheirPadAndBindTheChannelUntilTheNoteOff)
{
    EventBlock b;
    b.add (midi (0x93, 40, 100));     // key 40, channel 3 -> pad 4
    b.add (midi (0xE3, 0x11, 0x40));  // bend on channel 3
    b.add (midi (0x83, 40, 0));       // note off
    b.add (midi (0xE3, 0x22, 0x40));  // bend again: no pad
    synth->processEvents (b.list());
    EXPECT_EQ (padOf (midi (0x93, 40, 100)), 4);
    EXPECT_EQ (padOf (midi (0xE3, 0x11, 0x40)), 4);
    EXPECT_EQ (padOf (midi (0x83, 40, 0)), 4);
    EXPECT_EQ (padOf (midi (0xE3, 0x22, 0x40)), -1);
    EXPECT_EQ (synth->ChannelPad (3), -1);
    EXPECT_FALSE (synth->IsNoteHeld (40));
    render();
    EXPECT_EQ (queuedTotal(), 0); // the queues live for one block
}

TEST_F (SynthTest, KeysOutsideThePadsAndSysExAreIgnored)
{
    EventBlock b;
    b.add (midi (0x90, 35, 100));
    b.add (midi (0x90, 52, 100));
    VstMidiEvent sysex = midi (0x90, 40, 100);
    sysex.type = kVstSysExType; // looks like a note to a careless reader
    b.add (sysex);
    synth->processEvents (b.list());
    EXPECT_EQ (queuedTotal(), 0);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ (synth->ChannelPad (c), -1);
    EXPECT_FALSE (synth->IsNoteHeld (35));
    EXPECT_FALSE (synth->IsNoteHeld (40));
}

TEST_F (SynthTest, VelocityZeroIsANoteOffAndController74Broadcasts)
{
    EventBlock b;
    b.add (midi (0xB5, 74, 64)); // unbound channel 5: every pad, as 134
    b.add (midi (0x95, 36, 90)); // binds channel 5 to pad 0
    b.add (midi (0xB5, 74, 65)); // bound: pad 0 only, unchanged
    b.add (midi (0x95, 36, 0));  // velocity 0 ends the note
    synth->processEvents (b.list());
    for (int p = 0; p < 16; ++p)
    {
        bool has134 = false;
        for (int i = 0; i < synth->PadQueue (p).Count(); ++i)
            has134 = has134 || static_cast<unsigned char> (synth->PadQueue (p).At (i).midiData[1]) == 134;
        EXPECT_TRUE (has134) << p;
    }
    EXPECT_EQ (padOf (midi (0xB5, 74, 65)), 0);
    EXPECT_EQ (synth->PadQueue (1).Count(), 1);
    EXPECT_EQ (synth->ChannelPad (5), -1);
    EXPECT_FALSE (synth->IsNoteHeld (36));
}

TEST_F (SynthTest, ControllersReachTheManagerOfTheirChannel)
{
    // Bind controller 20 on pad 5's manager to a slot through learning.
    CParamManager& m = synth->ParamManager (5);
    m.BeginMidiLearn();
    m.BeginEdit (nullptr, 0); // null source: the arpeggiator device, slot 1088
    EventBlock b;
    b.add (midi (0xB5, 20, 127, 3));
    synth->processEvents (b.list());
    render();
    m.EndMidiLearn();
    EXPECT_EQ (m.LearnedSlot (20, false), 1088);
    EXPECT_FLOAT_EQ (m.GetParameterHost (1088), 1.0f);
    EXPECT_EQ (synth->ParamManager (4).LearnedSlot (20, false), -1);
}

TEST_F (SynthTest, RingEventsArePlayedInTheNextBlockAndNoteOffsSurviveAFullRing)
{
    VstMidiEvent on = midi (0x92, 38, 100);
    synth->VstEventAtDeltaTime (&on);
    render();
    EXPECT_TRUE (synth->IsNoteHeld (38));
    EXPECT_EQ (synth->ChannelPad (2), 2);

    VstMidiEvent cc = midi (0xB2, 1, 10);
    int accepted = 0;
    for (int i = 0; i < 400; ++i)
    {
        synth->VstEventAtDeltaTime (&cc);
        accepted = synth->EventRing().Size();
    }
    EXPECT_LT (accepted, MidiEventRing::kCapacity - 1);
    EXPECT_GT (synth->EventRing().DroppedCount(), 0);
    VstMidiEvent off = midi (0x82, 38, 0);
    synth->VstEventAtDeltaTime (&off);
    EXPECT_EQ (synth->EventRing().Size(), accepted + 1);
    render();
    EXPECT_FALSE (synth->IsNoteHeld (38));
    EXPECT_EQ (synth->ChannelPad (2), -1);
}

TEST_F (SynthTest, BlocksRestoreTheFloatingPointModeAndAreSilentWithoutNotes)
{
    const unsigned int csr = _mm_getcsr();
    const int rounding = std::fegetround();
    render (100);
    EXPECT_EQ (_mm_getcsr(), csr);
    EXPECT_EQ (std::fegetround(), rounding);
    for (float x : lastLeft)
        EXPECT_EQ (x, 0.0f);
    EXPECT_EQ (synth->ProcessCallCount(), 1);
}

TEST_F (SynthTest, AProcessLevelChangeOffTheMainThreadNeverWaitsOnTheAudioThread)
{
    g_processLevel = 4; // offline render
    std::thread audio ([&] { render(); });
    audio.join();
    EXPECT_FALSE (synth->IsReady()); // the block was silent, nothing slept
    EXPECT_EQ (synth->PendingProcessLevel(), 4);
    synth->WatchdogTimer(); // the main thread's tick applies the level
    EXPECT_TRUE (synth->IsReady());
}

TEST_F (SynthTest, TheWatchdogNeverStandsInForABlockUnderWay)
{
    render();
    // The host's answer to the block's process-level question holds the
    // block up midway, long enough for many watchdog ticks.
    std::atomic<bool> holding { true }, held { false };
    g_onProcessLevelQuestion = [&] {
        held = true;
        while (holding)
            std::this_thread::yield();
    };
    std::thread audio ([&] { render(); });
    while (! held)
        std::this_thread::yield();

    synth->ParamManager (0).SetParameterHost (3, 0.5f);
    for (int i = 0; i < 40; ++i)
        synth->WatchdogTimer();
    const int dirtyDuringTheBlock = synth->ParamManager (0).Slot (3).dirty;
    holding = false;
    audio.join();
    g_onProcessLevelQuestion = nullptr;

    EXPECT_NE (dirtyDuringTheBlock, 2); // the block's parameter queue is not read by the tick meanwhile
    render();
    EXPECT_EQ (synth->ParamManager (0).Slot (3).dirty, 2); // the next block applies it
}

TEST_F (SynthTest, SettingsFilesAndUIScaling)
{
    synth->ResetPreferences();
    EXPECT_EQ (synth->GetUserOrFactorySettingsFile ("io.xml"), "");
    synth->IOMap().Add ("NumOutputs", "4");
    synth->UpdateIOConfiguration();
    EXPECT_EQ (synth->getAeffect()->numOutputs, 4);
    EXPECT_FALSE (synth->IsReady()); // until the watchdog resumes
    synth->WatchdogTimer();
    EXPECT_TRUE (synth->IsReady());

    synth->SavePreferences();
    EXPECT_EQ (synth->GetUserOrFactorySettingsFile ("io.xml"), synth->GetUserSettingsPath() + "/io.xml");
    EXPECT_NE (synth->GetUserSettingsPath().find ("/Morvantix/Ombrelith/Settings"), std::string::npos);
    synth->ResetPreferences();
    EXPECT_EQ (synth->GetUserOrFactorySettingsFile ("io.xml"), "");
    EXPECT_EQ (synth->getAeffect()->numOutputs, 2);

    synth->SetUIScaling (6);
    EXPECT_EQ (synth->UIScalingIndex(), 6);
    EXPECT_FLOAT_EQ (VFoundation::VApp::GetUIScalingFactor(), 1.35f);
    synth->SetUIScaling (42);
    EXPECT_EQ (synth->UIScalingIndex(), 9);
    synth->SetUIScaling (-1);
    EXPECT_EQ (synth->UIScalingIndex(), 0);
}

TEST (SynthOnTestEngine, OversamplingSettingsAreLimitedAndApplied)
{
    SynthPtr synth = makeSynthOnTestEngine();
    ASSERT_NE (synth, nullptr);
    ASSERT_NE (synth->Adaptor (3)->GetRoot(), nullptr);
    struct Case
    {
        const char* value;
        int expected;
    };
    for (const Case c : { Case { "0", 1 }, Case { "-3", 1 }, Case { "5", 5 }, Case { "12", 8 } })
    {
        synth->IOMap().RemoveAllItems();
        synth->IOMap().Add ("OversampleRealtime", c.value);
        synth->UpdateIOConfiguration();
        EXPECT_EQ (synth->Adaptor (3)->GetOversampleRealtime(), c.expected) << c.value;
        EXPECT_EQ (synth->Adaptor (3)->GetOversampleRender(), 1) << c.value;
    }
    synth->SetOversampling (4, 8);
    EXPECT_EQ (synth->Adaptor (0)->GetOversampleCurrent(), 4);
    EXPECT_EQ (synth->Adaptor (15)->GetOversampleRender(), 8);
    VFoundation::VString stored;
    EXPECT_TRUE (synth->IOMap().GetValueForKey (VFoundation::VString ("OversampleRealtime"), stored));
    EXPECT_STREQ (stored.CString(), "12"); // the map is not changed
    synth->ResetPreferences();
}

TEST (SynthOnTestEngine, LevelSwitchesWaitForTheMainThreadAndBlocksRender)
{
    SynthPtr synth = makeSynthOnTestEngine();
    ASSERT_NE (synth, nullptr);
    g_processLevel = 4;
    std::vector<float> l (64), r (64);
    float* outs[2] = { l.data(), r.data() };
    std::thread audio ([&] { synth->processReplacing (nullptr, outs, 64); });
    audio.join();
    EXPECT_FALSE (synth->IsReady());
    synth->WatchdogTimer();
    EXPECT_TRUE (synth->IsReady());
    synth->processReplacing (nullptr, outs, 64);
    EXPECT_TRUE (synth->IsReady()); // the level now matches

    g_processLevel = 2;
    synth->processReplacing (nullptr, outs, 64); // back to real time: not ready until resumed
    EXPECT_FALSE (synth->IsReady());
    synth->resume();
    EXPECT_TRUE (synth->IsReady());

    // Resumed while the host renders offline: the first offline block needs
    // no watchdog tick.
    g_processLevel = 4;
    synth->resume();
    std::thread offline ([&] { synth->processReplacing (nullptr, outs, 64); });
    offline.join();
    EXPECT_TRUE (synth->IsReady());
    g_processLevel = 1;
}

TEST_F (SynthTest, APadNoteSoundsThroughTheDrumEngine)
{
    VDSP::VDSPAdaptor* a = synth->Adaptor (2);
    if (a->GetRoot() == nullptr)
        GTEST_SKIP() << "the drum voice graph is not part of this build";
    for (int pad = 0; pad < 16; ++pad)
    {
        auto* midi = synth->Adaptor (pad)->GetRoot()->GetMidiInRoot();
        ASSERT_NE (midi, nullptr) << "pad " << pad;
        EXPECT_FLOAT_EQ (midi->GetBendScale(), 3.0f / 1024.0f) << "pad " << pad;
    }
    // An open, sustained voice (no factory sound is installed here).
    const std::pair<const char*, const char*> settings[] = { { "MixWaveLevel", "0.0 dB" }, { "MixSamLevel", "-oo dB" },
                                                             { "AmpS", "100 %" },         { "AmpA", "2.50 ms" },
                                                             { "Amp", "0.0 dB" },          { "Level", "0.0 dB" },
                                                             { "Cutoff", "+72.00 st" },    { "Pan", "0.5" } };
    for (const auto& [name, text] : settings)
    {
        const int i = a->GetIndexForParamNamed (name);
        ASSERT_GE (i, 0) << name;
        a->SetParameterValue01 (i, a->GetControlInPort (i)->ConvertFromText01 (text));
    }
    const auto peakOver = [&] (int blocks) {
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block)
        {
            render (256);
            for (float x : lastLeft)
            {
                EXPECT_TRUE (std::isfinite (x));
                peak = std::max (peak, std::fabs (x));
            }
        }
        return peak;
    };
    EXPECT_EQ (peakOver (4), 0.0f); // nothing plays before the note
    EXPECT_GE (a->GetVoiceCount(), 1); // a part starts with a voice even without a factory sound

    EventBlock b;
    b.add (midi (0x90, 38, 120, 0)); // key 38: pad 2
    synth->processEvents (b.list());
    EXPECT_GT (peakOver (8), 1e-3f);
}

TEST_F (SynthTest, ChannelMessagesBecomeControllersOfTheirChannelsManager)
{
    CParamManager& m = synth->ParamManager (5);
    struct Case
    {
        int controller;
        VstMidiEvent event;
        float expected;
    };
    const Case cases[] = {
        { 131, midi (0xE5, 0x00, 0x40), 0.000122f }, // centre bend
        { 131, midi (0xE5, 0x00, 0x00), -1.0f },
        { 131, midi (0xE5, 0x7F, 0x7F), 1.000122f },
        { 132, midi (0xD5, 127, 0), 1.0f },           // channel pressure
        { 133, midi (0xA5, 40, 64), 63.0f / 126.0f }, // poly pressure
        { 7, midi (0xB5, 7, 1), 0.0f },
        { 7, midi (0xB5, 7, 127), 1.0f },
    };
    int slot = 0;
    for (const auto& c : cases)
    {
        m.BeginMidiLearn();
        m.BeginEdit (nullptr, slot); // the null source addresses the arpeggiator device
        EventBlock learn;
        learn.add (c.event);
        synth->processEvents (learn.list());
        render();
        m.EndMidiLearn();
        EXPECT_EQ (m.LearnedSlot (c.controller, false), 1088 + slot) << c.controller;
        EXPECT_NEAR (m.GetParameterHost (1088 + slot), c.expected, 1e-5f) << c.controller;
        EXPECT_EQ (synth->ParamManager (4).LearnedSlot (c.controller, false), -1);
        m.ClearAllMidiLearn();
        ++slot;
    }
}

TEST (SynthOnTestEngine, HostTimeReachesEveryPadsSongContext)
{
    SynthPtr synth = makeSynthOnTestEngine();
    ASSERT_NE (synth, nullptr);
    g_timeInfo = {};
    g_timeInfo.flags = 2 | 0x400 | 0x2000;
    g_timeInfo.ppqPos = 3.5;
    g_timeInfo.timeSigNumerator = 7;
    g_timeInfo.timeSigDenominator = 8;
    g_answerTime = true;
    std::vector<float> l (32), r (32);
    float* outs[2] = { l.data(), r.data() };
    for (int i = 0; i < 3; ++i)
        synth->processReplacing (nullptr, outs, 32); // the parts prepare their song contexts in their first blocks
    for (double tempo : { 2000.0, 96.0 }) // (a tempo of exactly 1 the arpeggiator slot reads as none)
    {
        g_timeInfo.tempo = tempo;
        synth->processReplacing (nullptr, outs, 32);
        const VDSP::SongInfo& song = *synth->Adaptor (9)->GetSongInfo();
        EXPECT_FLOAT_EQ (song.m_tempo, static_cast<float> (std::min (1000.0, std::max (1.0, tempo))));
        EXPECT_FLOAT_EQ (song.m_secondsPerQuarterNote, 60.0f / song.m_tempo);
        EXPECT_FLOAT_EQ (song.m_songGate, 1.0f);
    }
    g_timeInfo.flags = 0;
    synth->processReplacing (nullptr, outs, 32);
    EXPECT_FLOAT_EQ (synth->Adaptor (9)->GetSongInfo()->m_songGate, 0.0f); // stopped
    g_answerTime = false;
}

namespace
{
struct FakeSynthHost : DIZeruv::ISynthHost
{
    DIZeruv::ProcessingLock* GetProcessingLock() override
    {
        heldDuringCall = lock.state.load() == 2;
        return &lock;
    }
    bool IsRunning() override
    {
        lockHeldWhileAsked = lockHeldWhileAsked || lock.state.load() == 2;
        return running;
    }
    float GetSampleRate() override { return 48000.0f; }
    DIZeruv::ProcessingLock lock;
    bool running = false, heldDuringCall = false, lockHeldWhileAsked = false;
};
} // namespace

TEST (SynthOnTestEngine, TheSecondHostingInterfaceResetsUnderTheHostsLock)
{
#if KAVI_HAVE_SELFTEST_ENGINES
    VDSP::RegisterStaticSelfTestEngines();
#endif
    FakeSynthHost fakeHost;
    DIZeruv::ISynth* synth = testEngineFactory().CreateInstanceISynth (&fakeHost, "ignored");
    ASSERT_NE (synth, nullptr);
    auto* full = dynamic_cast<SynthWendrimMulti*> (synth);
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (full->GetHostPointer(), &fakeHost);
    synth->ISynth_Reset();
    EXPECT_TRUE (fakeHost.lockHeldWhileAsked);
    EXPECT_EQ (fakeHost.lock.state.load(), 0); // released again
    EXPECT_FLOAT_EQ (full->Adaptor (2)->GetSampleRate(), 48000.0f);
    EXPECT_GT (synth->GetPublicModSourceCount(), 0);
    char name[32] = "stale";
    synth->GetPublicModSourceName (0, name, sizeof (name));
    EXPECT_GT (std::strlen (name), 0u);
    synth->ISynth_AllNotesOff();
    synth->ISynth_Destroy();
}

TEST (SynthHosting, RunsThroughJuceVst2Hosting)
{
    std::unique_ptr<juce::AudioPluginInstance> instance (
        juce::VSTPluginFormat::createCustomVSTFromMainCall (reinterpret_cast<void*> (&Ombrelith__VSTMain), 44100.0, 256));
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Ombrelith");
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_EQ (instance->getParameters().size(), 18944);

    instance->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midiIn;
    midiIn.addEvent (juce::MidiMessage::noteOn (1, 36, 0.8f), 10);
    midiIn.addEvent (juce::MidiMessage::noteOff (1, 36), 200);
    instance->processBlock (buffer, midiIn);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, i)));
    // One stereo output bus: a host wires both channels, and a pad at the
    // centre sounds on both.
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    {
        float left = 0.0f, right = 0.0f;
        const juce::MidiBuffer none;
        for (int block = 0; block < 10; ++block)
        {
            juce::AudioBuffer<float> out (2, 256);
            out.clear();
            auto notes = block == 0 ? midiIn : none;
            instance->processBlock (out, notes);
            left += out.getRMSLevel (0, 0, 256);
            right += out.getRMSLevel (1, 0, 256);
        }
        EXPECT_GT (left, 1e-3f);
        EXPECT_FLOAT_EQ (left, right);
    }
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    EXPECT_GT (state.getSize(), 4095u); // the engine's whole state document
    const std::string bytes (static_cast<const char*> (state.getData()), state.getSize());
    EXPECT_NE (bytes.find ("synth_state_slot_16"), std::string::npos);
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    buffer.clear();
    instance->processBlock (buffer, midiIn);
    instance->releaseResources();
}

// Sixteen pads, each with its own cutoff and decay, hit at their own samples
// (a note-off each, `hold` samples on), rendered in host blocks of the sizes
// `blocks` gives in turn; `configure` sets the synth up before the first.
struct PadHit
{
    int at;
    int pad;
    int hold = 40;
};

std::vector<float> renderPadHits (const std::vector<PadHit>& hits, const std::vector<int>& pads,
                                  const std::vector<int>& blocks, int total,
                                  const std::function<void (SynthWendrimMulti&)>& configure)
{
    SynthPtr synth = makeSynth();
    std::vector<float> out (static_cast<size_t> (2 * total), 0.0f);
    EXPECT_NE (synth, nullptr);
    if (synth == nullptr || synth->Adaptor (0)->GetRoot() == nullptr)
        return out;
    configure (*synth);
    for (int p = 0; p < 16; ++p)
    {
        VDSP::VDSPAdaptor* a = synth->Adaptor (p);
        const std::string cutoff = "+" + std::to_string (24 + 3 * p) + ".00 st";
        const std::string decay = std::to_string (30 + 7 * p) + " ms";
        const std::pair<std::string, std::string> settings[] = {
            { "MixWaveLevel", "0.0 dB" }, { "MixSamLevel", "-oo dB" }, { "AmpS", "0 %" }, { "AmpA", "0.05 ms" },
            { "AmpD", decay },           { "Amp", "0.0 dB" },         { "Level", "0.0 dB" }, { "Cutoff", cutoff },
        };
        for (const auto& [name, text] : settings)
        {
            const int i = a->GetIndexForParamNamed (name.c_str());
            EXPECT_GE (i, 0) << name;
            if (i >= 0)
                a->SetParameterValue01 (i, a->GetControlInPort (i)->ConvertFromText01 (text.c_str()));
        }
    }
    std::vector<float> l, r;
    size_t nextBlock = 0;
    for (int from = 0; from < total;)
    {
        const int block = std::max (1, blocks[nextBlock++ % blocks.size()]);
        const int n = std::min (block, total - from);
        l.assign (static_cast<size_t> (n), 0.0f);
        r.assign (static_cast<size_t> (n), 0.0f);
        EventBlock events;
        for (const PadHit& h : hits)
            if (std::find (pads.begin(), pads.end(), h.pad) != pads.end())
            {
                if (h.at >= from && h.at < from + n)
                    events.add (midi (0x90, 36 + h.pad, 100, h.at - from));
                if (h.at + h.hold >= from && h.at + h.hold < from + n)
                    events.add (midi (0x80, 36 + h.pad, 0, h.at + h.hold - from));
            }
        if (! events.storage.empty())
            synth->processEvents (events.list());
        float* outs[2] = { l.data(), r.data() };
        synth->processReplacing (nullptr, outs, n);
        for (int i = 0; i < n; ++i)
        {
            out[static_cast<size_t> (2 * (from + i))] = l[static_cast<size_t> (i)];
            out[static_cast<size_t> (2 * (from + i) + 1)] = r[static_cast<size_t> (i)];
        }
        from += n;
    }
    return out;
}

void expectSameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    float peak = 0.0f;
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        peak = std::max (peak, std::fabs (a[i]));
        differing += std::memcmp (&a[i], &b[i], sizeof (float)) != 0 ? 1 : 0;
    }
    EXPECT_GT (peak, 1e-3f);
    EXPECT_EQ (differing, 0u);
}

// Pads running their sub-blocks in step (the one-voice drum filters of up
// to eight pads as the lanes of one vector) sound to the bit as pads
// rendering their blocks one after another: pads hit again while their
// last hit still rings (two voices, then one), in host blocks of 1, 7, 64,
// 512 and of changing sizes, on their own grids and on the shared one; then
// with the ladder batches four lanes wide (a processor reported without
// AVX), and in an offline render at eight times oversampling (sub-blocks of
// 256 samples, the longest a batch takes).
TEST (SynthPadsInStep, SoundTheSameToTheBitAsPadByPad)
{
    if (makeSynth()->Adaptor (0)->GetRoot() == nullptr)
        GTEST_SKIP() << "the drum voice graph is not part of this build";
    constexpr int kTotal = 6144;
    std::vector<PadHit> hits;
    std::vector<int> all;
    for (int p = 0; p < 16; ++p)
    {
        all.push_back (p);
        hits.push_back ({ 100 + 37 * p + 250 * (p % 4), p, 40 + 300 * (p % 2) });
        hits.push_back ({ 1300 + 53 * p, p, 40 });
        hits.push_back ({ 3000 + 11 * (p % 3), p, 2000 });
    }
    const std::vector<std::vector<int>> layouts = { { 1 }, { 7 }, { 64 }, { 512 }, { 13, 200, 1, 64, 700, 32 } };
    for (bool shared : { false, true })
        for (const auto& blocks : layouts)
        {
            SCOPED_TRACE (::testing::Message() << "shared grid " << shared << ", first block " << blocks[0]);
            const auto render = [&] (bool inStep) {
                return renderPadHits (hits, all, blocks, kTotal, [=] (SynthWendrimMulti& synth) {
                    synth.SetSharedSubBlockGrid (shared);
                    synth.SetPadsInStep (inStep);
                });
            };
            expectSameBits (render (true), render (false));
        }

    struct Setting
    {
        const char* name;
        int cpuLevel; // 0: the processor's own
        bool offline;
    };
    const std::vector<int> mixed = { 13, 200, 1, 64, 700, 32 };
    const auto render = [&] (const Setting& setting, bool inStep) {
        VFoundation::VCPUInfo::SetSIMDSupportOverride (setting.cpuLevel);
        auto out = renderPadHits (hits, all, mixed, kTotal, [&] (SynthWendrimMulti& synth) {
            synth.SetPadsInStep (inStep);
            if (setting.offline)
            {
                synth.SetOversampling (1, 8);
                g_processLevel = 4;
                synth.resume();
            }
        });
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        g_processLevel = 1;
        return out;
    };
    const std::vector<float> wide = render ({ "processor's own", 0, false }, true);
    for (const Setting& setting : { Setting { "four lanes", VFoundation::VCPUInfo::kSSE41, false },
                                    Setting { "offline", 0, true } })
    {
        SCOPED_TRACE (setting.name);
        const std::vector<float> stepped = render (setting, true);
        expectSameBits (stepped, render (setting, false));
        if (! setting.offline)
            expectSameBits (stepped, wide);
    }
}

// On the shared grid of sub-blocks every pad sounds as it does alone: the
// sixteen pads played together give the sum of each pad played alone, and
// the same as on each pad's own grid, within 1e-6 of the peak, in host
// blocks of 7 and of 512 samples. The pads hit at their own samples (a
// note-off each, 40 samples on), so that their sub-blocks are cut at one
// another's events.
TEST (SynthSharedGrid, EveryPadSoundsAsAloneWhenAllPadsShareOneGrid)
{
    constexpr int kTotal = 6144;
    std::vector<PadHit> hits;
    for (int p = 0; p < 16; ++p)
    {
        hits.push_back ({ 100 + 37 * p + 250 * (p % 4), p });
        hits.push_back ({ 3000 + 53 * p + 11 * (p % 3), p });
    }
    const auto render = [&] (const std::vector<int>& pads, int block, bool shared) {
        return renderPadHits (hits, pads, { block }, kTotal,
                              [shared] (SynthWendrimMulti& synth) { synth.SetSharedSubBlockGrid (shared); });
    };
    if (makeSynth()->Adaptor (0)->GetRoot() == nullptr)
        GTEST_SKIP() << "the drum voice graph is not part of this build";

    std::vector<int> all (16);
    for (int p = 0; p < 16; ++p)
        all[static_cast<size_t> (p)] = p;
    for (int block : { 7, 512 })
    {
        SCOPED_TRACE (::testing::Message() << "block " << block);
        const std::vector<float> together = render (all, block, true);
        std::vector<float> sum (together.size(), 0.0f);
        for (int p = 0; p < 16; ++p)
        {
            const std::vector<float> alone = render ({ p }, block, true);
            float padPeak = 0.0f;
            for (size_t i = 0; i < sum.size(); ++i)
            {
                sum[i] += alone[i];
                padPeak = std::max (padPeak, std::fabs (alone[i]));
            }
            EXPECT_GT (padPeak, 1e-3f) << "pad " << p;
        }
        const std::vector<float> ownGrids = render (all, block, false);
        float peak = 0.0f, worstSum = 0.0f, worstOwn = 0.0f;
        for (size_t i = 0; i < together.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (together[i])) << "sample " << i / 2;
            peak = std::max (peak, std::fabs (together[i]));
            worstSum = std::max (worstSum, std::fabs (together[i] - sum[i]));
            worstOwn = std::max (worstOwn, std::fabs (together[i] - ownGrids[i]));
        }
        EXPECT_GT (peak, 1e-3f);
        EXPECT_LE (worstSum, 1e-6f * std::max (1.0f, peak)) << "peak " << peak;
        EXPECT_LE (worstOwn, 1e-6f * std::max (1.0f, peak)) << "peak " << peak;
    }
}
