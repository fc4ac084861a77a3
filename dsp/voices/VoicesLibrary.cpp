#include "dsp/voices/VoicesLibrary.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VDSPGraphRoot.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"

using namespace VFoundation;

namespace VDSP
{
namespace
{
    using ClassFn = VClass* (*)();

    const ClassFn kVoicesClasses[] = {
        &VMidiInRoot::ConvertGlide::TheClass,
        &VMidiInRoot::ConvertPriority::TheClass,
        &VMidiInRoot::ConvertMathsMode::TheClass,
        &VMidiInRoot::KeyzoneState::TheClass,
        &VMidiInRoot::TheClass,
        &VAudioIn::TheClass,
        &VAudioOut::TheClass,
        &VParamIn::TheClass,
        &VParamOut::TheClass,
        &VMidiIn::TheClass,
        &VParamInMod::TheClass,
        &VDSPGraphRoot::TheClass,
    };

    /** Joins the registration as soon as this library is part of a program. */
    [[maybe_unused]] const bool g_added = (AddVoicesLibraryClasses(), DSPRootFactory::Install(), true);
} // namespace

int RegisterVoicesLibraryClasses()
{
    return RegisterClassList (kVoicesClasses, static_cast<int> (sizeof (kVoicesClasses) / sizeof (kVoicesClasses[0])));
}

void AddVoicesLibraryClasses()
{
    AddLibraryClassProvider (&RegisterVoicesLibraryClasses);
}
} // namespace VDSP
