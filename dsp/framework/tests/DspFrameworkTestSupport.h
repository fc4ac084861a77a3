#pragma once

#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>
#include <string>

namespace kavi::test
{
/** Starts the foundation library and the shared converters for each test and
    stops both afterwards, as the engine's module start and stop do. */
class DspFrameworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        VDSP::ConvertHelpers::InitializeClass();
    }
    void TearDown() override
    {
        VDSP::ConvertHelpers::UninitializeClass();
        VDSP::DestroyConvertorList();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

inline std::string toText (const VDSP::VDSPPortConvert& c, float value,
                           VDSP::VDSPPortConvert::ConvertType type = VDSP::VDSPPortConvert::kDisplay, float mode = 0.0f)
{
    char buf[64];
    c.ConvertToText (value, buf, 64, mode, type);
    return buf;
}

inline float fromText (const VDSP::VDSPPortConvert& c, const char* text, float mode = 0.0f,
                       VDSP::VDSPPortConvert::ConvertType type = VDSP::VDSPPortConvert::kDisplay)
{
    return c.ConvertFromText (text, mode, type);
}
} // namespace kavi::test
