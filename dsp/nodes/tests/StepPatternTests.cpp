// Step patterns: lane names and keys, the pattern-file reading rules (tables,
// defaults, ignored names), the canonical written form, and files whose
// lengths the players could not use.

#include "dsp/nodes/VLFOGate.h"
#include "dsp/nodes/VStepPattern.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VXMLFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace VDSP;
namespace fs = std::filesystem;

namespace
{
class StepPatternTest : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddStepPatternNodeClasses();
    }

    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kavi_steppattern_" + std::to_string (::getpid()));
        fs::create_directories (m_dir);
    }
    void TearDown() override { fs::remove_all (m_dir); }

    std::string writeText (const std::string& body)
    {
        const std::string path = (m_dir / "p.vrellpattern").string();
        std::ofstream (path) << body;
        return path;
    }

    /** A fresh pattern read from a file holding `body`; whether an element was read. */
    static bool read (const std::string& path, StepPattern& pattern)
    {
        VFoundation::VXMLFile file (VFoundation::IXMLFileIO::kModeRead, path.c_str(), "root", nullptr);
        return file.IsValid() && file.SerializeObject ("StepPattern", pattern);
    }

    VFoundation::VObjectRef<StepPattern> readText (const std::string& body)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        read (writeText (body), *pattern);
        return pattern;
    }

    static std::string wrap (const std::string& attributes, const std::string& children = "")
    {
        return "<?xml version=\"1.0\" ?>\n<root><StepPattern name=\"StepPattern\" " + attributes + ">" + children
               + "</StepPattern></root>\n";
    }

    fs::path m_dir;
};
} // namespace

TEST_F (StepPatternTest, LaneNamesKeysDefaultsAndRandomisableLanes)
{
    const auto& names = Step::StepGraphItemsMap();
    ASSERT_EQ (names.size(), 93u);
    const struct
    {
        int lane;
        const char* name;
        const char* key;
        float def;
    } cases[] = {
        { 0, "Velocity", "Velocity", 1.0f },         { 1, "Pan", "Pan", 0.5f },
        { 6, "Coarse Pitch", "CoarsePitch", 0.5f },  { 10, "Link To Previous", "LinkToPrevious", 0.0f },
        { 13, "Filter Type", "FilterType", 0.0f },   { 19, "Send 1", "Send1", 0.5f },
        { 28, "Amp Env Attack Curve", "AmpEnvAttackCurve", 0.5f },
        { 38, "Free Env Release Curve", "FreeEnvReleaseCurve", 0.5f },
        { 39, "FX1 Active", "FX1Active", 0.0f },     { 41, "FX1 Output Level", "FX1OutputLevel", 1.0f },
        { 54, "FX2 Param 4", "FX2Param4", 1.0f },    { 92, "FX6 Param 6", "FX6Param6", 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lane);
        EXPECT_EQ (names.at (c.lane), c.name);
        EXPECT_STREQ (Step::LaneKey (c.lane), c.key);
        EXPECT_EQ (Step::ms_defaultGraphValue[c.lane], c.def);
    }
    EXPECT_STREQ (Track::DepthKey (0), "VelocityRand");

    int randomisable = 0;
    for (int i = 0; i < Step::kLaneCount; ++i)
        randomisable += Step::CanGraphItemBeRandomised (i) ? 1 : 0;
    EXPECT_EQ (randomisable, 84);
    for (const int lane : { 3, 9, 10, 39, 48, 84 })
        EXPECT_FALSE (Step::CanGraphItemBeRandomised (lane)) << lane;

    EXPECT_EQ (StepPattern::SyncModeMap().at (1), "Slave restart");
    EXPECT_EQ (StepPattern::ResolutionMap().at (13), "1/64T");
}

TEST_F (StepPatternTest, AnEmptyPatternElementGivesSixtyFourSilentTracks)
{
    auto p = readText (wrap (""));
    EXPECT_EQ (p->GetResolution(), 14);
    EXPECT_EQ (p->GetPatternResolutionFloatingPoint(), 1.0f);
    EXPECT_EQ (p->GetSyncMode(), 4);
    EXPECT_EQ (p->GetPatternSteps(), 16u);
    EXPECT_FALSE (p->GetMonoModeActive());
    EXPECT_STREQ (p->GetName().CString(), "Pattern 1");
    for (unsigned int t = 0; t < 64; ++t)
    {
        Track* track = p->GetTrackPtr (t);
        ASSERT_NE (track, nullptr) << t;
        EXPECT_EQ (track->AllocatedSteps(), 16u);
        EXPECT_EQ (track->GetTrackLength(), 16u);
        EXPECT_TRUE (track->IsEmpty (true));
        EXPECT_EQ (track->GetDepth (5), 0.5f);
    }
}

TEST_F (StepPatternTest, SyncModeAndResolutionTexts)
{
    const struct
    {
        const char* sync;
        int syncMode;
        const char* resolution;
        int res;
        float perSixteenth;
    } cases[] = {
        { "Trigger", 1, "1/8T", 7, 0.75f },        { "Slave restart", 1, "EighthTriplet", 14, 1.0f },
        { "Gate", 2, "1/64T", 13, 6.0f },          { "Gate restart", 3, "1", 0, 0.0625f },
        { "slave", 4, "1/16", 8, 1.0f },           { "Shot", 3, "Sixteenth", 14, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sync);
        auto p = readText (wrap (std::string ("SyncMode=\"") + c.sync + "\" Resolution=\"" + c.resolution + "\""));
        EXPECT_EQ (p->GetSyncMode(), c.syncMode);
        EXPECT_EQ (p->GetResolution(), c.res);
        EXPECT_EQ (p->GetPatternResolutionFloatingPoint(), c.perSixteenth);
    }
}

TEST_F (StepPatternTest, StepsAndDepthsAreReadByTheirKeysWithinThePatternSteps)
{
    auto p = readText (wrap ("PatternSteps=\"8\" MonoModeActive=\"yes\"",
                             "<VString name=\"PatternName\" string=\"Kick\"/>"
                             "<Track name=\"Track2\" NumberOfSteps=\"8\" TrackLength=\"6\" VelocityRand=\"0.9\">"
                             "<Step name=\"S1\" State=\"true\" CoarsePitch=\"0.25\" PitchCoarse=\"0.9\"/>"
                             "<Step name=\"S7\" State=\"true\" Velocity=\"0.4\"/>"
                             "<Step name=\"S8\" State=\"true\"/>"
                             "</Track>"));
    EXPECT_STREQ (p->GetName().CString(), "Kick");
    EXPECT_TRUE (p->GetMonoModeActive());
    Track* track = p->GetTrackPtr (2);
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->AllocatedSteps(), 8u);
    EXPECT_EQ (track->GetTrackLength(), 6u);
    EXPECT_EQ (track->GetDepth (0), 0.9f);
    EXPECT_EQ (track->GetDepth (1), 0.5f);
    EXPECT_TRUE (track->GetStep (1)->IsStepOn());
    EXPECT_EQ (track->GetStep (1)->GetGraphValue (Step::PitchCoarse), 0.25f);
    EXPECT_TRUE (track->GetStep (7)->IsStepOn());
    EXPECT_EQ (track->GetStep (7)->GetGraphValue (Step::Volume), 0.4f);
    EXPECT_FALSE (track->GetStep (0)->IsStepOn());
    EXPECT_TRUE (p->GetTrackPtr (3)->IsEmpty (true));
}

TEST_F (StepPatternTest, WritingGivesTheCanonicalFormAndReadsBack)
{
    StepPattern p;
    p.SetResolution (StepPattern::EighthTriplet);
    p.SetSyncMode (StepPattern::Gate);
    p.SetName ("A longer pattern name");
    p.SetTrack (0, VFoundation::MakeRef<Track> (16u).get());
    p.SetTrack (1, VFoundation::MakeRef<Track> (16u).get());
    Track& played = *p.GetTrackPtr (0);
    played.GetStep (3)->SetStepOn (true);
    played.GetStep (3)->SetGraphValue (Step::Send1, 0.75f);
    played.GetStep (3)->SetGraphValue (Step::Pan, 0.5f + 1e-7f); // below the written precision
    played.SetDepth (Step::FilterCutoff, 0.2f);
    p.GetTrackPtr (1)->SetDepth (0, 0.1f); // depths alone do not make a track worth writing

    const std::string path = (m_dir / "w.vrellpattern").string();
    {
        VFoundation::VXMLFile out (VFoundation::IXMLFileIO::kModeWrite, path.c_str(), "root", nullptr);
        ASSERT_TRUE (out.SerializeObject ("StepPattern", p));
        out.CloseFile();
    }
    std::stringstream text;
    text << std::ifstream (path).rdbuf();
    const std::string xml = text.str();
    EXPECT_NE (xml.find ("<StepPattern name=\"StepPattern\" Version=\"2\" PatternSteps=\"16\" MonoModeActive=\"false\" "
                         "SyncMode=\"Gate\" Resolution=\"1/8T\""),
               std::string::npos)
        << xml;
    EXPECT_NE (xml.find ("<Track name=\"Track0\" Version=\"3000\" NumberOfSteps=\"16\" TrackLength=\"16\" "
                         "FilterCutoffRand=\"0.2\""),
               std::string::npos)
        << xml;
    EXPECT_NE (xml.find ("<Step name=\"S3\" State=\"true\" Send1=\"0.75\""), std::string::npos) << xml;
    EXPECT_EQ (xml.find ("Track1"), std::string::npos);
    EXPECT_EQ (xml.find ("Pan="), std::string::npos);
    EXPECT_NE (xml.find ("A longer pattern name"), std::string::npos);

    StepPattern back;
    ASSERT_TRUE (read (path, back));
    EXPECT_EQ (back.GetResolution(), StepPattern::EighthTriplet);
    EXPECT_EQ (back.GetSyncMode(), StepPattern::Gate);
    EXPECT_STREQ (back.GetName().CString(), "A longer pattern name");
    const Step* step = back.GetTrackPtr (0)->GetStep (3);
    EXPECT_TRUE (step->IsStepOn());
    EXPECT_EQ (step->GetGraphValue (Step::Send1), 0.75f);
    EXPECT_EQ (step->GetGraphValue (Step::Pan), 0.5f); // exactly the default
    EXPECT_EQ (back.GetTrackPtr (0)->GetDepth (Step::FilterCutoff), 0.2f);
    EXPECT_EQ (back.GetTrackPtr (1)->GetDepth (0), 0.5f);
}

TEST_F (StepPatternTest, LengthsThePlayersCannotUseAreBroughtIntoRange)
{
    const struct
    {
        const char* attributes;
        const char* track;
        unsigned int steps, length;
    } cases[] = {
        { "PatternSteps=\"0\"", "", 16, 16 },                                  // no steps: the default count
        { "PatternSteps=\"4000000000\"", "", 256, 256 },                       // bounded allocation
        { "PatternSteps=\"16\"", "TrackLength=\"0\"", 16, 16 },                // never divides by 0
        { "PatternSteps=\"16\"", "TrackLength=\"99\"", 16, 16 },               // stays within the steps
        { "PatternSteps=\"32\"", "TrackLength=\"12\"", 32, 12 },               // a usable length is kept
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.attributes) + " " + c.track);
        auto p = readText (wrap (c.attributes, std::string ("<Track name=\"Track0\" ") + c.track + "/>"));
        EXPECT_EQ (p->GetPatternSteps(), c.steps);
        EXPECT_EQ (p->GetTrackPtr (0)->AllocatedSteps(), c.steps);
        EXPECT_EQ (p->GetTrackPtr (0)->GetTrackLength(), c.length);
        EXPECT_EQ (p->GetTrackPtr (1)->GetTrackLength(), c.steps);
    }
}

TEST_F (StepPatternTest, UnreadableFilesLeaveAPatternWithoutTracks)
{
    for (const char* body : { "this is not xml <<<", "<?xml version=\"1.0\" ?><root><Other name=\"StepPattern\"/></root>",
                              "" })
    {
        SCOPED_TRACE (body);
        auto p = readText (body);
        for (unsigned int t = 0; t < 64; ++t)
            EXPECT_EQ (p->GetTrackPtr (t), nullptr);
        EXPECT_EQ (p->GetResolution(), StepPattern::Sixteenth);
    }
    StepPattern missing;
    EXPECT_FALSE (read ((m_dir / "absent.vrellpattern").string(), missing));
}

TEST_F (StepPatternTest, CopyAndSwapFollowTheirRules)
{
    StepPattern a;
    a.SetTrack (0, VFoundation::MakeRef<Track> (16u).get());
    a.GetTrackPtr (0)->GetStep (2)->SetStepOn (true);
    a.SetResolution (StepPattern::Eighth);
    StepPattern b;
    b.CopyFrom (a, true);
    ASSERT_NE (b.GetTrackPtr (0), nullptr);
    EXPECT_NE (b.GetTrackPtr (0), a.GetTrackPtr (0));
    EXPECT_TRUE (b.GetTrackPtr (0)->GetStep (2)->IsStepOn());
    EXPECT_EQ (b.GetResolution(), StepPattern::Eighth);

    Track t (16);
    t.SetNumberOfSteps (4); // below 8: unchanged
    EXPECT_EQ (t.GetNumberOfSteps(), 16u);
    t.SetNumberOfSteps (20); // beyond the storage: unchanged
    EXPECT_EQ (t.GetNumberOfSteps(), 16u);
    t.SetNumberOfSteps (12);
    EXPECT_EQ (t.GetNumberOfSteps(), 12u);

    Step s;
    s.SetStepOn (true);
    s.SetGraphValue (Step::Link, 1.0f);
    s.SetMark (true);
    s.SetStepOff();
    EXPECT_FALSE (s.IsStepOn());
    EXPECT_FALSE (s.GetMark());
    EXPECT_EQ (s.GetGraphValue (Step::Link), 0.0f);
    s.SetGraphValue (Step::Volume, 0.3f);
    EXPECT_TRUE (s.IsEmpty (false));
    EXPECT_FALSE (s.IsEmpty (true));
}
