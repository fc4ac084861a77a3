#include "foundation/VFoundationLibrary.h"

#include "foundation/TRingBuffer.h"
#include "foundation/VAIFile.h"
#include "foundation/VApp.h"
#include "foundation/VArray.h"
#include "foundation/VColour.h"
#include "foundation/VFile.h"
#include "foundation/VGeometry.h"
#include "foundation/VGraph.h"
#include "foundation/VImage.h"
#include "foundation/VXMLFile.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VData.h"
#include "foundation/VDictionary.h"
#include "foundation/VException.h"
#include "foundation/VLog.h"
#include "foundation/VObjectArray.h"
#include "foundation/VPath.h"
#include "foundation/VStringMap.h"
#include "foundation/VThread.h"
#include "foundation/VValue.h"

namespace VFoundation
{
namespace
{
int ms_iInitCount = 0;
bool ms_bInit = false;

using TheClassFn = VClass* (*)();

/** Registers one class through its TheClass(); true when a record exists. */
bool registerClass (TheClassFn fn) { return fn() != nullptr; }
} // namespace

int LibraryInitCount() { return ms_iInitCount; }
bool IsLibraryInitialized() { return ms_bInit; }

void InitializeLibrary()
{
    ++ms_iInitCount;
    if (ms_bInit)
        return;

    VObject::InitializeVObject();
    VLog::SetSafeStartup();
    VCPUInfo::InitializeClass();

    int missing = 0;
    missing += VClass::TheClass() == nullptr ? 1 : 0;
    missing += VObject::TheClass() == nullptr ? 1 : 0;

    // The library's own classes, in registration order.
    const TheClassFn beforeStopWatch[] = {
        &VString::TheClass,          &VFile::TheClass,          &VAIFile::TheClass,
        &VColour::TheClass,          &VData::TheClass,          &VDate::TheClass,
        &VDictionaryPair::TheClass,  &VDictionary::TheClass,    &VException::TheClass,
        &VFileInfo::TheClass,        &VFileManager::TheClass,   &VFloatVector::TheClass,
        &VFloatVectorMapXY::TheClass, &VGraph::TheClass,        &VGraphEdge::TheClass,
        &VGraphNode::TheClass,       &VImage::TheClass,         &VLog::TheClass,
        &VLogFile::TheClass,         &VObjectArray::TheClass,   &VObjectContainer::TheClass,
        &TRingBuffer_VObject::TheClass, &VPoint::TheClass,      &VRect::TheClass,
        &VSize::TheClass,
    };
    for (auto fn : beforeStopWatch)
    {
        missing += registerClass (fn) ? 0 : 1;
        if (fn == &VDictionary::TheClass && VDictionary::ms_theClass != nullptr)
            VDictionary::ms_theClass->SetVersion (2);
    }

    VStopWatch::InitializeClass();

    const TheClassFn afterStopWatch[] = {
        &VStringMap::TheClass, &VThread::TheClass, &VTimeRange::TheClass, &VURL::TheClass, &VValue::TheClass,
    };
    for (auto fn : afterStopWatch)
        missing += registerClass (fn) ? 0 : 1;

    if (missing != 0)
        VLog::Trace ("%i classes failed to initialize.\n", missing);

    // The colour registry exists again after a stop that kept the class records.
    VColour::InitializeClass();
    VColour::InitAllNamedColours();

    ms_bInit = true;
}

void UninitializeLibrary (bool destroyClassRegistry, bool, bool quiet)
{
    if (! quiet)
    {
        VLog::TraceDebug ("@Context %s\n", "UninitializeLibrary");
        VLog::StartIndent();
    }

    if (--ms_iInitCount > 0)
    {
        if (! quiet)
            VLog::EndIndent();  // this call did no work: close what it opened
        return;
    }
    if (ms_iInitCount < 0)
        ms_iInitCount = 0;

    int stage = 0;
    try
    {
        VLog* log = VLog::GetDefaultLog();
        auto* logFile = (log != nullptr && log->IsKindOfClass (VLogFile::TheClass())) ? static_cast<VLogFile*> (log)
                                                                                       : nullptr;
        if (logFile != nullptr)
            logFile->Retain();

        if (logFile != nullptr)
        {
            const bool ok = logFile->ShutdownLoggingThread();
            if (! quiet)
                VLog::Trace ("VLogging thread shutdown: %s\n", ok ? "SUCCESSFUL" : "FAILED");
        }

        VApp::UninitGlobalStringTable();
        VRegistry::ReleaseApplicationRegistry();
        VFileInfo::UninitializeClass();
        VPoint::UninitializeClass();
        VRect::UninitializeClass();
        VColour::ReleaseAllStaticColours();
        VDictionary::UninitializeClass();
        stage = 2;
        VStopWatch::UninitializeClass();
        stage = 4;
        VFileManager::DeleteDefaultManager();
        stage = 5;
        VImage::UninitializeClass();
        VThread::UninitializeClass();
        VString::UninitializeClass();

        if (! quiet)
        {
            VLog::Trace ("~Context %s\n", "UninitializeLibrary");
            VLog::EndIndent();
        }
        if (VExceptionManager::ExceptionHasOccured())
            VLog::Trace ("EXCEPTION OCCURRED! %s\n", "UninitializeLibrary");
        VException::UninitializeClass();

        if (logFile != nullptr)
        {
            if (logFile->IsLoggingThreadRunning())
            {
                const bool ok = logFile->ShutdownLoggingThread();
                if (! quiet)
                    VLog::Trace ("VLogging thread shutdown: %s\n", ok ? "SUCCESSFUL" : "FAILED");
            }
            logFile->Release();
        }

        stage = 3;
        VLog::DestroyDefaultLog();
        VLog::SetSafeShutdown();

        if (destroyClassRegistry)
        {
            stage = 7;
            // Class-level objects go before the records their objects point at.
            VXMLFile::UninitializeClass();
            VColour::UninitializeClass();
            VString::UninitializeClass();
            VClass::DestroyClassRegistry();
            if (! quiet)
                VLog::Trace ("class registry destroyed\n");
            stage = 9;
            VObject::UninitializeVObject();
        }
    }
    catch (const VException& e)
    {
        ms_bInit = false;
        VLog::SetLog (nullptr);
        throw VException (e);
    }
    catch (...)
    {
        ms_bInit = false;
        VLog::SetLog (nullptr);
        throw VException (0, nullptr, SString::WithFormat ("Unknown exception in %s, stage:%i", "UninitializeLibrary",
                                                           stage).CString(),
                          -1);
    }

    ms_bInit = false;
    VLog::SetLog (nullptr);
}
} // namespace VFoundation
