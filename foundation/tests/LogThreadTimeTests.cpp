#include "FoundationTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "foundation/VThread.h"
#include "platform/time/MonotonicClock.h"

#include <fstream>
#include <regex>
#include <sstream>

using namespace VFoundation;

namespace
{
class Logging : public kavi::test::FoundationTest
{
};

std::uint64_t fakeTicks = 0;
std::uint64_t readFakeTicks() { return fakeTicks; }

std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST (LoggingOutsideTheLibrary, TracesOutsideARunningLibraryCreateNoLogObject)
{
    ASSERT_EQ (VFoundation::LibraryInitCount(), 0);
    VLog::Trace ("trace outside the library\n");
    EXPECT_EQ (VLog::GetDefaultLog(), nullptr);
    VLog::StartIndent();
    EXPECT_EQ (VLog::GetDefaultLog(), nullptr);
}

TEST_F (Logging, IndentationIsClampedAndPrefixesLines)
{
    kavi::test::ScopedCapturingLog log;
    for (int i = 0; i < 11; ++i)
        VLog::StartIndent();
    EXPECT_EQ (log->Indent(), 10);
    for (int i = 0; i < 12; ++i)
        VLog::EndIndent();
    EXPECT_EQ (log->Indent(), 0);

    for (int i = 0; i < 3; ++i)
        VLog::StartIndent();
    VLog::Trace ("value %d\n", 7);
    ASSERT_EQ (log->lines.size(), 1u);
    EXPECT_EQ (log->lines[0], "   value 7\n");

    VLog::TraceDebug ("never %d\n", 1);
    EXPECT_EQ (log->lines.size(), 1u);

    std::string longText (9000, 'x');
    VLog::Trace ("%s", longText.c_str());
    EXPECT_EQ (log->lines.back().size(), 8191u);  // cut to the line buffer
}

TEST_F (Logging, SetLogKeepsOneReferenceAndNullReleasesIt)
{
    auto* log = new kavi::test::CapturingLog();
    VLog::SetLog (log);
    EXPECT_EQ (log->RetainCount(), 2);
    VLog::SetLog (log);
    EXPECT_EQ (log->RetainCount(), 2);
    EXPECT_EQ (VLog::GetDefaultLog(), log);
    VLog::SetLog (nullptr);
    EXPECT_EQ (log->RetainCount(), 1);
    log->Release();
    // Without a log the next query creates a base log.
    VLog* fresh = VLog::GetDefaultLog();
    ASSERT_NE (fresh, nullptr);
    EXPECT_TRUE (fresh->IsA (VLog::TheClass()));
}

TEST_F (Logging, LogFileStartsWithTheDateAndRefusesASecondOpen)
{
    const auto folder = kavi::test::makeScratchFolder ("logfile");
    const std::string first = folder.getChildFile ("first.log").getFullPathName().toStdString();
    const std::string second = folder.getChildFile ("second.log").getFullPathName().toStdString();

    auto* file = new VLogFile (first.c_str());
    EXPECT_FALSE (file->Open (second.c_str()));
    EXPECT_STREQ (file->Path(), first.c_str());
    VLog::SetLog (file);
    VLog::Trace ("hello %s\n", "file");

    {
        kavi::test::ScopedCapturingLog capture;  // status lines of the shutdown go here
        EXPECT_TRUE (file->ShutdownLoggingThread());
        EXPECT_TRUE (capture->contains ("Writing thread handle exists?: NO\n"));
        EXPECT_TRUE (capture->contains ("Writing thread is running?     NO\n"));
        EXPECT_TRUE (capture->contains ("Writing thread can continue?   NO\n"));
    }
    file->Release();

    const std::string text = readFile (first);
    EXPECT_TRUE (std::regex_search (text, std::regex ("^[A-Z][a-z]{2} [A-Z][a-z]{2}[ 0-9]{3} \\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
        << text;
    EXPECT_NE (text.find ("hello file\n"), std::string::npos);

    VLogFile nowhere ("/nonexistent-folder/x.log");
    EXPECT_EQ (nowhere.Path(), nullptr);
    nowhere.AddString ("dropped\n");
}

TEST (StopWatch, ElapsedTimeCountsFromTheRecordedStartEvenWhenStopped)
{
    kavi::platform::time::setTickSource (&readFakeTicks, { 1, 1 });
    VStopWatch::InitializeClass();
    fakeTicks = 1000;
    VStopWatch watch (true);
    fakeTicks = 1000 + 1500000000ull;
    watch.StopTimer();
    EXPECT_FALSE (watch.IsRunning());
    fakeTicks += 500000000ull;
    EXPECT_DOUBLE_EQ (watch.GetElapsedTime(), 2.0);

    kavi::platform::time::setTickSource (&readFakeTicks, { 125, 3 });  // ticks of 41.67 ns
    VStopWatch::InitializeClass();
    fakeTicks = 0;
    VStopWatch other (true);
    fakeTicks = 24000000;
    EXPECT_DOUBLE_EQ (other.GetElapsedTime(), 1.0);

    kavi::platform::time::setTickSource (nullptr);
    VStopWatch::InitializeClass();
    VStopWatch real (true);
    VThread::Sleep (5);
    EXPECT_GE (real.GetElapsedTime(), 0.004);
}

TEST (Thread, PriorityWithoutAPlatformThreadIsStoredAndIdsAreStable)
{
    VThread thread;
    EXPECT_EQ (thread.GetPriority(), VThread::kPriorityMedium);
    EXPECT_TRUE (thread.SetPriority (VThread::kPriorityMedium));
    EXPECT_TRUE (thread.SetPriority (VThread::kPriorityHigh));
    EXPECT_EQ (thread.GetPriority(), VThread::kPriorityHigh);
    EXPECT_EQ (VThread::GetCurrentThreadID(), VThread::GetCurrentThreadID());
    unsigned long long other = 0;
    std::thread t ([&other] { other = VThread::GetCurrentThreadID(); });
    t.join();
    EXPECT_NE (other, VThread::GetCurrentThreadID());
}
