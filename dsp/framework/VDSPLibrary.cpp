#include "dsp/framework/VDSPLibrary.h"

#include "dsp/framework/DSPNodeState.h"
#include "dsp/framework/VDSPGraph.h"
#include "dsp/framework/VDSPNodeBlank.h"
#include "dsp/framework/VDSPNodeCode.h"
#include "dsp/framework/VDSPNodeGraphHost.h"
#include "dsp/framework/VDSPSlotNodeState.h"
#include "dsp/framework/VConvertPitch.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/support/VAudioBuffer.h"
#include "dsp/support/VBLStep.h"
#include "dsp/support/VRiffFile.h"
#include "dsp/support/VSoundIO.h"
#include "dsp/support/VTrig.h"
#include "foundation/VException.h"
#include "foundation/VLog.h"

using namespace VFoundation;

namespace VDSP
{
namespace
{
    int g_initCount = 0;
    bool g_initialized = false;
    bool g_commonInitialized = false;

    using ClassFn = VClass* (*)();

    /** Classes every user of the library needs, registered once per process. */
    const ClassFn kCommonClasses[] = {
        &VDSPPortAudioIn::TheClass,
        &VDSPPortAudioOut::TheClass,
        &VDSPPortControlIn::TheClass,
        &VDSPPortControlOut::TheClass,
        &VDSPGraph::TheClass,
        &VDSPGraphEdge::TheClass,
        &VDSPGraphNode::TheClass,
        &VDSPNodeAdaptor::TheClass,
        &DSPNodeState::TheClass,
        &DSPStringState::TheClass,
        &DSPParamTuple::TheClass,
    };

    /** The library step, in registration order: converters and the port array,
        then the node classes, then the sound-file classes. */
    const ClassFn kLibraryClasses[] = {
        // VConvertSSLDecibel and VConvertSSLQ (tone and dynamics effects) come first
        &VConvertDoubleScaled::TheClass,
        &VConvertTimeBeat::TheClass,
        &VDSPPortArray::TheClass,
        // node classes, in the order of the library's node list, join here as
        // their subsystems are built
        &VDSPNodeBlank::TheClass,
        &VDSPNodeCode::TheClass,
        &VDSPNodeGraphHost::TheClass,
        &VAudioBuffer::TheClass,
        &VRiffFile::TheClass,
        &VRiffWav::TheClass,
        &VSound::TheClass,
    };

    template <size_t N>
    int registerClasses (const ClassFn (&classes)[N])
    {
        int missing = 0;
        for (ClassFn fn : classes)
            if (fn() == nullptr)
                ++missing;
        return missing;
    }
} // namespace

void InitializeLibrary_Common()
{
    if (g_commonInitialized)
        return;
    VTrig::init();
    VBLStep::init (1.0f);
    const int missing = registerClasses (kCommonClasses);
    if (missing > 0)
        VLog::Trace ("%i VDSP Common classes failed to initialize.\n", missing);
    g_commonInitialized = true;
}

void InitializeLibrary()
{
    ++g_initCount;
    if (g_initialized)
        return;
    InitializeLibrary_Common();
    VTrig::init();
    VBLStep::init (1.0f);
    registerClasses (kCommonClasses); // present already; nothing changes
    const int missing = registerClasses (kLibraryClasses);
    if (missing > 0)
        VLog::Trace ("%i VDSP classes failed to initialize.\n", missing);
    g_initialized = true;
}

void UninitializeLibrary()
{
    --g_initCount;
    if (g_initCount > 0)
        return;
    if (g_initialized)
    {
        VDSPPortControlIn::UninitializeClass();
        VDSPPortArray::UninitializeClass();
        g_initialized = false;
    }
    try
    {
        // Shared converters go with the library, so that a host can unload and
        // load the plug-in again in one process.
        ConvertHelpers::UninitializeClass();
        DestroyConvertorList();
    }
    catch (const VException& e)
    {
        throw VException (e);
    }
    catch (...)
    {
        throw VException (4, nullptr, "UninitializeLibrary", -1);
    }
}

int LibraryInitCount() { return g_initCount; }
bool IsLibraryInitialized() { return g_initialized; }
} // namespace VDSP
