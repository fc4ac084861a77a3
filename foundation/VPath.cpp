#include "foundation/VPath.h"

#include <cstring>
#include <ctime>
#include <strings.h>

namespace VFoundation
{
namespace
{
bool isSep (char c) { return c == '/' || c == '\\'; }
} // namespace

void VPath::GetPathExtension (const SString& path, SString& ext)
{
    const int dot = path.GetIndexOfCharReverse ('.');
    ext = dot < 0 ? SString() : path.CopyMid (static_cast<unsigned> (dot + 1), path.Length());
}

bool VPath::CStringHasPathExtension (const char* path, const char* ext, bool ignoreCase)
{
    if (path == nullptr || ext == nullptr)
        return false;
    const char* dot = std::strrchr (path, '.');
    if (dot == nullptr || dot[1] == '\0')
        return false;
    const char* slash = std::strrchr (path, '/');
    if (slash != nullptr && slash > dot)
        return false;
    return ignoreCase ? ::strcasecmp (dot + 1, ext) == 0 : std::strcmp (dot + 1, ext) == 0;
}

void VPath::DeletePathExtension (SString& path)
{
    const int dot = path.GetIndexOfCharReverse ('.');
    const int slash = path.GetIndexOfCharReverse ('/');
    if (dot > 0 && dot > slash)
        path.Truncate (static_cast<unsigned> (dot));
}

void VPath::AppendPathExtension (SString& path, const SString& ext) { AppendPathExtension (path, ext.CString()); }

void VPath::AppendPathExtension (SString& path, const char* ext)
{
    if (ext == nullptr)
        return;
    if (ext[0] != '.')
        path.Append ('.');
    path.Append (ext);
}

void VPath::DeleteLastPathComponent (SString& path)
{
    int sep = path.GetIndexOfCharReverse ('/');
    if (sep < 0)
        sep = path.GetIndexOfCharReverse ('\\');
    if (sep >= 0)
        path.Truncate (static_cast<unsigned> (sep));
}

void VPath::AppendPathComponent (SString& path, const char* component)
{
    if (component == nullptr)
        return;
    if (path.Length() > 0 && ! isSep (path.GetCharAtIndex (path.Length() - 1)) && ! isSep (component[0]))
        path.Append (HostSeparator());
    path.Append (component);
}

SString VPath::GetLastPathComponent (const SString& path)
{
    const int sep = path.GetIndexOfCharReverse (HostSeparator());
    return sep < 0 ? path : path.CopyMid (static_cast<unsigned> (sep + 1), path.Length());
}

SString VPath::MakePathFrom (const char* folder, const char* name)
{
    if (folder == nullptr || name == nullptr)
        return SString();
    SString path (folder);
    AppendPathComponent (path, name);
    return path;
}

//==============================================================================
V_IMPLEMENT_CLASS (VURL, VObject)

VURL::VURL (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_string (new VString ("")) {}
VURL::VURL (const VURL& other) : VObject (TheClass()), m_string (new VString (other.m_string->CString())) {}
VURL::~VURL() { m_string->Release(); }

VObject* VURL::Copy() const { return new VURL (*this); }

bool VURL::IsEqual (const VObject& other) const
{
    return other.Class() == Class() && *this == static_cast<const VURL&> (other);
}

VURL& VURL::operator= (const VURL& other)
{
    if (this != &other)
        *m_string = other.m_string->CString();
    return *this;
}

bool VURL::operator== (const VURL& other) const { return std::strcmp (m_string->CString(), other.m_string->CString()) == 0; }

//==============================================================================
V_IMPLEMENT_CLASS (VDate, VObject)

VDate::VDate (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_time (static_cast<std::int64_t> (std::time (nullptr))) {}
VDate::VDate (const VDate& other) : VObject (TheClass()), m_time (other.m_time) {}

VDate& VDate::operator= (const VDate& other)
{
    m_time = other.m_time;
    return *this;
}

VString* VDate::AsString (std::int64_t secondsSinceEpoch)
{
    static const char* const days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const std::time_t t = static_cast<std::time_t> (secondsSinceEpoch);
    std::tm local {};
    ::localtime_r (&t, &local);
    auto* s = new VString();
    s->Format ("%s %s%3d %02d:%02d:%02d %d", days[(local.tm_wday % 7 + 7) % 7], months[(local.tm_mon % 12 + 12) % 12],
               local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 1900 + local.tm_year);
    return s;
}

VString* VDate::NowAsString() { return AsString (static_cast<std::int64_t> (std::time (nullptr))); }

//==============================================================================
V_IMPLEMENT_CLASS (VTimeRange, VObject)

VTimeRange::VTimeRange (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VTimeRange::VTimeRange (double startTime, double duration, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()), m_startTime (startTime), m_duration (duration)
{
}

VObject* VTimeRange::Copy() const { return new VTimeRange (m_startTime, m_duration); }

bool VTimeRange::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const auto& o = static_cast<const VTimeRange&> (other);
    return m_startTime == o.m_startTime && m_duration == o.m_duration;
}
} // namespace VFoundation
