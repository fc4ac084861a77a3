// The engine adaptor over small graph files of its own: root choice by
// engine name and processor level, parameters and settings, sample-accurate
// block processing independent of the host block size, oversampling and the
// insert slots in the output chain.

#include "dsp/voices/tests/GraphBuildingSupport.h"
#include "dsp/voices/tests/StaticSelfTestEngines.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include "dsp/framework/VDSPGraph.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/VDSPGraphRoot.h"
#include "dsp/voices/VGraphInOut.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VXMLFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace VDSP;
using kavi::test::graph::add;
using kavi::test::graph::connect;
using kavi::test::graph::TestVoiceNode;
using VFoundation::VString;
using VFoundation::VXMLFile;

namespace
{
/** A stereo insert effect that adds 0.25 to every sample. */
class AdaptorTestFx : public VDSPNodeTmpl<AdaptorTestFx>
{
    V_DECLARE_CLASS (AdaptorTestFx)
    AdaptorTestFx() : VDSPNodeTmpl (TheClass()), m_amount ("Amount", 0.25f, 0.0f, 1.0f, sc_double)
    {
        m_in[0].SetName ("L");
        m_in[1].SetName ("R");
        m_out[0].SetName ("OutL");
        m_out[1].SetName ("OutR");
    }
    const char* GetDescriptorString() const override { return "Morvantix/Test/AdaptorTestFx"; }
    static const VDSPPortTable<AdaptorTestFx>& GetPortTable()
    {
        static const auto table = VDSPPortTable<AdaptorTestFx>()
                                      .In (&AdaptorTestFx::m_in)
                                      .Out (&AdaptorTestFx::m_out)
                                      .In (&AdaptorTestFx::m_amount);
        return table;
    }
    class Voice : public VDSPVoiceTmpl<AdaptorTestFx>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo* info)
        {
            const float add = m_node->m_amount.GetVoiceValue (0);
            for (int c = 0; c < 2; ++c)
                if (m_node->m_in[c].m_input != nullptr && m_node->m_out[c].m_buffer != nullptr)
                    for (int i = 0; i < info->m_blockLength; ++i)
                        m_node->m_out[c].m_buffer[i] = m_node->m_in[c].m_input[i] + add;
        }
    };
    SPortAudioIn m_in[2];
    SPortAudioOut m_out[2];
    SPortControlIn m_amount;
};
V_IMPLEMENT_CLASS (AdaptorTestFx, VDSPNode)

VDSPEngineFlags drumFlags()
{
    VDSPEngineFlags flags;
    const bool values[7] = { false, true, false, false, true, true, false };
    for (int i = 0; i < 7; ++i)
        flags.m_flags[i] = values[i];
    flags.m_values[0] = flags.m_values[1] = 3;
    return flags;
}

int factoryLevel = -1;
IDSPRoot* testFactory (const char* name, int level)
{
    factoryLevel = level;
    return std::string (name) == "Ombrelith" ? VDSPGraphRoot::New() : nullptr;
}

struct MidiList
{
    std::vector<VstMidiEvent> events;
    std::vector<VstEvent*> pointers;
    std::vector<char> storage;

    void add (int offset, int status, int d1, int d2)
    {
        VstMidiEvent e {};
        e.type = kVstMidiType;
        e.byteSize = sizeof (VstMidiEvent);
        e.deltaFrames = offset;
        e.midiData[0] = static_cast<char> (status);
        e.midiData[1] = static_cast<char> (d1);
        e.midiData[2] = static_cast<char> (d2);
        events.push_back (e);
    }
    /** The events whose offsets lie in [from, from + count), shifted to the block. */
    VstEvents* list (int from, int count)
    {
        pointers.clear();
        window.clear();
        for (const auto& e : events)
            if (e.deltaFrames >= from && e.deltaFrames < from + count)
            {
                window.push_back (e);
                window.back().deltaFrames -= from;
            }
        for (auto& e : window)
            pointers.push_back (reinterpret_cast<VstEvent*> (&e));
        storage.assign (sizeof (VstEvents) + sizeof (VstEvent*) * (pointers.size() + 2), 0);
        auto* l = reinterpret_cast<VstEvents*> (storage.data());
        l->numEvents = static_cast<int> (pointers.size());
        for (size_t i = 0; i < pointers.size(); ++i)
            l->events[i] = pointers[i];
        return l;
    }
    std::vector<VstMidiEvent> window;
};

class Adaptor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        TestVoiceNode::TheClass();
        AdaptorTestFx::TheClass();
        graphPath = writeGraph();
        installedFactory = VDSPAdaptor::GetRootFactory();
    }

    void TearDown() override
    {
        // Tests swap in factories of their own; the library's stays for the rest of the run.
        VDSPAdaptor::SetRootFactory (installedFactory);
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }

    /** MIDI "PlGate+" -> voice gate, parameter "Level" -> voice level, voice
        -> audio outs "OutL" and "OutR"; unconnected parameters "FxPower1",
        "GlobalFxPower" and "Hold". */
    static std::string writeGraph()
    {
        VDSPGraphRoot* r = VDSPGraphRoot::New();
        auto* midi = add<VMidiIn> (*r, "MidiIn");
        auto* voice = add<TestVoiceNode> (*r, "Voice");
        auto* level = add<VParamIn> (*r, "Level");
        add<VParamIn> (*r, "FxPower1");
        add<VParamIn> (*r, "GlobalFxPower");
        add<VParamIn> (*r, "Hold");
        auto* outL = add<VAudioOut> (*r, "OutL");
        auto* outR = add<VAudioOut> (*r, "OutR");
        connect (*r, midi, { kPortControlOut, 2 }, voice, { kPortControlIn, 0 });
        connect (*r, level, { kPortControlOut, 0 }, voice, { kPortControlIn, 1 });
        connect (*r, voice, { kPortAudioOut, 0 }, outL, { kPortAudioIn, 0 });
        connect (*r, voice, { kPortAudioOut, 0 }, outR, { kPortAudioIn, 0 });
        r->GetSongInfo()->Initialize (1, 4, 32, 96000.0f);
        r->SetUnisonCount (1);
        r->SetVoiceCount (4);
        const std::string path = kavi::test::makeScratchFolder ("adaptor").getChildFile ("Graph.dna").getFullPathName().toStdString();
        {
            VXMLFile f;
            EXPECT_TRUE (f.OpenFileForWrite (path.c_str(), "root", nullptr));
            f.WriteObject ("DNA_Machine", *r);
            f.CloseFile();
        }
        r->Release();
        return path;
    }

    std::unique_ptr<VDSPAdaptor> make (int blockLength = 32, int oversample = 1, VDSPEngineFlags flags = drumFlags())
    {
        auto a = std::make_unique<VDSPAdaptor> ("Ombrelith", graphPath.c_str(), flags, 4, 1, oversample, 32,
                                                blockLength, 96000.0f, 44100.0f, 2, 8, true);
        EXPECT_NE (a->GetRoot(), nullptr);
        if (a->GetRoot() != nullptr)
        {
            a->SetOutputGain (1.0f);
            a->SetParameterValue01 (a->GetIndexForParamNamed ("Level"), 0.5f);
        }
        return a;
    }

    /** Renders total samples in host blocks of hostBlock, events taken from midi. */
    static std::vector<float> render (VDSPAdaptor& a, MidiList& midi, int total, int hostBlock, int channel = 0)
    {
        std::vector<float> left (static_cast<size_t> (total)), right (static_cast<size_t> (total));
        for (int from = 0; from < total; from += hostBlock)
        {
            const int n = std::min (hostBlock, total - from);
            float* outs[2] = { left.data() + from, right.data() + from };
            a.StoreEvents (midi.list (from, n));
            a.Process (nullptr, outs, n, true, nullptr, false);
        }
        return channel == 0 ? left : right;
    }

    std::string graphPath;
    VDSPAdaptor::RootFactory installedFactory = nullptr;
};
} // namespace

TEST_F (Adaptor, RootIsBuiltForTheProcessorLevel)
{
    VDSPAdaptor::SetRootFactory (&testFactory);
    const struct
    {
        int maxVoices, probe, expectedLevel; // 0: no root
    } cases[] = {
        { 4, 4, 2 }, { 7, 3, 2 }, { 4, 2, 2 }, { 4, 1, 1 }, // below SSE4.1 the SSE2 root
        { 4, 999, 0 }, { 8, 3, 3 }, { 8, 4, 4 }, { 8, 1, 1 }, { 8, 999, 0 },
    };
    for (const auto& c : cases)
    {
        VFoundation::VCPUInfo::SetSIMDSupportOverride (c.probe);
        factoryLevel = -1;
        VDSPEngineFlags flags = drumFlags();
        VDSPAdaptor a ("Ombrelith", nullptr, flags, c.maxVoices, 1, 1, 32, 32, 96000.0f, 44100.0f, 2, 8, true);
        EXPECT_EQ (a.GetRoot() != nullptr, c.expectedLevel != 0) << c.maxVoices << " voices, probe " << c.probe;
        EXPECT_EQ (factoryLevel, c.expectedLevel == 0 ? -1 : c.expectedLevel)
            << c.maxVoices << " voices, probe " << c.probe;
    }

    // Unknown engines, missing factories and unreadable graph files leave no
    // root; such a part processes nothing and never crashes.
    VFoundation::VCPUInfo::SetSIMDSupportOverride (2);
    VDSPEngineFlags flags = drumFlags();
    VDSPAdaptor unknown ("Nonesuch", nullptr, flags, 4, 1, 1, 32, 32, 96000.0f, 44100.0f, 2, 8, true);
    EXPECT_EQ (unknown.GetRoot(), nullptr);
    VDSPAdaptor::SetRootFactory (nullptr);
    VDSPAdaptor noFactory ("Ombrelith", nullptr, flags, 4, 1, 1, 32, 32, 96000.0f, 44100.0f, 2, 8, true);
    EXPECT_EQ (noFactory.GetRoot(), nullptr);
    VDSPAdaptor badFile ("VaZedu", "/nonexistent/VaZedu.dna", flags, 4, 1, 1, 32, 32, 96000.0f, 44100.0f, 2, 8,
                         true);
    EXPECT_EQ (badFile.GetRoot(), nullptr);
    EXPECT_EQ (badFile.GetSerializable(), nullptr);
    std::vector<float> l (16, 3.0f), r (16, 3.0f);
    float* outs[2] = { l.data(), r.data() };
    badFile.Process (nullptr, outs, 16, true, nullptr, false);
    EXPECT_EQ (l[0], 3.0f);
}

TEST_F (Adaptor, GraphFileRootExposesItsParameters)
{
    auto a = make();
    ASSERT_NE (a->GetRoot(), nullptr);
    EXPECT_NE (a->GetSerializable(), nullptr);
    EXPECT_EQ (VDSPAdaptor::TheClass()->NewInstance(), nullptr);
    const int count = a->GetParameterCount();
    ASSERT_EQ (count, VDSPGraphRoot::kPerformanceCount + 4);
    const int level = a->GetIndexForParamNamed ("Level");
    ASSERT_GE (level, 0);

    a->SetParameterValue01 (level, 0.25f);
    EXPECT_FLOAT_EQ (a->GetParameterValue01 (level), 0.25f);
    EXPECT_FLOAT_EQ (a->GetParameterValueInternal01 (level), 0.25f);

    VString name;
    a->GetParameterName (level, name);
    EXPECT_STREQ (name.CString(), "Level");
    for (int bad : { -1, count })
    {
        a->GetParameterName (bad, name);
        EXPECT_STREQ (name.CString(), "-");
        EXPECT_EQ (a->GetControlInPort (bad), nullptr);
        EXPECT_EQ (a->GetParameterSnapMode (bad), 0);
    }
    a->GetParameterNameMod (0, level, name);
    EXPECT_STREQ (name.CString(), "LevelMod0");
    a->GetParameterNameMod (-1, level, name);
    EXPECT_STREQ (name.CString(), "-");

    SParameterInfo info;
    info.m_index = level;
    a->GetParameterInformationMod (0, info, VDSPPortConvert::kDisplay, true);
    EXPECT_STREQ (info.m_name, "LevelMod1");

    SParameterInfo wide;
    wide.m_index = level;
    wide.m_valueSupplied = 1;
    wide.m_value01 = 1.5f;
    a->GetParameterInformation (wide, VDSPPortConvert::kExact);
    EXPECT_EQ (std::string (wide.m_text).rfind ("!!1.5", 0), 0u) << wide.m_text;
    EXPECT_STREQ (wide.m_name, "Level");

    SParameterInfo outside;
    outside.m_index = count + 3;
    a->SetParameterInformation (outside);
    EXPECT_EQ (outside.m_value01, 0.0f);
}

TEST_F (Adaptor, SmoothedSetsFollowFlagTwo)
{
    for (bool smoothing : { false, true })
    {
        VDSPEngineFlags flags = drumFlags();
        flags.m_flags[2] = smoothing;
        auto a = make (32, 1, flags);
        const int level = a->GetIndexForParamNamed ("Level");
        const int hold = a->GetIndexForParamNamed ("Hold");
        a->SetParameterValue01Smooth (level, 0.9f);
        EXPECT_FLOAT_EQ (a->GetParameterValue01 (level), 0.9f);
        // Without smoothing the root has it at once; with it, only after blocks.
        EXPECT_EQ (std::fabs (a->GetParameterValueInternal01 (level) - 0.9f) < 1e-6f, ! smoothing);
        // A second parameter while the first is smoothing is applied at once.
        a->SetParameterValue01Smooth (hold, 0.7f);
        EXPECT_FLOAT_EQ (a->GetParameterValueInternal01 (hold), 0.7f);
        if (smoothing)
        {
            MidiList none;
            render (*a, none, 32 * 400, 32);
            EXPECT_NEAR (a->GetParameterValueInternal01 (level), 0.9f, 1e-6f);
        }
    }
}

TEST_F (Adaptor, SettingsAndOversamplingRoundTrip)
{
    auto a = make();
    VDSPAdaptorSettings& s = a->GetSettings();
    ASSERT_EQ (s.GetParameterCount(), 4);
    const char* names[] = { "VoiceCount", "UnisonCount", "OversampleRealtime", "OversampleRender" };
    for (int i = 0; i < 4; ++i)
    {
        VString name;
        s.GetParameterName (i, name);
        EXPECT_STREQ (name.CString(), names[i]);
    }
    const struct
    {
        int index;
        float set, expected;
    } cases[] = {
        { 0, 2.4f, 2.0f }, { 0, 2.5f, 3.0f }, { 1, 1.0f, 1.0f }, { 2, 0.0f, 1.0f },  { 2, 12.0f, 8.0f },
        { 2, 1.6f, 2.0f }, { 3, 4.0f, 4.0f }, { 3, -3.0f, 1.0f }, { 7, 5.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        s.SetParameterValue (c.index, c.set);
        EXPECT_EQ (s.GetParameterValue (c.index), c.expected) << "setting " << c.index << " = " << c.set;
    }

    // Render factors wait for the render level; level 3 counts as realtime.
    a->SetOversampleRealtime (2);
    a->SetOversampleRender (4);
    EXPECT_EQ (a->GetOversampleCurrent(), 2);
    EXPECT_TRUE (a->GetProcessLevelChanged (4));
    EXPECT_FALSE (a->GetProcessLevelChanged (3));
    a->SetProcessLevel (4);
    EXPECT_EQ (a->GetOversampleCurrent(), 4);
    a->SetOversampleRealtime (1);
    EXPECT_EQ (a->GetOversampleCurrent(), 4);
    a->SetProcessLevel (3);
    EXPECT_EQ (a->GetOversampleCurrent(), 1);
    EXPECT_TRUE (a->IsPrepared()); // rate changes prepare at once, off the audio thread
}

// A dynamic graph is laid out for the 32 lanes its vector workers address,
// while the part's own voice count limits the voices that play.
TEST_F (Adaptor, DynamicGraphOfFewVoicesHasRowsOf32Lanes)
{
    auto a = make(); // a part of 4 voices
    ASSERT_NE (a->GetRoot(), nullptr);
    EXPECT_EQ (a->GetSongInfo()->m_maxVoices, kDispatchRowLanes);
    EXPECT_EQ (a->GetSongInfo()->m_modRowPitch, kDispatchRowLanes);
    EXPECT_EQ (a->GetRoot()->GetGraph()->NodeNamed ("Voice")->AllocatedVoiceCount(), kDispatchRowLanes);
    EXPECT_EQ (a->GetVoiceCount(), 4);
    a->GetSettings().SetParameterValue (0, 12.0f);
    EXPECT_EQ (a->GetVoiceCount(), 4);
    a->GetSettings().SetParameterValue (0, 2.0f);
    EXPECT_EQ (a->GetVoiceCount(), 2);
}

TEST_F (Adaptor, OutputIsSampleAccurateAndIndependentOfTheHostBlock)
{
    // A note-off is moved two samples earlier inside its host block.
    MidiList withOff;
    withOff.add (10, 0x90, 60, 100);
    withOff.add (203, 0x80, 60, 0);
    auto one = make();
    const auto whole = render (*one, withOff, 640, 640);
    for (int s = 0; s < 640; ++s)
        ASSERT_NEAR (whole[static_cast<size_t> (s)], (s >= 10 && s < 201) ? 0.5f : 0.0f, 1e-5f) << s; // mix ramp rounding

    // The same note in one host block or in many small ones: sub-blocks are
    // cut at the event and at the clock ticks (every ~230 samples) alike.
    // (The test voice reports no level, so the MIDI root retires it after a
    // number of sub-blocks: host blocks stay long enough to keep it alive.)
    MidiList note;
    note.add (10, 0x90, 60, 100);
    constexpr int total = 640;
    auto reference = make();
    const auto expected = render (*reference, note, total, total);
    for (int hostBlock : { 7, 16, 33 })
    {
        auto other = make();
        const auto pieces = render (*other, note, total, hostBlock);
        for (int s = 0; s < total; ++s)
            ASSERT_NEAR (pieces[static_cast<size_t> (s)], expected[static_cast<size_t> (s)], 1e-5f) // mix ramp rounding
                << "host block " << hostBlock << ", sample " << s;
        EXPECT_NEAR (other->GetSongInfo()->m_songPhase, reference->GetSongInfo()->m_songPhase, 1e-9);
    }
}

TEST_F (Adaptor, PartsSumIntoSharedBuffersAndSilentPartsAreSkipped)
{
    auto a = make();
    auto b = make();
    MidiList midi;
    midi.add (0, 0x90, 60, 100);
    std::vector<float> l (32, 9.0f), r (32, 9.0f);
    float* outs[2] = { l.data(), r.data() };
    a->StoreEvents (midi.list (0, 32));
    a->Process (nullptr, outs, 32, true, nullptr, false);
    b->StoreEvents (midi.list (0, 32));
    b->Process (nullptr, outs, 32, false, nullptr, false);
    EXPECT_NEAR (l[5], 1.0f, 1e-6f);
    EXPECT_NEAR (r[31], 1.0f, 1e-6f);

    // A silent part adds nothing; its song position runs on with the
    // stream, as that of a part that played.
    auto silent = make();
    silent->SetVU (0.0f, 0.0f);
    silent->StoreEvents (midi.list (0, 32));
    silent->Process (nullptr, outs, 32, false, nullptr, true);
    EXPECT_NEAR (l[5], 1.0f, 1e-6f);
    EXPECT_NEAR (silent->GetSongInfo()->m_songPhase, a->GetSongInfo()->m_songPhase, 1e-12);
}

TEST_F (Adaptor, AQuietPartSleepsAfterItsHoldAndANoteWakesItOnItsSample)
{
    auto a = make();
    EXPECT_TRUE (a->IsAsleep()) << "a new part sleeps until its first note";

    // The note-on raises the meters as the synth shell does; the part plays
    // from the note's own sample, then falls asleep once its output has been
    // quiet for the hold time (0.1 s at 44.1 kHz).
    MidiList midi;
    midi.add (13, 0x90, 60, 100);
    midi.add (200, 0x80, 60, 0);
    const int hold = static_cast<int> (VDSPAdaptor::kQuietHoldSeconds * 44100.0f);
    const int total = 200 + hold + 256;
    std::vector<float> left (static_cast<size_t> (total)), right (static_cast<size_t> (total));
    std::vector<bool> asleep (static_cast<size_t> (total));
    a->SetVU (2.0f, 2.0f);
    for (int from = 0; from < total; from += 64)
    {
        const int n = std::min (64, total - from);
        float* outs[2] = { left.data() + from, right.data() + from };
        a->StoreEvents (midi.list (from, n));
        a->Process (nullptr, outs, n, true, nullptr, true);
        for (int i = 0; i < n; ++i)
            asleep[static_cast<size_t> (from + i)] = a->IsAsleep();
    }
    EXPECT_EQ (left[12], 0.0f);
    EXPECT_NEAR (left[13], 0.5f, 1e-6f);
    EXPECT_NEAR (right[13], 0.5f, 1e-6f);
    // (The test voice reports no level: the MIDI root retires it early.)
    int last = 13;
    while (last + 1 < total && left[static_cast<size_t> (last + 1)] != 0.0f)
        ++last;
    ASSERT_LT (last + hold + 64, total);
    EXPECT_FALSE (asleep[static_cast<size_t> (last + hold - 64)]) << "asleep before the hold has passed";
    EXPECT_TRUE (asleep[static_cast<size_t> (last + hold + 64)]) << "awake after the hold";
    for (int s = last + 1; s < total; ++s)
        ASSERT_EQ (left[static_cast<size_t> (s)], 0.0f) << s;
}

TEST_F (Adaptor, OversampledBlocksFitTheEngineBuffers)
{
    for (int factor : { 2, 8 })
    {
        auto a = make (32, factor);
        ASSERT_EQ (a->GetOversampleCurrent(), factor);
        // 44.1 kHz x 8 exceeds the 96 kHz maximum: the block context lowers it.
        const int used = a->GetSongInfo()->m_oversample;
        EXPECT_GE (a->GetEngineRowLength(), 32 * used);
        EXPECT_GE (a->GetEngineRowLength(), 32 * VDSPAdaptor::kMaxOversample);
        MidiList midi;
        midi.add (0, 0x90, 60, 100);
        const auto out = render (*a, midi, 32 * 64, 32, 1);
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_NEAR (out.back(), 0.5f, 0.01f) << "factor " << factor;
    }
}

TEST_F (Adaptor, InsertSlotsRunInTheChainWhenSwitchedOn)
{
    const struct
    {
        float fxPower1, globalFxPower, expected;
    } cases[] = {
        { 1.0f, 1.0f, 0.75f }, // slot 1 adds 0.25 after the wet ramp
        { 0.0f, 1.0f, 0.5f },  // slot switched off
        { 1.0f, 0.3f, 0.5f },  // all slots bypassed
    };
    for (const auto& c : cases)
    {
        auto a = make();
        VDSPNodeAdaptorMod* slot = a->GetInsertSlot (0);
        VDSPNodeAdaptorMod::NodeStringState saved;
        saved.m_effectClass = "AdaptorTestFx";
        auto state = slot->CreateNodeStateFromStringState (saved, nullptr);
        ASSERT_NE (state->GetNode(), nullptr);
        slot->PublishNode (state.get());
        a->SetParameterValue01 (a->GetIndexForParamNamed ("FxPower1"), c.fxPower1);
        a->SetParameterValue01 (a->GetIndexForParamNamed ("GlobalFxPower"), c.globalFxPower);
        MidiList midi;
        midi.add (0, 0x90, 60, 100);
        const auto out = render (*a, midi, 32 * 200, 32); // the wet ramp closes 1/8 per block
        EXPECT_NEAR (out.back(), c.expected, 1e-4f) << c.fxPower1 << " " << c.globalFxPower;
    }
}

// A generated drum graph's matrix is 16 rows of 4 lanes, 64 floats in all:
// the insert slots step through it by the row pitch the root publishes, so
// they read the voice's own lane and never run past the matrix's buffer.
TEST_F (Adaptor, InsertSlotsReadAGeneratedGraphsNarrowModulationRows)
{
    ASSERT_TRUE (RegisterStaticSelfTestEngines());
    VDSPAdaptor::SetRootFactory (&DSPRootFactory::NewDSPRoot);
    VDSPEngineFlags flags = drumFlags();
    VDSPAdaptor a (kStaticSelfTestEngine4, nullptr, flags, 4, 1, 1, 32, 32, 96000.0f, 44100.0f, 2, 8, true);
    ASSERT_NE (a.GetRoot(), nullptr);
    SongInfo* info = a.GetSongInfo();
    ASSERT_EQ (info->m_modFrame, a.GetRoot()->GetTransmod()->GetTransmodPointer());
    ASSERT_EQ (info->m_modSlotCount, 16);
    ASSERT_EQ (info->m_modRowPitch, 4);

    float* frame = info->m_modFrame;
    std::fill_n (frame, 16 * 4, 0.0f);
    frame[1 * 4 + 2] = 1.0f;  // slot 1, voice 2
    frame[15 * 4 + 2] = 0.5f; // slot 15, voice 2: the last float but one
    VDSPNodeAdaptorMod* slot = a.GetInsertSlot (0);
    VDSPNodeAdaptorMod::NodeStringState saved;
    saved.m_effectClass = "AdaptorTestFx";
    auto state = slot->CreateNodeStateFromStringState (saved, nullptr);
    ASSERT_NE (state->GetNode(), nullptr);
    state->SetParameterValue01 (0, 0.25f);
    state->SetParameterValueMod01 (0, 1, 0.5f);
    state->SetParameterValueMod01 (0, 15, 0.2f);
    slot->PublishNode (state.get());

    info->m_newestVoice = 2;
    info->m_arpVoiceIndex = -1;
    slot->ProcessCommon (info);
    ASSERT_EQ (slot->GetNodeDSP(), state.get());
    EXPECT_FLOAT_EQ (slot->ParamValue (0), state->GetNode()->ControlIn (0)->GetValueFromValue01 (0.85f));
}

TEST_F (Adaptor, SustainControllerSetsHoldBeforeTheMidiRoot)
{
    struct Callback : VDSPAdaptor::ITickCallback
    {
        void TickCallback() override { ++ticks; }
        void InvalidateParameter (int index) override { invalidated.push_back (index); }
        int ticks = 0;
        std::vector<int> invalidated;
    } callback;
    VDSPEngineFlags flags = drumFlags();
    flags.m_flags[2] = true;
    auto a = make (32, 1, flags);
    MidiList midi;
    midi.add (4, 0xB0, 64, 127);
    a->StoreEvents (midi.list (0, 32));
    std::vector<float> l (32), r (32);
    float* outs[2] = { l.data(), r.data() };
    a->Process (nullptr, outs, 32, true, &callback, false);
    const int hold = a->GetIndexForParamNamed ("Hold");
    EXPECT_FLOAT_EQ (a->GetParameterValue01 (hold), 1.0f);
    EXPECT_EQ (callback.invalidated, std::vector<int> { hold });
    EXPECT_GE (callback.ticks, 2); // the event split the block
}

// The 96-per-quarter clock pulses on its ticks whatever else cuts the block:
// an event just before a tick ends its sub-block first, and the tick still
// comes, on its own sample. (A graph whose voice plays the clock pulse while
// its note is held; the controller messages change nothing else.)
TEST_F (Adaptor, ClockTicksKeepTheirSamplesWhenAnEventFallsJustBefore)
{
    VDSPGraphRoot* r = VDSPGraphRoot::New();
    auto* midi = add<VMidiIn> (*r, "MidiIn");
    auto* voice = add<TestVoiceNode> (*r, "Voice");
    add<VParamIn> (*r, "Level"); // set by make(), not connected
    auto* outL = add<VAudioOut> (*r, "OutL");
    auto* outR = add<VAudioOut> (*r, "OutR");
    connect (*r, midi, { kPortControlOut, 2 }, voice, { kPortControlIn, 0 });
    connect (*r, midi, { kPortControlOut, 10 }, voice, { kPortControlIn, 1 });
    connect (*r, voice, { kPortAudioOut, 0 }, outL, { kPortAudioIn, 0 });
    connect (*r, voice, { kPortAudioOut, 0 }, outR, { kPortAudioIn, 0 });
    r->GetSongInfo()->Initialize (1, 4, 32, 96000.0f);
    r->SetUnisonCount (1);
    r->SetVoiceCount (4);
    const std::string path = kavi::test::makeScratchFolder ("adaptor").getChildFile ("Clock.dna").getFullPathName().toStdString();
    {
        VXMLFile f;
        ASSERT_TRUE (f.OpenFileForWrite (path.c_str(), "root", nullptr));
        f.WriteObject ("DNA_Machine", *r);
        f.CloseFile();
    }
    r->Release();
    graphPath = path;

    constexpr int total = 1024;
    // The samples where the pulse rises (the voice plays 1.5 on it, 0.5 off it).
    const auto pulses = [&] (int controllerAt) {
        MidiList events;
        events.add (0, 0x90, 60, 100);
        if (controllerAt >= 0)
            events.add (controllerAt, 0xB0, 1, 64);
        auto part = make();
        const std::vector<float> out = render (*part, events, total, total);
        std::vector<int> rises;
        for (int s = 1; s < total; ++s)
            if (out[static_cast<size_t> (s)] > 1.0f && out[static_cast<size_t> (s - 1)] < 1.0f)
                rises.push_back (s);
        return rises;
    };
    const std::vector<int> clean = pulses (-1);
    ASSERT_EQ (clean.size(), 4u); // about 229.7 samples apart at 44.1 kHz and 120 quarters a minute
    EXPECT_EQ (clean[0], 229);
    for (int at = 200; at < 240; ++at) // around the first tick
        EXPECT_EQ (pulses (at), clean) << "controller at " << at;
}
