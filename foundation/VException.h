#pragma once

#include "foundation/VString.h"

namespace VFoundation
{
/** The library's exception object; thrown by value, caught by reference. */
class VException : public VObject
{
    V_DECLARE_CLASS (VException)

    VException (int id = 0, const VObject* source = nullptr, const char* description = nullptr, int stage = -1,
                VClass* cls = nullptr);
    VException (const VException& other);

    virtual void GetDescription (VString& out) const;
    virtual void AppendStackTrace (const char* function, int stage);

    int Id() const { return m_id; }
    const VObject* Source() const { return m_source; }
    const VString& Description() const { return m_description; }
    const VString& StackTrace() const { return m_stackTrace; }
    int Stage() const { return m_stage; }

    static const char* TextForId (int id);

private:
    int m_id = 0;
    const VObject* m_source = nullptr;
    VString m_description;
    VString m_stackTrace;
    int m_stage = -1;
};

/** Remembers that an exception was ever made in this process. */
struct VExceptionManager
{
    static bool ms_bExceptionHasOccured;
    static bool ExceptionHasOccured() { return ms_bExceptionHasOccured; }
};
} // namespace VFoundation
