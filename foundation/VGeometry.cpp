#include "foundation/VGeometry.h"

#include "foundation/VAIFile.h"
#include "foundation/VStringMap.h"
#include "foundation/VXMLFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VFoundation
{
namespace
{
bool copyOut (const char* text, char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return false;
    if (static_cast<int> (std::strlen (text)) >= capacity)
    {
        out[0] = '\0';
        return false;
    }
    std::memcpy (out, text, std::strlen (text) + 1);
    return true;
}

void skipSpaces (const char*& p)
{
    while (*p == ' ')
        ++p;
}

/** Reads the bracketed form with `n` values; true when complete. */
bool readBracketed (const char* text, int* values, int n)
{
    const char* p = text;
    skipSpaces (p);
    char close;
    switch (*p)
    {
        case '(': close = ')'; break;
        case '[': close = ']'; break;
        case '{': close = '}'; break;
        default: return false;
    }
    ++p;
    char separator = 0;
    for (int i = 0; i < n; ++i)
    {
        skipSpaces (p);
        if (*p == '\0')
            return false;
        ++p;  // label
        if (*p == '\0')
            return false;
        if (i == 0)
            separator = *p;
        else if (*p != separator)
            return false;
        ++p;
        if (! ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+'))
            return false;
        values[i] = std::atoi (p);
        while ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+')
            ++p;
    }
    skipSpaces (p);
    return *p == close;
}
} // namespace

bool SPoint::PointToString (char* out, int capacity) const
{
    char text[128];
    std::snprintf (text, sizeof (text), "[x:%li y:%li]", static_cast<long> (x), static_cast<long> (y));
    return copyOut (text, out, capacity);
}

bool SPoint::PointFromString (const char* text)
{
    if (text == nullptr)
        return false;
    int v[2] = {};
    if (! readBracketed (text, v, 2))
    {
        x = y = 0;
        return false;
    }
    x = v[0];
    y = v[1];
    return true;
}

bool SRect::RectToString (char* out, int capacity) const
{
    char text[128];
    std::snprintf (text, sizeof (text), "[x:%d y:%d w:%d h:%d]", x, y, width, height);
    return copyOut (text, out, capacity);
}

bool SRect::RectFromString (const char* text)
{
    if (text == nullptr)
        return false;
    int v[4] = {};
    if (readBracketed (text, v, 4) && v[2] >= 0 && v[3] >= 0)
    {
        x = v[0], y = v[1], width = v[2], height = v[3];
        return true;
    }
    int found = 0;
    const char* p = text;
    while (found < 4 && *p != '\0')
    {
        while (*p != '\0' && ! ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+'))
            ++p;
        if (*p == '\0')
            break;
        v[found++] = std::atoi (p);
        while ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+')
            ++p;
    }
    if (found == 4)
    {
        x = v[0], y = v[1], width = v[2], height = v[3];
        return true;
    }
    x = y = width = height = 0;
    return false;
}

//==============================================================================
V_IMPLEMENT_CLASS (VPoint, VObject)

VPoint::VPoint (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VPoint::VPoint (int x, int y, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) { m_point = { x, y }; }
VPoint::VPoint (const SPoint& p, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_point (p) {}

VObject* VPoint::Copy() const { return new VPoint (m_point, Class()); }

void VPoint::Serialize (VAIFile& file)
{
    if (file.IsStoring())
        file << m_point.x << m_point.y;
    else
        file >> m_point.x >> m_point.y;
}

void VPoint::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    file.SerializeAttribute ("x", m_point.x, 0);
    file.SerializeAttribute ("y", m_point.y, 0);
}

bool VPoint::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const auto& o = static_cast<const VPoint&> (other);
    return o.m_point.x == m_point.x && o.m_point.y == m_point.y;
}

void VPoint::GetDescription (VString& out) const
{
    out.Format ("[%s] x:%i y:%i", Class() != nullptr ? ClassName() : "<nil>", m_point.x, m_point.y);
}

VString* VPoint::GetPointAsString() const
{
    auto* s = new VString();
    s->Format ("%d,%d", m_point.x, m_point.y);
    return s;
}

void VPoint::SetPointFromString (const VString& text)
{
    VStringTokenizer tokens (text, ',');
    SString piece;
    int values[2] = {};
    for (int i = 0; i < 2 && tokens.GetNextToken (piece); ++i)
    {
        const int v = std::atoi (piece.CString());
        values[i] = v < 0 ? 0 : v;
    }
    m_point.x = values[0];
    m_point.y = values[1];
}

//==============================================================================
V_IMPLEMENT_CLASS (VSize, VObject)

VSize::VSize (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VSize::VSize (const SSize& s, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_size (s) {}

VObject* VSize::Copy() const { return new VSize (m_size, Class()); }

void VSize::Serialize (VAIFile& file)
{
    if (file.IsStoring())
        file << m_size.width << m_size.height;
    else
        file >> m_size.width >> m_size.height;
}

void VSize::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    file.SerializeAttribute ("width", m_size.width);
    file.SerializeAttribute ("height", m_size.height);
}

bool VSize::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const auto& o = static_cast<const VSize&> (other);
    return o.m_size.width == m_size.width && o.m_size.height == m_size.height;
}

void VSize::GetDescription (VString& out) const
{
    out.Format ("[%s] width:%i height:%i", Class() != nullptr ? ClassName() : "<nil>", m_size.width, m_size.height);
}

//==============================================================================
V_IMPLEMENT_CLASS (VRect, VObject)

VRect::VRect (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VRect::VRect (int x, int y, int width, int height, VClass* cls) : VObject (cls != nullptr ? cls : TheClass())
{
    m_rect = { x, y, width, height };
}

VObject* VRect::Copy() const
{
    return new VRect (m_rect.x, m_rect.y, m_rect.width, m_rect.height, Class());
}

void VRect::Serialize (VAIFile& file)
{
    if (file.IsStoring())
        file << m_rect.x << m_rect.y << m_rect.width << m_rect.height;
    else
        file >> m_rect.x >> m_rect.y >> m_rect.width >> m_rect.height;
}

void VRect::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    file.SerializeAttribute ("x", m_rect.x, 0);
    file.SerializeAttribute ("y", m_rect.y, 0);
    file.SerializeAttribute ("width", m_rect.width, 0);
    file.SerializeAttribute ("height", m_rect.height, 0);
}

bool VRect::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const auto& o = static_cast<const VRect&> (other);
    return o.m_rect.x == m_rect.x && o.m_rect.y == m_rect.y && o.m_rect.width == m_rect.width
           && o.m_rect.height == m_rect.height;
}

void VRect::GetDescription (VString& out) const
{
    out.Format ("[VRect] origin: (%i,%i) size: (%i, %i)", m_rect.x, m_rect.y, m_rect.width, m_rect.height);
}
} // namespace VFoundation
