// The effect shell's record and dispatcher, the module factory's identity
// helpers, and the default chunk of the synth base.

#include "synth_engine/DIZeruvBase.h"
#include "synth_engine/DIZeruvFactory.h"
#include "synth_engine/VIAudioEffectX.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VString.h"
#include "foundation/VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace DIZeruv;

namespace
{
struct HostCall
{
    int opcode, index;
    VstIntPtr value;
    float opt;
};
std::vector<HostCall> g_calls;
VstIntPtr g_answer = 0;

VstIntPtr recordingHost (AEffect*, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    g_calls.push_back ({ opcode, index, value, opt });
    if (opcode == 33 && ptr != nullptr)
        std::strcpy (static_cast<char*> (ptr), "Test Host");
    return g_answer;
}

class ProbeEffect : public VIAudioEffectX
{
public:
    using VIAudioEffectX::VIAudioEffectX;
    int suspends = 0, resumes = 0, canDoCalls = 0, opens = 0;
    bool closeAnswer = false;
    bool* destroyed = nullptr;
    ~ProbeEffect() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    void open() override { ++opens; }
    bool close() override { return closeAnswer; }
    int canDo (const char*) override
    {
        ++canDoCalls;
        return 0;
    }
    const char* hostProduct() const { return hostProductString; }
};

struct ShellTest : ::testing::Test
{
    void SetUp() override
    {
        g_calls.clear();
        g_answer = 0;
    }
};
} // namespace

TEST_F (ShellTest, RecordIsFilledFromTheConstructorAndAsksForTheHostProduct)
{
    ProbeEffect fx (&recordingHost, "Vendor", "Name", 3, 7, 0x41424344, true, true, true, false);
    AEffect* e = fx.getAeffect();
    EXPECT_EQ (e->magic, 0x56737450);
    EXPECT_EQ (e->numPrograms, 3);
    EXPECT_EQ (e->numParams, 7);
    EXPECT_EQ (e->numInputs, 2);
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_EQ (e->flags, 16 + 32 + 4096 + 256);
    EXPECT_EQ (e->uniqueID, 0x41424344);
    EXPECT_EQ (e->version, 2400);
    EXPECT_FLOAT_EQ (e->float1, 1.0f);
    EXPECT_EQ (e->object, &fx);
    ASSERT_EQ (g_calls.size(), 1u);
    EXPECT_EQ (g_calls[0].opcode, 33);
    EXPECT_STREQ (fx.hostProduct(), "Test Host");

    ProbeEffect editorOnly (nullptr, "V", "N", 1, 1, 0, false, false, false, true);
    EXPECT_EQ (editorOnly.getAeffect()->flags, 16 + 1);
    EXPECT_EQ (g_calls.size(), 1u); // no host, no call
}

TEST_F (ShellTest, UnassignedAndOutOfRangeOpcodesAnswerZero)
{
    ProbeEffect fx (&recordingHost, "V", "N", 1, 1, 0, true, false, true, false);
    g_calls.clear();
    for (int op : { 9, 16, 17, 18, 20, 21, 22, 28, 30, 31, 32, 36, 37, 43, 46, 53, 54, 55, 57, 59, 60, 61, 70, 80, -1, 1000 })
        EXPECT_EQ (fx.dispatcher (op, 1, 1, nullptr, 0.0f), 0) << op;
    EXPECT_TRUE (g_calls.empty());
    EXPECT_EQ (fx.dispatcher (51, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ (fx.canDoCalls, 0);
    EXPECT_EQ (fx.dispatcher (58, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ (fx.dispatcher (35, 0, 0, nullptr, 0.0f), 2); // a synth
    EXPECT_EQ (fx.dispatcher (73, 0, 77, nullptr, 0.0f), 77);
    EXPECT_EQ (fx.dispatcher (63, 0, 0, nullptr, 0.0f), -1);
}

TEST_F (ShellTest, MainsChangedSuspendsOrResumesAndAsksForMidi)
{
    ProbeEffect fx (&recordingHost, "V", "N", 1, 1, 0, true, false, true, false);
    g_calls.clear();
    fx.dispatcher (12, 0, 0, nullptr, 0.0f);
    EXPECT_EQ (fx.suspends, 1);
    EXPECT_TRUE (g_calls.empty());
    fx.dispatcher (12, 0, 1, nullptr, 0.0f);
    EXPECT_EQ (fx.resumes, 1);
    ASSERT_EQ (g_calls.size(), 1u);
    EXPECT_EQ (g_calls[0].opcode, 6);
    EXPECT_EQ (g_calls[0].index, 1);
    EXPECT_EQ (g_calls[0].value, 1);

    ProbeEffect notSynth (&recordingHost, "V", "N", 1, 1, 0, false, false, true, false);
    g_calls.clear();
    notSynth.dispatcher (12, 0, 1, nullptr, 0.0f);
    EXPECT_TRUE (g_calls.empty()); // canDo answered 0
}

TEST_F (ShellTest, HostWrappersWithoutAHostUseFallbacks)
{
    ProbeEffect fx (nullptr, "V", "N", 1, 4, 0, true, false, true, false);
    EXPECT_FALSE (fx.callAudioMaster (3, 0, 0, nullptr, 0.0f));
    EXPECT_EQ (fx.getMasterVersion(), 1);
    EXPECT_EQ (fx.getCurrentUniqueId(), 0);
    EXPECT_EQ (fx.getTimeInfo (0), nullptr);
    EXPECT_FALSE (fx.updateDisplay());
}

TEST_F (ShellTest, HostWrappersPassTheirOpcodesAndEditRangeIsChecked)
{
    ProbeEffect fx (&recordingHost, "V", "N", 1, 4, 0, true, false, true, false);
    g_calls.clear();
    g_answer = 0;
    EXPECT_TRUE (fx.isInputConnected (1)); // 0 means connected
    EXPECT_TRUE (fx.beginEdit (4));        // out of range: no call, true
    EXPECT_EQ (g_calls.size(), 1u);
    g_answer = 1;
    EXPECT_TRUE (fx.beginEdit (2));
    EXPECT_TRUE (fx.endEdit (2));
    fx.setParameterAutomated (3, 0.5f);
    fx.setParameterAutomated (9, 0.5f);
    EXPECT_TRUE (fx.sizeWindow (300, 200));
    ASSERT_EQ (g_calls.size(), 5u);
    EXPECT_EQ (g_calls[1].opcode, 43);
    EXPECT_EQ (g_calls[2].opcode, 44);
    EXPECT_EQ (g_calls[3].opcode, 0);
    EXPECT_EQ (g_calls[3].index, 3);
    EXPECT_FLOAT_EQ (g_calls[3].opt, 0.5f);
    EXPECT_EQ (g_calls[4].opcode, 15);
    ERect* rect = nullptr;
    EXPECT_EQ (fx.dispatcher (13, 0, 0, &rect, 0.0f), 1);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->right, 300);
    EXPECT_EQ (rect->bottom, 200);
}

TEST_F (ShellTest, NamesAreCutAndTerminated)
{
    const std::string longName (40, 'n');
    ProbeEffect fx (nullptr, "Vendor", longName.c_str(), 1, 1, 0, true, false, true, false);
    char buf[80];
    std::memset (buf, 'x', sizeof (buf));
    EXPECT_EQ (fx.dispatcher (45, 0, 0, buf, 0.0f), 1);
    EXPECT_EQ (std::string (buf), std::string (31, 'n'));
    fx.dispatcher (47, 0, 0, buf, 0.0f);
    EXPECT_STREQ (buf, "Vendor");
    fx.dispatcher (48, 0, 0, buf, 0.0f);
    EXPECT_EQ (std::string (buf), longName);
}

TEST_F (ShellTest, CloseDeletesOnlyWhenCloseAnswersFalse)
{
    bool destroyed = false;
    auto* keep = new ProbeEffect (nullptr, "V", "N", 1, 1, 0, true, false, true, false);
    keep->closeAnswer = true;
    keep->destroyed = &destroyed;
    AEffect* e = keep->getAeffect();
    EXPECT_EQ (e->dispatcher (e, 1, 0, 0, nullptr, 0.0f), 1);
    EXPECT_FALSE (destroyed);
    delete keep;
    EXPECT_TRUE (destroyed);

    destroyed = false;
    auto* gone = new ProbeEffect (nullptr, "V", "N", 1, 1, 0, true, false, true, false);
    gone->destroyed = &destroyed;
    e = gone->getAeffect();
    EXPECT_EQ (e->dispatcher (e, 1, 0, 0, nullptr, 0.0f), 1);
    EXPECT_TRUE (destroyed);
}

TEST (ModuleIdentity, MakeVstIdFoldsTheHashIntoLetters)
{
    EXPECT_EQ (MakeVstId (""), 0x41414141);
    EXPECT_EQ (MakeVstId ("abc"), 0x78427151);
    const std::int32_t id = MakeVstId ("Ombrelith");
    for (int k = 0; k < 4; ++k)
    {
        const char c = static_cast<char> ((id >> (8 * k)) & 0xFF);
        EXPECT_TRUE ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
    }
}

namespace
{
struct PlainFactory : DIZeruvFactory
{
    void FinalRelease() override {}
};
} // namespace

TEST (ModuleIdentity, CustomInitTellsEffectsFromSynths)
{
    struct Case
    {
        const char* name;
        const char* storedName;
        bool isSynth;
        int inputs;
        const char* idFrom;
    };
    const Case cases[] = {
        { "DrumFX", "DrumFX", false, 2, "DrumFX" },
        { "Drumfx", "Drumfx", false, 2, "Drumfx" },
        { "FX", "FX", true, 0, "FX" },
        { "Kit.old", "Kit", true, 0, "Kit" },
        { "Ombrelith", "Ombrelith", true, 0, "Ombrelith" },
    };
    for (const auto& c : cases)
    {
        PlainFactory f;
        SynthWendrimLoader::CustomInit (f, c.name, nullptr);
        EXPECT_STREQ (f.name, c.storedName) << c.name;
        EXPECT_EQ (f.isSynth, c.isSynth) << c.name;
        EXPECT_EQ (f.numInputs, c.inputs) << c.name;
        EXPECT_EQ (f.numOutputs, 2) << c.name;
        EXPECT_EQ (f.numParams, 1184) << c.name;
        EXPECT_EQ (f.uniqueID, MakeVstId (c.idFrom)) << c.name;
    }
    // No folder found: the machine-wide application data folder (the test
    // environment points it into the test's home; unset, it is the system's).
    const std::string testSystemFolder (std::getenv ("KAVI_SYSTEM_DATA_DIR") != nullptr ? std::getenv ("KAVI_SYSTEM_DATA_DIR") : "");
    ::unsetenv ("KAVI_SYSTEM_DATA_DIR");
    PlainFactory f;
    SynthWendrimLoader::CustomInit (f, "Ombrelith", nullptr);
    ::setenv ("KAVI_SYSTEM_DATA_DIR", "/srv/data", 1);
    PlainFactory system;
    SynthWendrimLoader::CustomInit (system, "Ombrelith", nullptr);
    ::setenv ("KAVI_SYSTEM_DATA_DIR", testSystemFolder.c_str(), 1);
    EXPECT_STREQ (system.path, "/srv/data/Morvantix/Ombrelith");
    EXPECT_STREQ (f.path, "/usr/local/share/Morvantix/Ombrelith");
    PlainFactory given;
    SynthWendrimLoader::CustomInit (given, "Ombrelith", "/some/where");
    EXPECT_STREQ (given.path, "/some/where");
}

namespace
{
class ChunkSynth : public DIZeruvBase
{
public:
    explicit ChunkSynth (DIZeruvFactory& f) : DIZeruvBase (f, nullptr) {}
    void Uninitialize() override {}
    void SerializeAsXML (VFoundation::VXMLFile& file) override { file.SerializeAttribute ("value", value, 0); }
    int value = 0;
    const VFoundation::VData* held() const { return lastChunk(); }
};
} // namespace

TEST (SynthBase, DefaultChunkRoundTripsThroughMemory)
{
    VFoundation::InitializeLibrary();
    DIZeruvBase::SerializationAdapter::TheClass();
    PlainFactory f;
    f.numInputs = 0;
    f.numOutputs = 2;
    f.isSynth = true;
    const int before = DIZeruvBase::InstanceCount();
    {
        ChunkSynth a (f);
        EXPECT_EQ (DIZeruvBase::InstanceCount(), before + 1);
        EXPECT_EQ (a.getAeffect()->numInputs, 0);
        EXPECT_EQ (a.getAeffect()->flags, 16 + 32 + 256);
        a.value = 42;
        void* data = nullptr;
        const int size = a.getChunk (&data, 0);
        ASSERT_GT (size, 0);
        const std::string first (static_cast<const char*> (data), static_cast<size_t> (size));
        EXPECT_NE (first.find ("SynthRoot"), std::string::npos);

        a.value = 43;
        const int size2 = a.getChunk (&data, 0);
        EXPECT_EQ (a.held()->Bytes(), data); // the new chunk replaces the old
        ChunkSynth b (f);
        EXPECT_EQ (b.setChunk (data, size2, 0), 1);
        EXPECT_EQ (b.value, 43);
        EXPECT_EQ (b.setChunk (const_cast<char*> ("not xml at all"), 14, 0), 0);
        EXPECT_EQ (b.value, 43);
    }
    EXPECT_EQ (DIZeruvBase::InstanceCount(), before);
    VFoundation::UninitializeLibrary (false, false, true);
}
