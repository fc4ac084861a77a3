// The voice library's classes join the DSP library's start-up: they are
// creatable by name after InitializeLibrary, also after a full stop and start.

#include "dsp/voices/VoicesLibrary.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

using namespace VDSP;
using VFoundation::VClass;

namespace
{
void startLibraries()
{
    VFoundation::InitializeLibrary();
    ConvertHelpers::InitializeClass();
    VDSP::InitializeLibrary();
}

void stopLibraries()
{
    while (VDSP::LibraryInitCount() > 0)
        VDSP::UninitializeLibrary();
    ConvertHelpers::UninitializeClass();
    while (VFoundation::LibraryInitCount() > 0)
        VFoundation::UninitializeLibrary (true, true, true);
}

void expectCreatableByName()
{
    const struct
    {
        const char* name;
        const char* parent;
    } cases[] = {
        { "VMidiInRoot", "VDSPNode" },
        { "VMidiIn", "VDSPNode" },
        { "VAudioIn", "VDSPNode" },
        { "VAudioOut", "VDSPNode" },
        { "VParamIn", "VDSPNode" },
        { "VParamOut", "VDSPNode" },
        { "VParamInMod", "VObject" },
        { "VMidiInRoot::ConvertGlide", "VConvertEnum" },
        { "VMidiInRoot::ConvertPriority", "VConvertEnum" },
        { "VMidiInRoot::ConvertMathsMode", "VConvertEnum" },
        { "VMidiInRoot::KeyzoneState", "VObject" },
        { "VDSPGraphRoot", "VObject" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VClass* cls = VClass::ClassForClassName (c.name);
        ASSERT_NE (cls, nullptr);
        ASSERT_NE (cls->Parent(), nullptr);
        EXPECT_STREQ (cls->Parent()->Name(), c.parent);
        VFoundation::VObject* object = cls->NewInstance();
        ASSERT_NE (object, nullptr);
        EXPECT_TRUE (object->IsA (cls));
        object->Release();
    }
}
} // namespace

TEST (VoicesLibrary, ClassesAreCreatableByNameAcrossARestart)
{
    // The library has added itself at static initialisation; adding it again
    // must not register anything twice or fail.
    AddVoicesLibraryClasses();
    startLibraries();
    expectCreatableByName();

    // A full stop destroys the records with the foundation library; the next
    // start brings every one back.
    stopLibraries();
    EXPECT_EQ (VClass::ClassForClassName ("VMidiInRoot"), nullptr);
    startLibraries();
    expectCreatableByName();

    // The shared choice lists are made anew after the converter list went.
    auto* glide = VMidiInRoot::ConvertGlide::GetConvertor();
    ASSERT_NE (glide, nullptr);
    char text[32];
    glide->ConvertToText (1.0f, text, 32, 0.0f, VDSPPortConvert::kDisplay);
    EXPECT_STREQ (text, "LinRate");
    stopLibraries();
}
