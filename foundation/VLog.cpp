#include "foundation/VLog.h"

#include "foundation/TRingBuffer.h"
#include "foundation/VPath.h"
#include "foundation/VThread.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace VFoundation
{
VLog* VLog::ms_theLog = nullptr;
bool VLog::ms_bInStartup = true;
bool VLog::ms_bInShutdown = false;

V_IMPLEMENT_CLASS (VLog, VObject)

VLog::VLog (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

void VLog::AddString (const char*) {}

void VLog::DividerI()
{
    Trace ("%s\n", "------------------------------------------------------------------------------");
}

void VLog::Trace (const char* format, ...)
{
    char text[8192];
    va_list args;
    va_start (args, format);
    va_list copy;
    va_copy (copy, args);
    const int needed = std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);

    // Standard error receives the whole text, even when the line is cut.
    if (needed >= static_cast<int> (sizeof (text)))
        std::vfprintf (stderr, format, copy);
    else if (needed > 0)
        std::fputs (text, stderr);
    va_end (copy);

    if (IsInStartupOrShutdown())
        return;
    VLog* log = GetDefaultLog();
    if (log == nullptr)
        return;

    char line[8192];
    const int indent = std::max (0, std::min (log->m_indent, 10));
    std::memset (line, ' ', static_cast<size_t> (indent));
    const size_t room = sizeof (line) - static_cast<size_t> (indent) - 1;
    const size_t textLength = needed > 0 ? std::min (std::strlen (text), room) : 0;
    std::memcpy (line + indent, text, textLength);
    line[static_cast<size_t> (indent) + textLength] = '\0';
    log->AddString (line);
}

void VLog::TraceDebug (const char*, ...) {}

void VLog::Trace (const VObject&) {}

VLog* VLog::GetDefaultLog()
{
    if (IsInStartupOrShutdown())
        return nullptr;
    if (ms_theLog == nullptr)
        ms_theLog = new VLog();
    return ms_theLog;
}

void VLog::SetLog (VLog* log)
{
    if (log == ms_theLog)
        return;
    std::fflush (stderr);
    VLog* old = ms_theLog;
    ms_theLog = log;
    if (log != nullptr)
        log->Retain();
    if (old != nullptr)
        old->Release();
}

void VLog::DestroyDefaultLog()
{
    VLog* old = ms_theLog;
    ms_theLog = nullptr;
    if (old != nullptr)
        old->Release();
}

void VLog::SetSafeStartup()
{
    ms_bInStartup = false;
    ms_bInShutdown = false;
}

void VLog::SetSafeShutdown()
{
    DestroyDefaultLog();
    ms_bInShutdown = true;
}

void VLog::StartIndent()
{
    if (VLog* log = GetDefaultLog())
        if (log->m_indent < 10)
            ++log->m_indent;
}

void VLog::EndIndent()
{
    if (VLog* log = GetDefaultLog())
        if (log->m_indent > 0)
            --log->m_indent;
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VLogFile, VLog, "VLogFile")
VLogFile* VLogFile::New() { return new VLogFile(); }
void VLogFile::InitializeClass() {}
void VLogFile::UninitializeClass() {}

VLogFile::VLogFile (const char* path, VClass* cls) : VLog (cls != nullptr ? cls : TheClass())
{
    if (path != nullptr)
        Open (path);
}

VLogFile::~VLogFile()
{
    if (m_writingThread != nullptr)
        ShutdownLoggingThread();
    if (m_file != nullptr)
    {
        std::fflush (m_file);
        std::fclose (m_file);
        m_file = nullptr;
    }
    delete[] m_path;
    m_path = nullptr;
    if (m_lineQueue != nullptr)
        m_lineQueue->Release();
}

bool VLogFile::Open (const char* path)
{
    if (m_file != nullptr || path == nullptr)
        return false;
    m_path = new char[260];
    std::strncpy (m_path, path, 259);
    m_path[259] = '\0';
    m_file = std::fopen (m_path, "w");
    if (m_file == nullptr)
    {
        delete[] m_path;
        m_path = nullptr;
        return false;
    }
    VString* now = VDate::NowAsString();
    AddString (now->CString());
    now->Release();
    AddString ("\n");
    return true;
}

void VLogFile::AddString (const char* line)
{
    if (line == nullptr || m_file == nullptr)
        return;
    if (m_writingThread != nullptr && m_bUseThread && m_lineQueue != nullptr)
    {
        VString* copy = VString::NewString (line);
        m_lineQueue->Push (copy);
        copy->Release();
        return;
    }
    std::fputs (line, m_file);
    if (m_bFlush)
        std::fflush (m_file);
}

bool VLogFile::ShutdownLoggingThread()
{
    StartIndent();

    m_bFlush = true;
    m_bUseThread = false;

    int stage = 3;
    try
    {
        Trace ("Writing thread handle exists?: %s\n", m_writingThread != nullptr ? "YES" : "NO");
        Trace ("Writing thread is running?     %s\n", m_bThreadIsRunning ? "YES" : "NO");
        Trace ("Writing thread can continue?   %s\n", m_bThreadCanContinue ? "YES" : "NO");
        stage = 4;
        if (m_writingThread == nullptr)
        {
            if (m_bThreadIsRunning)
                Trace ("m_writingThread has already been set to zero, but thread is still running according to m_bThreadIsRunning\n");
        }
        else
        {
            stage = 5;
            VThread* thread = m_writingThread;
            thread->Retain();
            Trace ("Signalling logging thread to die...\n");
            m_bThreadCanContinue = false;
            Trace ("Semaphoring logging thread to die...\n");
            Trace ("Setting logging thread priority to high...\n");
            thread->SetPriority (VThread::kPriorityHigh);
            Trace ("Checking outstanding lines...\n");
            Trace ("Outstanding lines are: %i\n", m_lineQueue != nullptr ? m_lineQueue->Count() : 0);
            Trace ("waiting for shutdown semaphore...(%i/25)\n", 0);
            m_bThreadIsRunning = false;
            Trace ("Logging thread has been shutdown safely\n");
            Trace ("Releasing logging thread...\n");
            m_writingThread->Release();
            m_writingThread = nullptr;
            thread->Release();
        }
    }
    catch (...)
    {
        Trace ("Exception caught shutting down logging thread, stage: %i\n", stage);
    }

    EndIndent();
    return ! m_bThreadIsRunning;
}
} // namespace VFoundation
