#include "DspFrameworkTestSupport.h"
#include "TestNodes.h"

#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VLog.h"

#include <string>
#include <vector>

using namespace VDSP;
using namespace VFoundation;

namespace
{
class LinesLog : public VLog
{
public:
    void AddString (const char* line) override { lines.emplace_back (line); }
    std::vector<std::string> lines;
};

class LibraryTest : public kavi::test::DspFrameworkTest
{
protected:
    void TearDown() override
    {
        while (VDSP::LibraryInitCount() > 0)
            VDSP::UninitializeLibrary();
        DspFrameworkTest::TearDown();
    }
};
} // namespace

TEST_F (LibraryTest, RegistersItsClassesByName)
{
    auto* log = new LinesLog();
    VLog::SetLog (log);
    VDSP::InitializeLibrary();
    VLog::SetLog (nullptr);
    for (const auto& line : log->lines)
        EXPECT_EQ (line.find ("failed to initialize"), std::string::npos) << line;
    log->Release();

    for (const char* name : { "VDSPPortAudioIn", "VDSPPortControlIn", "VDSPPortControlOut", "VDSPPortAudioOut",
                              "DSPNodeState", "DSPStringState", "DSPParamTuple", "VConvertDoubleScaled",
                              "VConvertTimeBeat", "VDSPPortArray", "VAudioBuffer", "VRiffWav", "VSound" })
        EXPECT_NE (VClass::ClassForClassName (name), nullptr) << name;
    EXPECT_EQ (VClass::ClassForClassName ("VConvertTimeBeat")->Parent(), VDSPPortConvert::TheClass());
    EXPECT_TRUE (VDSP::IsLibraryInitialized());

    // A node class registers itself and "VDSPNode" on first use.
    kavi::test::TestNode node;
    EXPECT_EQ (VClass::ClassForClassName ("TestNode")->Parent(), VClass::ClassForClassName ("VDSPNode"));
    auto* made = VClass::ClassForClassName ("DSPParamTuple")->NewInstance();
    ASSERT_NE (made, nullptr);
    made->Release();
}

TEST_F (LibraryTest, CountedStartAndStop)
{
    VDSP::InitializeLibrary();
    VDSP::InitializeLibrary();
    auto* bpm = VConvertBPM::Get();
    VDSP::UninitializeLibrary();
    EXPECT_TRUE (VDSP::IsLibraryInitialized());
    EXPECT_EQ (VConvertBPM::Get(), bpm);
    VDSP::UninitializeLibrary();
    EXPECT_FALSE (VDSP::IsLibraryInitialized());
    EXPECT_EQ (VDSP::LibraryInitCount(), 0);
    EXPECT_EQ (ConvertHelpers::sc_double, nullptr);
    ConvertHelpers::InitializeClass(); // as the engine's loader does at the next start
    EXPECT_NE (ConvertHelpers::sc_double, nullptr);

    // Starting again registers nothing new and gives fresh shared converters.
    VDSP::InitializeLibrary();
    EXPECT_TRUE (VDSP::IsLibraryInitialized());
    auto* again = VConvertBPM::Get();
    ASSERT_NE (again, nullptr);
    char buf[32];
    again->ConvertToText (-1.0f, buf, 32, 0.0f, VDSPPortConvert::kDisplay);
    EXPECT_STREQ (buf, "1/8 note");
}

namespace
{
int g_providerRuns = 0;
int countingProvider()
{
    ++g_providerRuns;
    return kavi::test::TestNode::TheClass() != nullptr ? 0 : 1;
}
bool g_failing = false;
int failingProvider() // stays added for the rest of the process: fails only when asked
{
    return g_failing ? 2 : 0;
}
} // namespace

TEST_F (LibraryTest, ClassProvidersJoinEveryStart)
{
    g_providerRuns = 0;
    EXPECT_FALSE (VDSP::AddLibraryClassProvider (nullptr));

    // Added before the start: runs in the library step of every start.
    ASSERT_TRUE (VDSP::AddLibraryClassProvider (&countingProvider));
    EXPECT_TRUE (VDSP::AddLibraryClassProvider (&countingProvider)); // once only
    EXPECT_EQ (g_providerRuns, 0);
    VDSP::InitializeLibrary();
    EXPECT_EQ (g_providerRuns, 1);
    EXPECT_NE (VClass::ClassForClassName ("TestNode"), nullptr);
    VDSP::InitializeLibrary(); // counted: no second library step
    EXPECT_EQ (g_providerRuns, 1);
    VDSP::UninitializeLibrary();
    VDSP::UninitializeLibrary();
    VDSP::InitializeLibrary();
    EXPECT_EQ (g_providerRuns, 2);

    // Added while initialised: runs at once; its missing classes are logged.
    auto* log = new LinesLog();
    VLog::SetLog (log);
    g_failing = true;
    EXPECT_TRUE (VDSP::AddLibraryClassProvider (&failingProvider));
    g_failing = false;
    VLog::SetLog (nullptr);
    ASSERT_EQ (log->lines.size(), 1u);
    EXPECT_EQ (log->lines[0], "2 VDSP classes failed to initialize.\n");
    log->Release();
}
