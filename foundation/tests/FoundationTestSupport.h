#pragma once

#include "foundation/VFoundationLibrary.h"
#include "foundation/VLog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kavi::test
{
/** Starts the foundation library for each test and stops it afterwards
    (destroying the registry, as the engine's module tear-down does). */
class FoundationTest : public ::testing::Test
{
protected:
    void SetUp() override { VFoundation::InitializeLibrary(); }
    void TearDown() override
    {
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

/** A process log that keeps the lines handed to it. */
class CapturingLog : public VFoundation::VLog
{
public:
    void AddString (const char* line) override { lines.emplace_back (line); }
    bool contains (const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.find (text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

/** Installs a CapturingLog as the process log while it lives. */
struct ScopedCapturingLog
{
    ScopedCapturingLog()
    {
        log = new CapturingLog();
        VFoundation::VLog::SetLog (log);
    }
    ~ScopedCapturingLog()
    {
        VFoundation::VLog::SetLog (nullptr);
        log->Release();
    }
    CapturingLog* operator->() const { return log; }
    CapturingLog* log;
};
} // namespace kavi::test
