// The drum sample player: the sample database's folders and metadata files,
// the node's registration and string state, the voice law (triggers, layer
// choice, pitch and rate, gain, channels, the end of the sample) and the
// hand-over of a new sample between the loading, audio and timer sides.

#include "dsp/nodes/VOscDrumRomple.h"
#include "dsp/nodes/tests/SamplePlayersTestSupport.h"

#include "foundation/VFile.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace VDSP;
using namespace kavi::test;
using VFoundation::SString;
using VFoundation::VClass;

namespace
{
std::vector<float> ramp (int frames, float scale = 0.001f)
{
    std::vector<float> s (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t> (i)] = scale * static_cast<float> (i + 1);
    return s;
}

/** A sample file with its metadata in `folder`, registered under `uuid`. */
std::string addSample (const std::string& folder, const std::string& name, const std::string& uuid, int channels,
                       int rate, const std::vector<float>& interleaved)
{
    const std::string path = folder + "/" + name;
    writeFloatWave (path, channels, rate, interleaved);
    writeMetadata (path + ".kavimetadata", uuid);
    return path;
}

/** The gain law of the amplitude ports, computed independently. */
float expectedGain (float value)
{
    const float v = std::min (value, 10.0f);
    return std::max (0.0f, std::exp2 (v) - 0.016367754f);
}

/** One sample player made by class name, with per-voice control offsets. */
struct PlayerRig
{
    explicit PlayerRig (int voices = 2, int block = 64, float rate = 48000.0f)
    {
        setUpSongInfo (info, voices, block, rate);
        VClass* cls = VClass::ClassForClassName ("VOscDrumRomple");
        EXPECT_NE (cls, nullptr);
        if (cls == nullptr)
            return;
        node.adopt (static_cast<VOscDrumRomple*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        offsets.assign (static_cast<size_t> (node->ControlInCount()), std::vector<float> (static_cast<size_t> (voices), 0.0f));
        for (int i = 0; i < node->ControlInCount(); ++i)
            node->SetControlInConnection (i, offsets[static_cast<size_t> (i)].data());
    }

    void set (int input, int voice, float value)
    {
        node->ControlIn (input)->SetValue (0.0f);
        offsets[static_cast<size_t> (input)][static_cast<size_t> (voice)] = value;
    }

    /** Publishes a state built from the two UUIDs, as applying a sound does. */
    void publish (const std::string& sampleUUID, const std::string& grainUUID = "")
    {
        DSPStringState strings;
        strings.AddParam ("SampleUUID", sampleUUID.c_str());
        strings.AddParam ("GrainUUID", grainUUID.c_str());
        auto state = node->GetStateFromStrings (&strings);
        ASSERT_TRUE (node->PublishState (state.get(), true));
    }

    void run()
    {
        EngineFloatMode rounding;
        node->ProcessBuffer (&info);
    }

    float out (int channel, int frame, int voice) const
    {
        const float* buffer = channel == 0 ? node->m_out1.m_buffer : node->m_out2.m_buffer;
        return buffer[frame * node->AllocatedVoiceCount() + voice];
    }

    bool silent (int voice) const
    {
        for (int s = 0; s < info.m_blockLength; ++s)
            if (out (0, s, voice) != 0.0f || out (1, s, voice) != 0.0f)
                return false;
        return true;
    }

    SongInfo info;
    VFoundation::VObjectRef<VOscDrumRomple> node;
    std::vector<std::vector<float>> offsets;
};

class DrumSamplePlayer : public DSPLibraryFixture
{
};
} // namespace

//==============================================================================
TEST_F (DrumSamplePlayer, IsFoundByNameWithItsPortsAndStateClass)
{
    PlayerRig rig;
    ASSERT_TRUE (rig.node);
    EXPECT_STREQ (rig.node->GetDescriptorString(), "Morvantix/Osc/A-OscDrumRomple");
    EXPECT_EQ (rig.node->AudioInCount(), 0);
    EXPECT_EQ (rig.node->AudioOutCount(), 2);
    EXPECT_EQ (rig.node->ControlOutCount(), 0);
    const char* const names[] = { "Pitch",      "Gate",       "WaveLayer",  "GrainStart", "GrainLength",
                                  "GrainRatio", "GrainFade",  "GrainPitch", "WaveAmp",    "GrainAmp" };
    ASSERT_EQ (rig.node->ControlInCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (rig.node->ControlInIndex (names[i]), i) << names[i];
    EXPECT_EQ (rig.node->ControlInIndex ("Nope"), -1);
    EXPECT_EQ (rig.node->ControlInNamed ("Nope"), nullptr);

    // Defaults: 0 dB reads as unity gain, "-oo dB" as silence, GrainStart 0.5.
    EXPECT_NEAR (expectedGain (rig.node->m_waveAmp.GetValue()), 1.0f, 1e-4f);
    EXPECT_NEAR (expectedGain (rig.node->m_waveAmp.GetValueFromValue01 (0.0f)), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (rig.node->m_grainStart.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ (rig.node->m_pitch.GetValueFromValue01 (1.0f), 3.0f);

    VClass* stateClass = VClass::ClassForClassName ("VOscDrumRomple::StateData");
    ASSERT_NE (stateClass, nullptr);
    EXPECT_TRUE (rig.node->CurrentState()->IsKindOfClass (stateClass));
}

TEST_F (DrumSamplePlayer, StringStateCarriesBothUUIDsInOrder)
{
    PlayerRig rig;
    DSPStringState in;
    in.AddParam ("SampleUUID", "uuid-main-not-known");
    in.AddParam ("GrainUUID", "uuid-grain-not-known");
    auto state = rig.node->GetStateFromStrings (&in);
    ASSERT_TRUE (state);
    DSPStringState out;
    ASSERT_TRUE (rig.node->GetStringsFromState (state.get(), out));
    ASSERT_EQ (out.m_params.Count(), 2);
    EXPECT_STREQ (out.m_params[0]->m_name.CString(), "SampleUUID");
    EXPECT_STREQ (out.m_params[0]->m_value.CString(), "uuid-main-not-known");
    EXPECT_STREQ (out.m_params[1]->m_name.CString(), "GrainUUID");
    EXPECT_STREQ (out.m_params[1]->m_value.CString(), "uuid-grain-not-known");
    EXPECT_STREQ (out.m_targetNodeName.CString(), rig.node->GetDisplayName()->CString());

    // Fewer pairs leave the missing UUIDs empty; the pairs are read by position.
    DSPStringState one;
    one.AddParam ("Whatever", "first");
    auto partial = rig.node->GetStateFromStrings (&one);
    const auto* data = static_cast<const VOscDrumRomple::StateData*> (partial->m_payload.get());
    EXPECT_STREQ (data->wave.uuid.CString(), "first");
    EXPECT_TRUE (data->grain.uuid.IsEmpty());
    EXPECT_TRUE (rig.node->GetStateFromStrings (nullptr));
}

//==============================================================================
TEST_F (DrumSamplePlayer, DatabaseStartsWithTheDefaultFolderAndMapsMetadataToTheirSounds)
{
    auto* db = VOscDrumRomple::GetDB();
    ASSERT_NE (db, nullptr);
    EXPECT_EQ (VOscDrumRomple::GetDB(), db);
    const auto folders = db->GetFolders();
    ASSERT_FALSE (folders.empty());
    EXPECT_STREQ (folders.front().CString(), VOscDrumRomple::DefaultSampleFolder().CString());
    EXPECT_NE (std::string (folders.front().CString()).find ("/Documents/Morvantix/Ombrelith/WaveData"), std::string::npos);

    const std::string folder = scratchFolder ("romple_db_basic");
    const std::string sub = folder + "/sub";
    VFoundation::VFileManager::CreateFullDirectoryAtPathWithAttributes (sub.c_str(), 0755);
    const std::string kick = addSample (folder, "kick.wav", "db-basic-kick", 1, 48000, ramp (10));
    // Capital extension, and a sound whose own extension is kept in the name.
    writeFloatWave (folder + "/snare.wav", 1, 48000, ramp (10));
    writeMetadata (folder + "/snare.wav.KAVIMETADATA", "db-basic-snare");
    addSample (sub, "hat.wav", "db-basic-hat", 1, 48000, ramp (10));

    db->AddPath (folder.c_str(), false);
    SString path;
    ASSERT_TRUE (db->Lookup ("db-basic-kick", path));
    EXPECT_STREQ (path.CString(), kick.c_str());
    ASSERT_TRUE (db->Lookup ("db-basic-snare", path));
    EXPECT_STREQ (path.CString(), (folder + "/snare.wav").c_str());
    EXPECT_FALSE (db->Lookup ("db-basic-hat", path)) << "subfolders are not scanned";
    EXPECT_STREQ (db->GetPrimaryFolder().CString(), VOscDrumRomple::DefaultSampleFolder().CString());

    db->AddPath (sub.c_str(), true);
    EXPECT_TRUE (db->Lookup ("db-basic-hat", path));
    EXPECT_STREQ (db->GetPrimaryFolder().CString(), sub.c_str());

    // Deleting a metadata file and rescanning keeps the old mapping.
    std::remove ((kick + ".kavimetadata").c_str());
    db->Rescan();
    ASSERT_TRUE (db->Lookup ("db-basic-kick", path));
    EXPECT_STREQ (path.CString(), kick.c_str());
}

TEST_F (DrumSamplePlayer, LaterFolderWinsForTheSameUUID)
{
    auto* db = VOscDrumRomple::GetDB();
    const std::string first = scratchFolder ("romple_db_first");
    const std::string second = scratchFolder ("romple_db_second");
    addSample (first, "a.wav", "db-shared-uuid", 1, 48000, ramp (10));
    const std::string later = addSample (second, "b.wav", "db-shared-uuid", 1, 48000, ramp (10));
    db->AddPath (first.c_str(), false);
    db->AddPath (second.c_str(), false);
    SString path;
    ASSERT_TRUE (db->Lookup ("db-shared-uuid", path));
    EXPECT_STREQ (path.CString(), later.c_str());
    db->Rescan();
    ASSERT_TRUE (db->Lookup ("db-shared-uuid", path));
    EXPECT_STREQ (path.CString(), later.c_str());
}

TEST_F (DrumSamplePlayer, MetadataForms)
{
    const std::string folder = scratchFolder ("romple_db_forms");
    struct Case
    {
        const char* file;
        const char* text;
        const char* uuid; // null: skipped
    };
    const Case cases[] = {
        { "text.wav.kavimetadata", "<root><VString name=\"uuid\">form-text-child</VString></root>", "form-text-child" },
        { "attr.wav.kavimetadata", "<root><Other/><VString name=\"UUID\" string=\"form-attr\"/></root>", "form-attr" },
        { "garbage.wav.kavimetadata", "this is not xml <<<", nullptr },
        { "noid.wav.kavimetadata", "<root><VString name=\"Name\" string=\"x\"/></root>", nullptr },
        { "emptyid.wav.kavimetadata", "<root><VString name=\"UUID\" string=\"\"/></root>", nullptr },
        { "wrongroot.wav.kavimetadata", "<top><VString name=\"UUID\" string=\"form-wrong-root\"/></top>", nullptr },
    };
    for (const auto& c : cases)
        writeText (folder + "/" + c.file, c.text);

    ScopedPlayerLog log;
    for (const auto& c : cases)
    {
        SString uuid;
        const bool read = VOscDrumRomple::SampleDatabase::ReadUUIDFromMetadata ((folder + "/" + c.file).c_str(), uuid);
        EXPECT_EQ (read, c.uuid != nullptr) << c.file;
        if (c.uuid != nullptr)
        {
            EXPECT_STREQ (uuid.CString(), c.uuid) << c.file;
        }
    }
    EXPECT_TRUE (log->contains ("garbage.wav.kavimetadata"));
    EXPECT_TRUE (log->contains ("noid.wav.kavimetadata"));

    // Skipped files are never entered, not even under the empty UUID.
    auto* db = VOscDrumRomple::GetDB();
    db->AddPath (folder.c_str(), false);
    SString path;
    EXPECT_TRUE (db->Lookup ("form-text-child", path));
    EXPECT_FALSE (db->Lookup ("", path));
    EXPECT_FALSE (db->Lookup ("form-wrong-root", path));
}

//==============================================================================
TEST_F (DrumSamplePlayer, PlaysToTheSampleEndAndThenStaysSilent)
{
    const std::string folder = scratchFolder ("romple_end");
    addSample (folder, "short.wav", "play-end-100", 1, 48000, ramp (100));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);

    PlayerRig rig (1, 256);
    rig.publish ("play-end-100");
    rig.set (VOscDrumRomple::kGateInput, 0, 1.0f);
    rig.run();
    const float gain = expectedGain (rig.node->m_waveAmp.GetValue());
    for (int s = 0; s < 100; ++s)
    {
        ASSERT_NEAR (rig.out (0, s, 0), 0.001f * static_cast<float> (s + 1) * gain, 1e-4f * gain) << s;
        ASSERT_EQ (rig.out (1, s, 0), rig.out (0, s, 0)) << s;
    }
    // Past the end the sample does not wrap to its start (its power-of-two length is 128).
    for (int s = 100; s < 256; ++s)
        ASSERT_EQ (rig.out (0, s, 0), 0.0f) << s;
    rig.run();
    EXPECT_TRUE (rig.silent (0));
}

TEST_F (DrumSamplePlayer, GateRisesTrigger)
{
    const std::string folder = scratchFolder ("romple_gate");
    addSample (folder, "long.wav", "gate-long", 1, 48000, ramp (4096, 0.0001f));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);

    struct Case
    {
        std::vector<float> gates;
        std::vector<bool> restarts; // the block starts at frame 0 of the sample
    };
    const Case cases[] = {
        { { 0.0f, 1.0f, 1.0f, 0.0f, 1.0f }, { true, true, false, false, true } }, // first block: after a reset
        { { 0.3f, 0.3f, 0.3f }, { true, true, true } },
        { { 0.6f, 0.6f, 0.6f }, { true, false, false } },
    };
    for (const auto& c : cases)
    {
        PlayerRig rig (1, 16);
        rig.publish ("gate-long");
        for (size_t b = 0; b < c.gates.size(); ++b)
        {
            rig.set (VOscDrumRomple::kGateInput, 0, c.gates[b]);
            rig.run();
            const float first = 0.0001f * expectedGain (rig.node->m_waveAmp.GetValue());
            const bool restarted = std::fabs (rig.out (0, 0, 0) - first) < 1e-7f;
            EXPECT_EQ (restarted, c.restarts[b]) << "block " << b << " gate " << c.gates[b];
        }
    }
}

TEST_F (DrumSamplePlayer, SpeedFollowsPitchAndTheFileRate)
{
    const std::string folder = scratchFolder ("romple_speed");
    addSample (folder, "r48.wav", "speed-48k", 1, 48000, ramp (1024));
    addSample (folder, "r96.wav", "speed-96k", 1, 96000, ramp (1024));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);

    struct Case
    {
        const char* uuid;
        float pitchOctaves;
        float speed;
    };
    const Case cases[] = {
        { "speed-48k", 1.0f, 2.0f }, // +12 st
        { "speed-96k", 0.0f, 2.0f },
        { "speed-48k", 0.0f, 1.0f },
        { "speed-48k", -1.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        PlayerRig rig (1, 32);
        rig.publish (c.uuid);
        rig.set (VOscDrumRomple::kPitchInput, 0, c.pitchOctaves);
        rig.set (VOscDrumRomple::kGateInput, 0, 1.0f);
        rig.run();
        const float gain = expectedGain (rig.node->m_waveAmp.GetValue());
        for (int s = 0; s < 32; ++s)
        {
            // Linear interpolation of the ramp at position s * speed.
            const float expected = 0.001f * (1.0f + static_cast<float> (s) * c.speed) * gain;
            ASSERT_NEAR (rig.out (0, s, 0), expected, 1e-5f) << c.uuid << " pitch " << c.pitchOctaves << " frame " << s;
        }
    }
}

TEST_F (DrumSamplePlayer, ChannelsAndGain)
{
    const std::string folder = scratchFolder ("romple_channels");
    std::vector<float> stereo, quad;
    for (int i = 0; i < 64; ++i)
    {
        const float x = 0.01f * static_cast<float> (i + 1);
        stereo.insert (stereo.end(), { x, -x });
        quad.insert (quad.end(), { x, -x, 0.5f, 0.7f });
    }
    addSample (folder, "stereo.wav", "chan-stereo", 2, 48000, stereo);
    addSample (folder, "quad.wav", "chan-quad", 4, 48000, quad);
    addSample (folder, "mono.wav", "chan-mono", 1, 48000, ramp (64, 0.01f));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);

    struct Case
    {
        const char* uuid;
        float amp;
        float rightSign; // right = sign * left
    };
    const Case cases[] = {
        { "chan-stereo", 0.0234f, -1.0f }, { "chan-quad", 0.0234f, -1.0f }, { "chan-mono", 0.0234f, 1.0f },
        { "chan-mono", 1.0f, 1.0f },       { "chan-mono", 25.0f, 1.0f },    { "chan-mono", -3.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        PlayerRig rig (1, 32);
        rig.publish (c.uuid);
        rig.set (VOscDrumRomple::kWaveAmpInput, 0, c.amp);
        rig.set (VOscDrumRomple::kGateInput, 0, 1.0f);
        rig.run();
        const float gain = expectedGain (c.amp); // values above 10 count as 10; "-oo dB" gives 0
        for (int s = 0; s < 32; ++s)
        {
            const float x = 0.01f * static_cast<float> (s + 1);
            ASSERT_NEAR (rig.out (0, s, 0), x * gain, 2e-3f * std::max (1.0f, x * gain)) << c.uuid << " amp " << c.amp;
            // Rounding toward minus infinity: a negated product may differ in its last bit.
            ASSERT_NEAR (rig.out (1, s, 0), c.rightSign * rig.out (0, s, 0), 1e-6f * std::fabs (rig.out (0, s, 0)))
                << c.uuid << " amp " << c.amp;
        }
    }
}

TEST_F (DrumSamplePlayer, MinusInfinityDecibelsIsSilent)
{
    const std::string folder = scratchFolder ("romple_minus_oo");
    addSample (folder, "mono.wav", "amp-minus-oo", 1, 48000, ramp (64, 0.01f));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);
    PlayerRig rig (1, 32);
    rig.publish ("amp-minus-oo");
    rig.set (VOscDrumRomple::kWaveAmpInput, 0, rig.node->m_waveAmp.GetValueFromValue01 (0.0f));
    rig.set (VOscDrumRomple::kGateInput, 0, 1.0f);
    rig.run();
    // The fast 2^x leaves a residue far below audibility (under -100 dB).
    for (int s = 0; s < 32; ++s)
        ASSERT_LE (std::fabs (rig.out (0, s, 0)), 1e-5f * 0.01f * static_cast<float> (s + 1)) << s;
}

TEST_F (DrumSamplePlayer, LayerChoiceAndUnknownSamples)
{
    const std::string folder = scratchFolder ("romple_layer");
    addSample (folder, "long.wav", "layer-long", 1, 48000, ramp (4096, 0.0001f));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);
    const float gain = [] {
        PlayerRig probe (1);
        return expectedGain (probe.node->m_waveAmp.GetValue());
    }();

    PlayerRig rig (2, 16);
    rig.publish ("layer-long");
    rig.set (VOscDrumRomple::kGateInput, 0, 1.0f);
    rig.set (VOscDrumRomple::kGateInput, 1, 1.0f);
    rig.set (VOscDrumRomple::kWaveLayerInput, 1, 16.0f); // slot 15: empty
    rig.run();
    EXPECT_NEAR (rig.out (0, 0, 0), 0.0001f * gain, 1e-7f);
    EXPECT_TRUE (rig.silent (1));

    rig.set (VOscDrumRomple::kWaveLayerInput, 0, 0.6f); // slot 1: empty
    rig.run();
    EXPECT_TRUE (rig.silent (0));
    rig.set (VOscDrumRomple::kWaveLayerInput, 0, 0.4f); // back to slot 0, position kept
    rig.run();
    EXPECT_NEAR (rig.out (0, 0, 0), 0.0001f * 17.0f * gain, 1e-6f); // silent blocks do not move the position

    PlayerRig unknown (1, 16);
    unknown.publish ("layer-not-in-the-database");
    unknown.set (VOscDrumRomple::kGateInput, 0, 1.0f);
    unknown.run();
    EXPECT_TRUE (unknown.silent (0));

    PlayerRig empty (1, 16);
    empty.publish ("");
    empty.set (VOscDrumRomple::kGateInput, 0, 1.0f);
    empty.run();
    EXPECT_TRUE (empty.silent (0));
}

TEST_F (DrumSamplePlayer, NewSampleSilencesVoicesUntilTheirNextTriggerAndIdleReleasesTheOldOne)
{
    const std::string folder = scratchFolder ("romple_swap");
    addSample (folder, "a.wav", "swap-a", 1, 48000, ramp (4096, 0.0001f));
    addSample (folder, "b.wav", "swap-b", 1, 48000, ramp (4096, -0.0001f));
    addSample (folder, "c.wav", "swap-c", 1, 48000, ramp (4096, 0.0002f));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);

    PlayerRig rig (1, 16);
    rig.publish ("swap-a");
    rig.set (VOscDrumRomple::kGateInput, 0, 1.0f);
    rig.run();
    EXPECT_GT (rig.out (0, 0, 0), 0.0f);
    VWave* a = rig.node->WaveLayer().waves[0].get();
    ASSERT_NE (a, nullptr);
    EXPECT_TRUE (rig.node->IsRetirePending()); // the initial empty layers were swapped out

    rig.node->Idle();
    EXPECT_FALSE (rig.node->IsRetirePending());

    rig.publish ("swap-b");
    rig.run(); // gate held: silent from the swap on
    EXPECT_TRUE (rig.silent (0));
    EXPECT_EQ (rig.node->RetiredWaveLayer().waves[0].get(), a);
    const int held = a->RetainCount();
    rig.node->Idle();
    EXPECT_EQ (rig.node->RetiredWaveLayer().waves[0].get(), nullptr);
    EXPECT_EQ (a->RetainCount(), held - 1);

    rig.set (VOscDrumRomple::kGateInput, 0, 0.0f);
    rig.run();
    rig.set (VOscDrumRomple::kGateInput, 0, 1.0f);
    rig.run();
    EXPECT_LT (rig.out (0, 0, 0), 0.0f); // sample b

    // A second swap before the timer's tick lets go of the older retired layer itself.
    rig.node->UICompletePendingExchange();
    rig.publish ("swap-c");
    rig.run();
    rig.node->UICompletePendingExchange();
    rig.publish ("swap-a");
    rig.run();
    EXPECT_TRUE (rig.node->IsRetirePending());
    SString cPath;
    ASSERT_TRUE (VOscDrumRomple::GetDB()->Lookup ("swap-c", cPath));
    EXPECT_STREQ (rig.node->RetiredWaveLayer().waves[0]->GetFileName(), cPath.CString());
    rig.node->Idle();
    EXPECT_TRUE (rig.node->RetiredWaveLayer().IsEmpty());
}

TEST_F (DrumSamplePlayer, CopyKeepsPortsAndState)
{
    const std::string folder = scratchFolder ("romple_copy");
    addSample (folder, "a.wav", "copy-a", 1, 48000, ramp (64));
    VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);
    PlayerRig rig (1, 16);
    rig.publish ("copy-a");
    rig.run();
    rig.node->m_pitch.SetValue (0.5f);
    VFoundation::VObjectRef<VOscDrumRomple> copy;
    copy.adopt (static_cast<VOscDrumRomple*> (rig.node->Copy()));
    EXPECT_FLOAT_EQ (copy->m_pitch.GetValue(), 0.5f);
    EXPECT_EQ (copy->WaveLayer().waves[0].get(), rig.node->WaveLayer().waves[0].get());
    DSPStringState strings;
    copy->GetStringsFromState (copy->CopyState().get(), strings);
    EXPECT_STREQ (strings.FindParam ("SampleUUID"), "copy-a");
}

TEST_F (DrumSamplePlayer, DatabaseIsMadeOnceWhileManyThreadsAskAndLookUp)
{
    const std::string folder = scratchFolder ("romple_threads");
    addSample (folder, "a.wav", "threads-a", 1, 48000, ramp (8));
    std::vector<VOscDrumRomple::SampleDatabase*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] {
            seen[i] = VOscDrumRomple::GetDB();
            SString path;
            for (int k = 0; k < 200; ++k)
                seen[i]->Lookup ("threads-a", path);
        });
    for (int k = 0; k < 5; ++k)
        VOscDrumRomple::GetDB()->AddPath (folder.c_str(), false);
    for (auto& t : threads)
        t.join();
    for (auto* db : seen)
        EXPECT_EQ (db, VOscDrumRomple::GetDB());
    const auto folders = VOscDrumRomple::GetDB()->GetFolders();
    int defaults = 0;
    for (const auto& f : folders)
        defaults += f == VOscDrumRomple::DefaultSampleFolder() ? 1 : 0;
    EXPECT_EQ (defaults, 1);
    SString path;
    EXPECT_TRUE (VOscDrumRomple::GetDB()->Lookup ("threads-a", path));
}
