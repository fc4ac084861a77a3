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
        then the node classes (this library's, then those of the libraries
        above it through their providers), then the sound-file classes. */
    const ClassFn kLibraryClassesBeforeNodes[] = {
        // VConvertSSLDecibel and VConvertSSLQ (tone and dynamics effects) come first
        &VConvertDoubleScaled::TheClass,
        &VConvertTimeBeat::TheClass,
        &VDSPPortArray::TheClass,
    };

    const ClassFn kLibraryNodeClasses[] = {
        &VDSPNodeCode::TheClass,
        &VDSPNodeBlank::TheClass,
        &VDSPNodeGraphHost::TheClass,
    };

    const ClassFn kLibraryClassesAfterNodes[] = {
        &VAudioBuffer::TheClass,
        &VRiffFile::TheClass,
        &VRiffWav::TheClass,
        &VSound::TheClass,
    };

    template <size_t N>
    int registerClasses (const ClassFn (&classes)[N])
    {
        return RegisterClassList (classes, static_cast<int> (N));
    }

    /** The providers of the libraries above this one, in the order they were
        added. A fixed table: providers are added at start-up, possibly during
        static initialisation, where nothing here may depend on the order in
        which statics of other files are made. */
    constexpr int kMaxProviders = 128;
    LibraryClassProvider g_providers[kMaxProviders] = {};
    int g_providerCount = 0;

    int runProviders()
    {
        int missing = 0;
        for (int i = 0; i < g_providerCount; ++i)
            missing += g_providers[i]();
        return missing;
    }
} // namespace

int RegisterClassList (VClass* (*const* classes)(), int count)
{
    int missing = 0;
    for (int i = 0; i < count; ++i)
        if (classes[i] == nullptr || classes[i]() == nullptr)
            ++missing;
    return missing;
}

bool AddLibraryClassProvider (LibraryClassProvider provider)
{
    if (provider == nullptr)
        return false;
    for (int i = 0; i < g_providerCount; ++i)
        if (g_providers[i] == provider)
            return true;
    if (g_providerCount >= kMaxProviders)
    {
        VLog::Trace ("VDSP class provider list is full: a library's node classes are not registered.\n");
        return false;
    }
    g_providers[g_providerCount++] = provider;
    if (g_initialized)
    {
        const int missing = provider();
        if (missing > 0)
            VLog::Trace ("%i VDSP classes failed to initialize.\n", missing);
    }
    return true;
}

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
    int missing = registerClasses (kLibraryClassesBeforeNodes);
    missing += registerClasses (kLibraryNodeClasses);
    missing += runProviders();
    missing += registerClasses (kLibraryClassesAfterNodes);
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
