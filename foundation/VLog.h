#pragma once

#include "foundation/VString.h"

#include <cstdio>

namespace VFoundation
{
class VThread;
template <class T, class Policy> class TRingBuffer;
struct TRefCounted;

/** The process log. Trace() writes every line to standard error and hands
    it to the current log object, which keeps an indentation level; the base
    log discards the lines, a VLogFile writes them to a file. */
class VLog : public VObject
{
    V_DECLARE_CLASS (VLog)

    VLog (VClass* cls = nullptr);

    virtual void AddString (const char* line);
    virtual void DividerI();

    int Indent() const { return m_indent; }

    static void Trace (const char* format, ...) __attribute__ ((format (printf, 1, 2)));
    static void TraceDebug (const char* format, ...) __attribute__ ((format (printf, 1, 2)));
    static void Trace (const VObject& object);

    static VLog* GetDefaultLog();
    static void SetLog (VLog* log);
    static void DestroyDefaultLog();
    static void SetSafeStartup();
    static void SetSafeShutdown();
    static void StartIndent();
    static void EndIndent();
    static bool IsInStartupOrShutdown() { return ms_bInStartup || ms_bInShutdown; }

protected:
    int m_indent = 0;

private:
    static VLog* ms_theLog;
    static bool ms_bInStartup;
    static bool ms_bInShutdown;
};

/** A log that writes its lines to a file. */
class VLogFile : public VLog
{
    V_DECLARE_CLASS (VLogFile)

    VLogFile (const char* path = nullptr, VClass* cls = nullptr);
    ~VLogFile() override;

    bool Open (const char* path);
    void AddString (const char* line) override;
    bool IsLoggingThreadRunning() const { return m_bThreadIsRunning; }
    bool ShutdownLoggingThread();
    const char* Path() const { return m_path; }

private:
    char* m_path = nullptr;
    std::FILE* m_file = nullptr;
    bool m_bFlush = true;
    VThread* m_writingThread = nullptr;
    TRingBuffer<VString, TRefCounted>* m_lineQueue = nullptr;
    bool m_bThreadIsRunning = false;
    bool m_bThreadCanContinue = false;
    bool m_bUseThread = true;
};
} // namespace VFoundation
