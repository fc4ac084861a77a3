// A pad's sound between the running parts, the float and string states, the
// engine chunk, kit and pad preset files and the drum-kit interface. The
// parts run the frame's self-check engine, whose parameters are the five
// performance inputs, "Pitch", "Level" and "Spare".

#include "synth_engine/DIZeruvFactory.h"
#include "synth_engine/SynthWendrimMulti.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VDSPGraphRoot.h"
#include "foundation/VXMLFile.h"
#include "tests/support/TestEnvironment.h"
#if KAVI_HAVE_SELFTEST_ENGINES
#include "dsp/voices/tests/StaticSelfTestEngines.h"
#endif

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>
#include <string>

using namespace SynthEngine;

namespace
{
VstIntPtr quietHost (AEffect*, int opcode, int, VstIntPtr, void*, float) { return opcode == 1 ? 2400 : 0; }

struct Closer
{
    void operator() (SynthWendrimMulti* s) const
    {
        AEffect* e = s->getAeffect();
        e->dispatcher (e, 1, 0, 0, nullptr, 0.0f);
    }
};
using SynthPtr = std::unique_ptr<SynthWendrimMulti, Closer>;

SynthPtr makeSynth()
{
#if KAVI_HAVE_SELFTEST_ENGINES
    VDSP::RegisterStaticSelfTestEngines();
#endif
    static SynthWendrimMultiFactory* factory = new SynthWendrimMultiFactory (VDSP::DSPRootFactory::kSelfTestEngine4, nullptr);
    return SynthPtr (factory->CreateSynth (&quietHost));
}

constexpr int kPitch = 5, kLevel = 6;

struct KitTest : ::testing::Test
{
    void SetUp() override
    {
        synth = makeSynth();
        ASSERT_NE (synth, nullptr);
        ASSERT_NE (synth->Adaptor (0)->GetRoot(), nullptr);
        presets = juce::File (synth->PatchManager().userRoot).getChildFile ("Presets");
        presets.createDirectory();
        settle (*synth);
    }
    /** Blocks until the start-up state has reached the parts, as a running host would. */
    void settle (SynthWendrimMulti& s)
    {
        for (int i = 0; i < 3; ++i)
            render (s);
    }
    void TearDown() override
    {
        synth.reset();
        juce::File (makeFolderPath()).deleteRecursively();
    }
    std::string makeFolderPath() const { return presets.getParentDirectory().getFullPathName().toStdString(); }
    std::string file (const char* name) const { return presets.getChildFile (name).getFullPathName().toStdString(); }
    void setPad (SynthWendrimMulti& s, int pad, float pitch, float level)
    {
        s.Adaptor (pad)->SetParameterValue01 (kPitch, pitch);
        s.Adaptor (pad)->SetParameterValue01 (kLevel, level);
    }
    void render (SynthWendrimMulti& s)
    {
        float l[32] = {}, r[32] = {};
        float* outs[2] = { l, r };
        s.processReplacing (nullptr, outs, 32);
    }
    SynthPtr synth;
    juce::File presets;
};
} // namespace

TEST_F (KitTest, StringStatesCarryValuesByNameAndLoadBackIntoFloats)
{
    setPad (*synth, 3, 0.25f, 0.75f);
    SynthFloatState floats;
    SynthStringState strings;
    synth->CopyDSPToFloats (floats, 3);
    EXPECT_FLOAT_EQ (floats.preset.values[kPitch], 0.25f);
    synth->SaveFloatStateToStringState (floats, strings, 3);
    EXPECT_EQ (strings.preset.version, 2000);
    bool sawPitch = false, sawVoices = false;
    for (int t = 0; t < strings.preset.params.Count(); ++t)
    {
        sawPitch = sawPitch || std::strcmp (strings.preset.params[t]->name.CString(), "Pitch") == 0;
        sawVoices = sawVoices || std::strcmp (strings.preset.params[t]->name.CString(), "VoiceCount") == 0;
    }
    EXPECT_TRUE (sawPitch);
    EXPECT_TRUE (sawVoices);

    SynthFloatState loaded;
    synth->LoadFloatStateFromStringState (strings, loaded, 7);
    EXPECT_NEAR (loaded.preset.values[kPitch], 0.25f, 1e-4f);
    EXPECT_NEAR (loaded.preset.values[kLevel], 0.75f, 1e-4f);
    EXPECT_EQ (loaded.insertStates.Count(), 6); // blank slots fill the six places
}

TEST_F (KitTest, TuplesMatchNamesExactlyAndLockedParametersKeepTheirValue)
{
    SynthFloatState state;
    synth->CopyDSPToFloats (state, 2);
    SynthFloatPreset& fp = state.preset;
    VDSP::VDSPAdaptor* a = synth->Adaptor (2);
    const float before = fp.values[kLevel];
    synth->SetFloatValueFromTuple (SynthParamTuple ("level", "0.9"), fp, a, 2); // wrong case: no match
    EXPECT_FLOAT_EQ (fp.values[kLevel], before);
    synth->SetFloatValueFromTuple (SynthParamTuple ("Level", ""), fp, a, 2); // empty value: ignored
    EXPECT_FLOAT_EQ (fp.values[kLevel], before);
    synth->SetFloatValueFromTuple (SynthParamTuple ("voicecount", "0"), fp, a, 2); // special names ignore case
    EXPECT_EQ (fp.voiceCount, 1);
    synth->SetFloatValueFromTuple (SynthParamTuple ("UNISONCOUNT", "3"), fp, a, 2);
    EXPECT_EQ (fp.unisonCount, 3);
    synth->SetFloatValueFromTuple (SynthParamTuple ("ModMute99", "1"), fp, a, 2); // no such slot

    synth->ParamManager (2).Slot (kLevel).lock = 1;
    VFoundation::VString text;
    VDSP::SParameterInfo info;
    info.m_valueSupplied = 1;
    info.m_index = kLevel;
    info.m_value01 = 0.9f;
    a->GetParameterInformation (info, VDSP::VDSPPortConvert::kExact);
    synth->SetFloatValueFromTuple (SynthParamTuple ("Level", info.m_text), fp, a, 2);
    EXPECT_FLOAT_EQ (fp.values[kLevel], before); // locked
    synth->ParamManager (2).Slot (kLevel).lock = 0;
    synth->SetFloatValueFromTuple (SynthParamTuple ("Level", info.m_text), fp, a, 2);
    EXPECT_NEAR (fp.values[kLevel], 0.9f, 1e-4f);
}

TEST_F (KitTest, TheChunkRoundTripsEveryPad)
{
    for (int p = 0; p < 16; ++p)
        setPad (*synth, p, 0.05f * static_cast<float> (p), 0.9f - 0.05f * static_cast<float> (p));
    void* data = nullptr;
    const int size = synth->getAeffect()->dispatcher (synth->getAeffect(), 23, 0, 0, &data, 0.0f);
    ASSERT_GT (size, 4095);
    const std::string bytes (static_cast<const char*> (data), static_cast<size_t> (size));
    EXPECT_NE (bytes.find ("synth_state_slot_16"), std::string::npos);
    EXPECT_EQ (synth->UUID().Length(), 32u);

    SynthPtr other = makeSynth();
    ASSERT_NE (other, nullptr);
    settle (*other);
    other->getAeffect()->dispatcher (other->getAeffect(), 24, 0, size, const_cast<char*> (bytes.data()), 0.0f);
    settle (*other); // the audio thread takes the loaded state over in its next blocks
    for (int p = 0; p < 16; ++p)
    {
        EXPECT_NEAR (other->Adaptor (p)->GetParameterValue01 (kPitch), 0.05f * static_cast<float> (p), 1e-4f) << p;
        EXPECT_NEAR (other->Adaptor (p)->GetParameterValue01 (kLevel), 0.9f - 0.05f * static_cast<float> (p), 1e-4f) << p;
    }
    EXPECT_STREQ (other->UUID().CString(), synth->UUID().CString());

    // Before any audio block the watchdog hands the state over at once.
    SynthPtr fresh = makeSynth();
    ASSERT_NE (fresh, nullptr);
    fresh->setChunk (const_cast<char*> (bytes.data()), size, 0);
    EXPECT_NEAR (fresh->Adaptor (7)->GetParameterValue01 (kPitch), 0.35f, 1e-4f);

    // A chunk that does not parse changes nothing and is reported.
    std::string junk (5000, 'x');
    other->setChunk (junk.data(), static_cast<int> (junk.size()), 0);
    EXPECT_NEAR (other->Adaptor (4)->GetParameterValue01 (kPitch), 0.2f, 1e-4f);
}

namespace
{
std::string saveChunk (SynthWendrimMulti& s)
{
    void* data = nullptr;
    const int size = static_cast<int> (s.getAeffect()->dispatcher (s.getAeffect(), 23, 0, 0, &data, 0.0f));
    return data != nullptr && size > 0 ? std::string (static_cast<const char*> (data), static_cast<size_t> (size)) : std::string();
}

/** Where two documents part, with some text of each around it. */
std::string firstDifference (const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return "same";
    const size_t from = at > 80 ? at - 80 : 0;
    return "at " + std::to_string (at) + ":\n  " + a.substr (from, 200) + "\n  " + b.substr (from, 200);
}
} // namespace

// Saving, loading into a fresh engine and saving again gives the same bytes:
// empty routes stay empty and values written as text do not creep.
TEST_F (KitTest, ASavedChunkSavesAgainByteForByteAfterALoad)
{
    const auto reloaded = [this] (const std::string& bytes) {
        SynthPtr other = makeSynth();
        other->getAeffect()->dispatcher (other->getAeffect(), 24, 0, static_cast<VstIntPtr> (bytes.size()),
                                         const_cast<char*> (bytes.data()), 0.0f);
        settle (*other);
        return other;
    };
    const auto expectStable = [&] (const char* what) {
        const std::string first = saveChunk (*synth);
        ASSERT_GT (first.size(), 4095u) << what;
        SynthPtr second = reloaded (first);
        const std::string again = saveChunk (*second);
        EXPECT_EQ (firstDifference (again, first), "same") << what;
        // A second generation stays put as well.
        EXPECT_EQ (firstDifference (saveChunk (*reloaded (again)), first), "same") << what;
    };

    expectStable ("fresh defaults");
    EXPECT_NE (saveChunk (*synth).find ("name=\"AuxModSource0\" />"), std::string::npos);

    // Values whose texts the readings do not invert exactly, all over the range.
    const float values[] = { 0.75f, 0.7500903f, 0.6123457f, 0.0131f, 0.999999f, 0.3333333f, 0.1f, 0.5f, 0.87654321f };
    for (int p = 0; p < 16; ++p)
    {
        VDSP::VDSPAdaptor* a = synth->Adaptor (p);
        for (int i = 0; i < a->GetParameterCount(); ++i)
            a->SetParameterValue01 (i, values[static_cast<size_t> (p + i) % (sizeof (values) / sizeof (values[0]))]);
    }
    settle (*synth);
    expectStable ("values set");
}

// The same through the drum engine itself, whose levels are written in dB
// through converters whose text and reading forms are not exact inverses.
TEST (DrumEngineChunk, LevelsWrittenInDecibelsSaveAgainUnchanged)
{
    static SynthWendrimMultiFactory* factory = new SynthWendrimMultiFactory();
    SynthPtr synth (factory->CreateSynth (&quietHost));
    ASSERT_NE (synth, nullptr);
    if (synth->Adaptor (0) == nullptr || synth->Adaptor (0)->GetRoot() == nullptr)
        GTEST_SKIP() << "the build holds no drum engine";
    const auto run = [] (SynthWendrimMulti& s) {
        float l[32] = {}, r[32] = {};
        float* outs[2] = { l, r };
        for (int i = 0; i < 3; ++i)
            s.processReplacing (nullptr, outs, 32);
    };
    run (*synth);

    struct Setting
    {
        const char* name;
        const char* text;
    };
    const Setting settings[] = {
        { "Amp", "0.0005218 dB" },           { "Level", "0.0005218 dB" },        { "SampGrainAmp", "0.0005218 dB" },
        { "FiltDrive", "-5.9990554 dB" },    { "MasterVolume", "-12.4159380 dB" }, { "Amp", "-31.25 dB" },
    };
    for (int p = 0; p < 16; ++p)
    {
        VDSP::VDSPAdaptor* a = synth->Adaptor (p);
        const Setting& first = settings[static_cast<size_t> (p) % 6];
        for (const Setting& s : { first, settings[(static_cast<size_t> (p) + 1) % 6] })
        {
            const int index = a->GetIndexForParamNamed (s.name);
            if (index < 0)
                continue;
            const VDSP::SPortControlIn* port = a->GetControlInPort (index);
            ASSERT_NE (port, nullptr) << s.name;
            a->SetParameterValue01 (index, port->ConvertFromText01Exact (s.text, VDSP::VDSPPortConvert::kExact));
        }
    }
    run (*synth);

    const std::string first = saveChunk (*synth);
    ASSERT_GT (first.size(), 4095u);
    std::string previous = first;
    for (int generation = 0; generation < 2; ++generation)
    {
        SynthPtr other (factory->CreateSynth (&quietHost));
        run (*other);
        other->getAeffect()->dispatcher (other->getAeffect(), 24, 0, static_cast<VstIntPtr> (previous.size()),
                                         const_cast<char*> (previous.data()), 0.0f);
        run (*other);
        previous = saveChunk (*other);
        EXPECT_EQ (firstDifference (previous, first), "same") << "generation " << generation;
    }
}

// A saved text loads to a value that writes that text again, staying by the
// converter's reading; a text no value writes (older, shorter, hand-written)
// keeps the reading itself.
TEST (DrumEngineChunk, SavedTextsLoadToValuesThatWriteThemAgain)
{
    static SynthWendrimMultiFactory* factory = new SynthWendrimMultiFactory();
    SynthPtr synth (factory->CreateSynth (&quietHost));
    ASSERT_NE (synth, nullptr);
    VDSP::VDSPAdaptor* a = synth->Adaptor (0);
    if (a == nullptr || a->GetRoot() == nullptr)
        GTEST_SKIP() << "the build holds no drum engine";
    SynthFloatState state;
    synth->CopyDSPToFloats (state, 0);

    struct Case
    {
        const char* name;
        const char* text;
        bool writtenByEngine;
    };
    const Case cases[] = {
        { "Amp", "0.0005218 dB", true },         { "SampGrainAmp", "0.0005218 dB", true },
        { "FiltDrive", "-5.9990554 dB", true },  { "MasterVolume", "-12.4159380 dB", true },
        { "Amp", "-6 dB", false },               { "MasterVolume", "-12.4 dB", false },
    };
    for (const Case& c : cases)
    {
        const int index = a->GetIndexForParamNamed (c.name);
        ASSERT_GE (index, 0) << c.name;
        const float reading = a->GetControlInPort (index)->ConvertFromText01Exact (c.text, VDSP::VDSPPortConvert::kExact);
        synth->SetFloatValueFromTuple (SynthParamTuple (c.name, c.text), state.preset, a, 0);
        const float loaded = state.preset.values[static_cast<size_t> (index)];
        VDSP::SParameterInfo info;
        info.m_valueSupplied = 1;
        info.m_index = index;
        info.m_value01 = loaded;
        a->GetParameterInformation (info, VDSP::VDSPPortConvert::kExact);
        if (c.writtenByEngine)
        {
            EXPECT_STREQ (info.m_text, c.text) << c.name;
            EXPECT_NEAR (loaded, reading, 1e-4f) << c.name << " " << c.text;
        }
        else
            EXPECT_EQ (loaded, reading) << c.name << " " << c.text;
    }
}

TEST_F (KitTest, ChunksAreToldApartBySizeAndPathsMustBeTheEnginesOwn)
{
    setPad (*synth, 0, 0.3f, 0.3f);
    ASSERT_TRUE (synth->SaveKit (file ("Alpha.KaviFrameSelfTest4"), false));
    setPad (*synth, 0, 0.8f, 0.8f);

    char nine[9] = { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i' };
    synth->setChunk (nine, 9, 0);
    EXPECT_EQ (synth->CurrentPresetPath(), "");

    // A path outside the engine's folders is never opened, however short.
    const juce::File outside = juce::File::createTempFile ("kit");
    synth->SaveKit (outside.getFullPathName().toStdString(), false);
    std::string outsidePath = outside.getFullPathName().toStdString();
    synth->setChunk (outsidePath.data(), static_cast<int> (outsidePath.size()), 0);
    EXPECT_NEAR (synth->Adaptor (0)->GetParameterValue01 (kPitch), 0.8f, 1e-4f);
    EXPECT_NE (synth->ProgramName(), outside.getFileNameWithoutExtension().toStdString());
    std::string escape = file ("../../../../etc/passwd");
    synth->setChunk (escape.data(), static_cast<int> (escape.size()), 0);

    // A folder registered as the sound library's is trusted like the engine's own.
    SynthWendrimMulti::AddTrustedPresetFolder (outside.getParentDirectory().getFullPathName().toStdString());
    synth->setChunk (outsidePath.data(), static_cast<int> (outsidePath.size()), 0);
    EXPECT_EQ (synth->ProgramName(), outside.getFileNameWithoutExtension().toStdString());
    outside.deleteFile();

    std::string kit = file ("Alpha.KaviFrameSelfTest4");
    synth->setChunk (kit.data(), static_cast<int> (kit.size()), 1);
    EXPECT_EQ (synth->ProgramName(), "Alpha");
    EXPECT_EQ (synth->LastPath(), kit);
    render (*synth); // the kit reaches the parts in the audio thread's flush
    render (*synth);
    EXPECT_NEAR (synth->Adaptor (0)->GetParameterValue01 (kPitch), 0.3f, 1e-4f);

    // A folder adds a preset folder and refreshes the program list.
    const juce::File extra = presets.getParentDirectory().getChildFile ("Extra");
    extra.createDirectory();
    synth->SaveKit (extra.getChildFile ("Beta.KaviFrameSelfTest4").getFullPathName().toStdString(), false);
    std::string folder = extra.getFullPathName().toStdString();
    synth->setChunk (folder.data(), static_cast<int> (folder.size()), 0);
    EXPECT_NE (synth->PatchManager().patches.FindPatchMatchingName ("Beta"), nullptr);
    EXPECT_EQ (synth->getAeffect()->numPrograms, static_cast<int> (synth->PatchManager().patches.size()));
}

TEST_F (KitTest, PadChunksLoadOnePadAndLongProgramNamesStillMatch)
{
    setPad (*synth, 0, 0.6f, 0.6f);
    ASSERT_TRUE (synth->SavePad (file ("Snappy.pad"), 0, false));
    setPad (*synth, 0, 0.1f, 0.1f);
    std::string pad = file ("Snappy.pad");
    synth->setChunk (pad.data(), static_cast<int> (pad.size()), 1003);
    render (*synth);
    render (*synth);
    EXPECT_NEAR (synth->Adaptor (3)->GetParameterValue01 (kPitch), 0.6f, 1e-4f);
    EXPECT_EQ (synth->GetNameOfPad (3), "Snappy");
    setPad (*synth, 15, 0.15f, 0.15f);
    synth->setChunk (pad.data(), static_cast<int> (pad.size()), 1016); // no such pad
    settle (*synth);
    EXPECT_NEAR (synth->Adaptor (15)->GetParameterValue01 (kPitch), 0.15f, 1e-4f);

    // A name past the host's 23 characters is kept whole and finds its patch.
    const std::string longName = "A Rather Long Kit Name For Testing";
    ASSERT_TRUE (synth->SaveKit (file ((longName + ".KaviFrameSelfTest4").c_str()), false));
    synth->PatchManager().RescanPatches();
    synth->SetProgramNameForTesting (longName.c_str());
    const int expected = synth->rebindProgramIndex() > 0 ? synth->getProgram() : -1;
    void* data = nullptr;
    const int size = synth->getChunk (&data, 0);
    const std::string bytes (static_cast<const char*> (data), static_cast<size_t> (size));
    SynthPtr other = makeSynth();
    settle (*other);
    other->setChunk (const_cast<char*> (bytes.data()), size, 0);
    EXPECT_EQ (other->ProgramName(), longName);
    EXPECT_EQ (other->getProgram(), expected);
    char shortName[24];
    other->getProgramName (shortName, false);
    EXPECT_EQ (std::string (shortName), longName.substr (0, 23));
}

TEST_F (KitTest, KitsThroughTheDrumKitInterface)
{
    BrimselAPI::BrimselSynth* kit = reinterpret_cast<BrimselAPI::BrimselSynth*> (
        synth->getAeffect()->dispatcher (synth->getAeffect(), 50, DIZeruv::FourCC ('K', 'R', 'V', 'Z'),
                                         DIZeruv::FourCC ('B', 'R', 'M', 'S'), nullptr, 0.0f));
    ASSERT_EQ (kit, static_cast<BrimselAPI::BrimselSynth*> (synth.get()));
    for (int p = 0; p < 16; ++p)
    {
        synth->PadFloatState (p).name = ("Pad " + std::to_string (p)).c_str();
        setPad (*synth, p, 0.01f * static_cast<float> (p), 0.5f);
    }
    const std::string path = file ("Gamma.KaviFrameSelfTest4");
    ASSERT_TRUE (kit->SaveKit (path, false));
    EXPECT_FALSE (kit->SaveKit ("/nonexistent-folder/x.kit", false));

    std::string name = "untouched";
    EXPECT_FALSE (kit->GetNameOfPadInKit (path, 16, name));
    EXPECT_FALSE (kit->GetNameOfPadInKit (file ("missing"), 1, name));
    EXPECT_EQ (name, "untouched");
    EXPECT_TRUE (kit->GetNameOfPadInKit (path, 15, name));
    EXPECT_EQ (name, "Pad 15");

    EXPECT_FALSE (kit->LoadPadFromKitToPad (path, 3, -1, false, false));
    setPad (*synth, 0, 0.9f, 0.9f);
    ASSERT_TRUE (kit->LoadPadFromKitToPad (path, 3, 0, false, false));
    render (*synth);
    render (*synth);
    EXPECT_NEAR (synth->Adaptor (0)->GetParameterValue01 (kPitch), 0.03f, 1e-4f);
    EXPECT_NEAR (synth->Adaptor (5)->GetParameterValue01 (kPitch), 0.05f, 1e-4f); // others unchanged
    EXPECT_EQ (kit->GetNameOfPad (0), "Pad 3");
    EXPECT_EQ (kit->GetNameOfPad (16), "");
    EXPECT_EQ (kit->GetUUIDOfPad (-1), "");

    EXPECT_FALSE (kit->LoadKit (file ("missing.KaviFrameSelfTest4"), false));
    EXPECT_TRUE (kit->LoadKit (path, false));
    EXPECT_FALSE (kit->LoadPad (file ("missing.pad"), 2, false));
    EXPECT_FALSE (kit->LoadPad (path, 16, false));
    EXPECT_FALSE (kit->SavePad (file ("x.pad"), 16, false));
    EXPECT_FALSE (kit->AddSamplePathToDatabase ("/nonexistent-folder", false));
    EXPECT_TRUE (kit->AddSamplePathToDatabase (presets.getFullPathName().toStdString(), false));
    EXPECT_TRUE (kit->RescanSamplePaths());
    std::string sample;
    EXPECT_FALSE (kit->GetPathOfSampleOnPad (0, sample));
}

TEST_F (KitTest, AKitWithoutAPadGivesThatPadTheDefaultAndLocksFollowTheLoadKind)
{
    const std::string path = file ("Partial.KaviFrameSelfTest4");
    juce::File (path).replaceWithText ("<root version=\"2.0.0.0\"/>");
    setPad (*synth, 5, 0.44f, 0.44f);
    synth->LoadMultiPresetFromFile (path.c_str());
    EXPECT_FLOAT_EQ (synth->PadFloatState (5).preset.values[kPitch], synth->LastAppliedState().preset.values[kPitch]);
    settle (*synth);

    // A pad preset keeps a locked value.
    setPad (*synth, 2, 0.7f, 0.7f);
    ASSERT_TRUE (synth->SavePad (file ("Locked.pad"), 2, false));
    synth->Adaptor (2)->SetParameterValue01 (kLevel, 0.2f);
    synth->ParamManager (2).Slot (kLevel).lock = 1;
    ASSERT_TRUE (synth->LoadPad (file ("Locked.pad"), 2, false));
    EXPECT_FLOAT_EQ (synth->PadFloatState (2).preset.values[kLevel], 0.2f);
    EXPECT_NEAR (synth->PadFloatState (2).preset.values[kPitch], 0.7f, 1e-4f);
    settle (*synth);
    EXPECT_FLOAT_EQ (synth->Adaptor (2)->GetParameterValue01 (kLevel), 0.2f);
    EXPECT_NEAR (synth->Adaptor (2)->GetParameterValue01 (kPitch), 0.7f, 1e-4f);
}

TEST_F (KitTest, PadPresetMetadataCannotAddAttributes)
{
    synth->PadStringState (1).description = "a=b;c";
    synth->PadFloatState (1).description = "a=b;c";
    synth->PadFloatState (1).name = "Evil;uuid=0000";
    synth->PadFloatState (1).tags = "x=y";
    synth->PadFloatState (1).uuid = "";
    const std::string path = file ("Meta.pad");
    ASSERT_TRUE (synth->SavePad (path, 1, false));
    auto xml = juce::XmlDocument::parse (juce::File (path));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 5);
    EXPECT_EQ (xml->getStringAttribute ("description"), "a-b:c");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Evil:uuid-0000");
    const juce::String id = xml->getStringAttribute ("uuid");
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (juce::String (synth->PadStringState (1).uuid.CString()), id);
}

TEST_F (KitTest, ResetParameterTakesTheLastAppliedValueOfThatParameter)
{
    // Host index = parameter x 16 + pad.
    const float applied = synth->LastAppliedState().preset.values[kLevel];
    synth->Adaptor (3)->SetParameterValue01 (kLevel, applied > 0.5f ? 0.1f : 0.9f);
    synth->Adaptor (4)->SetParameterValue01 (kLevel, 0.33f);
    synth->ResetParameter (kLevel * 16 + 3);
    EXPECT_FLOAT_EQ (synth->Adaptor (3)->GetParameterValue01 (kLevel), applied);
    EXPECT_FLOAT_EQ (synth->Adaptor (4)->GetParameterValue01 (kLevel), 0.33f);

    // Indices past the pad's parameters, or negative, change nothing.
    synth->ResetParameter (-1);
    synth->ResetParameter (synth->Adaptor (0)->GetParameterCount() * 16 + 4);
    EXPECT_FLOAT_EQ (synth->Adaptor (4)->GetParameterValue01 (kLevel), 0.33f);
}

namespace
{
struct CountingLoaderHook : DIZeruv::VILoaderHook
{
    void DllLoad() override { ++dllLoads; }
    void VstLoad() override { ++vstLoads; }
    int dllLoads = 0, vstLoads = 0;
};

/** A factory for a synth of another name, with its own resource folder. */
SynthWendrimMultiFactory* makeNamedFactory (const char* name, const juce::File& folder)
{
    auto* factory = new SynthWendrimMultiFactory (name, nullptr);
    std::strncpy (factory->path, folder.getFullPathName().toRawUTF8(), sizeof (factory->path) - 1);
    return factory;
}
} // namespace

TEST (SynthVariants, GraphFileSynthBuildsItsPartsSavesAStartKitAndLinksItsContent)
{
    // The loader hook hears every module start-up call; the module itself
    // starts once per process.
    CountingLoaderHook hook;
    const bool startedBefore = DIZeruv::SynthModuleInitialized();
    DIZeruv::VILoaderHook::SetHook (&hook);
    const auto base = kavi::test::makeScratchFolder ("vazedu");
    auto* factory = makeNamedFactory ("VaZedu", base);
    DIZeruv::VILoaderHook::SetHook (nullptr);
    EXPECT_EQ (hook.vstLoads, 1);
    EXPECT_EQ (hook.dllLoads, startedBefore ? 0 : 1);

    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    desktop.createDirectory();
    {
        // Without its graph file it still builds sixteen parts (on the compiled
        // engine of its name, which this build does not have: silent parts).
        SynthPtr synth (factory->CreateSynth (&quietHost));
        ASSERT_NE (synth, nullptr);
        for (int p = 0; p < 16; ++p)
            EXPECT_NE (synth->Adaptor (p), nullptr);
        EXPECT_EQ (synth->Adaptor (0)->GetRoot(), nullptr);

        // Initialisation saved the whole kit as "New_<date and time>.VaZedu".
        const auto kits = juce::File (synth->PatchManager().userRoot).findChildFiles (juce::File::findFiles, false, "New_*.VaZedu");
        ASSERT_EQ (kits.size(), 1);
        EXPECT_FALSE (kits[0].getFileName().containsAnyOf (" :"));
        EXPECT_TRUE (synth->LoadKit (kits[0].getFullPathName().toStdString(), false));

        const auto link = desktop.getChildFile ("VaZedu_Content");
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_TRUE (link.getLinkedTarget().getFullPathName().endsWith ("/Morvantix/VaZedu")) << link.getLinkedTarget().getFullPathName();
    }

    // With the graph file the parts read their graph from it.
    const auto graph = juce::File (base.getFullPathName() + "/Resources/VaZedu.dna");
    graph.getParentDirectory().createDirectory();
    {
        VDSP::VDSPGraphRoot* root = VDSP::VDSPGraphRoot::New();
        root->GetSongInfo()->Initialize (1, 4, 32, 96000.0f);
        VFoundation::VXMLFile f;
        ASSERT_TRUE (f.OpenFileForWrite (graph.getFullPathName().toRawUTF8(), "root", nullptr));
        f.WriteObject ("DNA_Machine", *root);
        f.CloseFile();
        root->Release();
    }
    {
        SynthPtr synth (factory->CreateSynth (&quietHost));
        ASSERT_NE (synth, nullptr);
        for (int p = 0; p < 16; ++p)
            EXPECT_NE (synth->Adaptor (p)->GetRoot(), nullptr);
    }

    // The drum synth saves no start kit and links nothing.
    {
        SynthPtr synth = makeSynth();
        ASSERT_NE (synth, nullptr);
        EXPECT_EQ (juce::File (synth->PatchManager().userRoot).findChildFiles (juce::File::findFiles, false, "New_*").size(), 0);
        EXPECT_EQ (desktop.findChildFiles (juce::File::findFilesAndDirectories, false, "*_Content").size(), 1);
    }
}
