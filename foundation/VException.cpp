#include "foundation/VException.h"

#include "foundation/VLog.h"

namespace VFoundation
{
bool VExceptionManager::ms_bExceptionHasOccured = false;

V_IMPLEMENT_CLASS (VException, VObject)

VException::VException (int id, const VObject* source, const char* description, int stage, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()), m_id (id), m_source (source), m_description (description),
      m_stage (stage)
{
    VExceptionManager::ms_bExceptionHasOccured = true;
    VLog::Trace (static_cast<const VObject&> (*this));
}

VException::VException (const VException& other)
    : VObject (other), m_id (other.m_id), m_source (other.m_source), m_description (other.m_description),
      m_stackTrace (other.m_stackTrace), m_stage (other.m_stage)
{
    VExceptionManager::ms_bExceptionHasOccured = true;
}

const char* VException::TextForId (int id)
{
    switch (id)
    {
        case 1: return "Out of memory exception";
        case 2: return "Null pointer exception";
        case 3: return "Error creating a VObject";
        case 4: return "Unknown exception";
        case 5: return "File not found";
        case 6: return "File not readable";
        case 7: return "File not writeable";
        default: return "Unrecognized exception";
    }
}

void VException::GetDescription (VString& out) const
{
    out.Format ("VException: id: \"%s\"  src:\"%s\"  descr: \"%s\"", TextForId (m_id),
                m_source != nullptr ? m_source->ClassName() : "Unknown", m_description.CString());
    if (m_stage >= 0)
        out.Append (SString::WithFormat ("stage: %i", m_stage));
}

void VException::AppendStackTrace (const char* function, int stage)
{
    m_stackTrace.Append (function != nullptr ? function : "");
    m_stackTrace.Append ("()");
    if (stage >= 0)
        m_stackTrace.Append (SString::WithFormat (" [stage: %d]", stage));
    m_stackTrace.Append ("\n");
}
} // namespace VFoundation
