#include "foundation/SString.h"

#include "foundation/VPath.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <strings.h>

namespace VFoundation
{
namespace
{
bool isWhite (unsigned char c)
{
    return c < 0x80 && (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r');
}

char upper (char c) { return static_cast<char> (std::toupper (static_cast<unsigned char> (c))); }
char lower (char c) { return static_cast<char> (std::tolower (static_cast<unsigned char> (c))); }

int findFrom (const std::string& text, const char* sub, unsigned start, bool ignoreCase)
{
    if (sub == nullptr || *sub == '\0')
        return -1;
    const size_t subLen = std::strlen (sub);
    if (start > text.size() || subLen > text.size())
        return -1;
    for (size_t i = start; i + subLen <= text.size(); ++i)
    {
        size_t k = 0;
        for (; k < subLen; ++k)
        {
            const char a = text[i + k], b = sub[k];
            if (ignoreCase ? upper (a) != upper (b) : a != b)
                break;
        }
        if (k == subLen)
            return static_cast<int> (i);
    }
    return -1;
}
} // namespace

SString::SString (SString&& other) noexcept
    : m_text (std::move (other.m_text)), m_utf16Buffer (other.m_utf16Buffer), m_utf16Length (other.m_utf16Length)
{
    other.m_text.clear();
    other.m_utf16Buffer = nullptr;
    other.m_utf16Length = 0;
}

SString::~SString() { FreeUTF16Buffer(); }

void SString::FreeUTF16Buffer()
{
    delete[] m_utf16Buffer;
    m_utf16Buffer = nullptr;
    m_utf16Length = 0;
}

SString& SString::operator= (const char* text)
{
    if (text == nullptr)
        m_text.clear();
    else if (text != m_text.c_str())
        m_text.assign (text);
    return *this;
}

SString& SString::operator= (char c)
{
    m_text.assign (1, c);
    return *this;
}

SString& SString::operator= (const SString& other)
{
    if (this != &other)
        m_text = other.m_text;
    return *this;
}

SString& SString::operator= (SString&& other) noexcept
{
    if (this != &other)
    {
        m_text = std::move (other.m_text);
        other.m_text.clear();
        std::swap (m_utf16Buffer, other.m_utf16Buffer);
        std::swap (m_utf16Length, other.m_utf16Length);
    }
    return *this;
}

SString& SString::operator= (int value)
{
    m_text = std::to_string (value);
    return *this;
}

SString& SString::operator= (double value)
{
    std::ostringstream s;
    s.imbue (std::locale::classic());
    s.precision (8);
    s << value;
    m_text = s.str();
    return *this;
}

SString& SString::operator= (float value) { return *this = static_cast<double> (value); }

void SString::Set (const char* text, unsigned maxLength)
{
    m_text.reserve (maxLength);
    if (text == nullptr)
    {
        m_text.clear();
        return;
    }
    const size_t n = ::strnlen (text, maxLength);
    m_text.assign (text, n);
}

SString& SString::Append (const char* text)
{
    if (text != nullptr)
        m_text.append (text);
    return *this;
}

SString& SString::Append (const SString& other)
{
    m_text.append (other.m_text);
    return *this;
}

SString& SString::Append (char c)
{
    m_text.push_back (c);
    return *this;
}

SString& SString::operator<< (int value) { return Append (std::to_string (value).c_str()); }

void SString::SetCharAtIndex (char c, unsigned i)
{
    if (i < Length())
        m_text[i] = c;
}

void SString::Truncate (unsigned n)
{
    if (n < Length())
        m_text.resize (n);
}

SString SString::CopyRight (unsigned n) const
{
    SString out;
    CopyRight (n, out);
    return out;
}

void SString::CopyRight (unsigned n, SString& out) const
{
    const size_t k = std::min<size_t> (n, m_text.size());
    out.m_text = m_text.substr (m_text.size() - k);
}

SString SString::CopyMid (unsigned start, unsigned count) const
{
    SString out;
    if (start < m_text.size())
        out.m_text = m_text.substr (start, count);
    return out;
}

int SString::GetIndexOfChar (char c, unsigned start, bool forward) const
{
    if (forward)
    {
        for (size_t i = start; i < m_text.size(); ++i)
            if (m_text[i] == c)
                return static_cast<int> (i);
        return -1;
    }
    if (m_text.empty())
        return -1;
    for (long i = std::min<long> (static_cast<long> (start), static_cast<long> (m_text.size()) - 1); i >= 0; --i)
        if (m_text[static_cast<size_t> (i)] == c)
            return static_cast<int> (i);
    return -1;
}

int SString::GetIndexOfCharReverse (char c) const
{
    const auto pos = m_text.rfind (c);
    return pos == std::string::npos ? -1 : static_cast<int> (pos);
}

int SString::GetIndexOfSubString (const char* sub, unsigned start) const { return findFrom (m_text, sub, start, false); }

int SString::GetIndexOfSubStringIgnoringCase (const char* sub, unsigned start) const
{
    return findFrom (m_text, sub, start, true);
}

int SString::GetIndexOfSubStringReverse (const char* text, const char* sub)
{
    if (text == nullptr || sub == nullptr)
        return -1;
    const size_t tl = std::strlen (text), sl = std::strlen (sub);
    if (sl > tl)
        return -1;
    for (long i = static_cast<long> (tl - sl); i >= 0; --i)
        if (std::memcmp (text + i, sub, sl) == 0)
            return static_cast<int> (i);
    return -1;
}

bool SString::HasPrefix (const char* prefix, bool ignoreCase) const
{
    const size_t n = std::strlen (prefix);
    if (n > m_text.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (ignoreCase ? upper (m_text[i]) != upper (prefix[i]) : m_text[i] != prefix[i])
            return false;
    return true;
}

bool SString::CStringHasSuffix (const char* text, const char* suffix)
{
    if (text == nullptr || suffix == nullptr)
        return false;
    const size_t tl = std::strlen (text), sl = std::strlen (suffix);
    return sl <= tl && std::memcmp (text + tl - sl, suffix, sl) == 0;
}

int SString::compare (const char* other) const { return compare (other, std::strlen (other)); }

int SString::compare (const char* other, size_t otherLength) const
{
    const size_t n = std::min (m_text.size(), otherLength);
    const int c = std::memcmp (m_text.data(), other, n);
    if (c != 0)
        return c;
    return m_text.size() < otherLength ? -1 : (m_text.size() > otherLength ? 1 : 0);
}

SString& SString::UpperCase()
{
    for (auto& c : m_text)
        c = upper (c);
    return *this;
}

SString& SString::LowerCase()
{
    for (auto& c : m_text)
        c = lower (c);
    return *this;
}

SString& SString::ReplaceChar (char from, char to)
{
    std::replace (m_text.begin(), m_text.end(), from, to);
    return *this;
}

SString& SString::ReplaceString (const SString& find, const SString& replacement, bool ignoreCase, bool replaceAll,
                                 int& replaceCount)
{
    replaceCount = 0;
    const std::string& f = find.m_text;
    const std::string& r = replacement.m_text;

    if (! ignoreCase && ! replaceAll)
    {
        // An empty search text matches at the start.
        const size_t pos = m_text.find (f);
        if (pos != std::string::npos)
        {
            m_text.replace (pos, f.size(), r);
            replaceCount = 1;
        }
        return *this;
    }

    if (f.empty())
        return *this;  // nothing to find; refuse rather than loop forever

    size_t scan = 0;
    while (scan <= m_text.size())
    {
        const int found = findFrom (m_text, f.c_str(), static_cast<unsigned> (scan), ignoreCase);
        if (found < 0)
            break;
        m_text.replace (static_cast<size_t> (found), f.size(), r);
        ++replaceCount;
        scan = static_cast<size_t> (found) + r.size();
        if (! replaceAll)
            break;
    }
    return *this;
}

SString& SString::ReplaceString (const SString& find, const SString& replacement, bool ignoreCase, bool replaceAll)
{
    int count = 0;
    return ReplaceString (find, replacement, ignoreCase, replaceAll, count);
}

SString& SString::FilterChars (const char* chars, bool removeListed)
{
    const char* set = chars != nullptr ? chars : "";
    std::string kept;
    kept.reserve (m_text.size());
    for (char c : m_text)
    {
        const bool listed = c != '\0' && std::strchr (set, c) != nullptr;
        if (listed != removeListed)
            kept.push_back (c);
    }
    m_text.swap (kept);
    return *this;
}

SString& SString::StripWhiteSpace (WhiteSpaceMode mode)
{
    if (mode < kStripLeading || mode > kStripAll)
        return *this;
    SString out;
    CopyWithWhiteSpaceStripped (mode, out);
    if (mode == kStripBoth && out.IsEmpty())
        m_text.clear();  // all white space (the copy stayed untouched)
    else
        m_text = out.m_text;
    return *this;
}

void SString::CopyWithWhiteSpaceStripped (WhiteSpaceMode mode, SString& out) const
{
    const auto isW = [] (char c) { return isWhite (static_cast<unsigned char> (c)); };
    size_t first = 0, last = m_text.size();
    switch (mode)
    {
        case kStripLeading:
            while (first < last && isW (m_text[first]))
                ++first;
            out.m_text = m_text.substr (first);
            break;
        case kStripTrailing:
            while (last > 0 && isW (m_text[last - 1]))
                --last;
            out.m_text = m_text.substr (0, last);
            break;
        case kStripBoth:
            while (first < last && isW (m_text[first]))
                ++first;
            while (last > first && isW (m_text[last - 1]))
                --last;
            if (first < last)
                out.m_text = m_text.substr (first, last - first);
            break;
        case kStripAll:
            out.m_text.reserve (out.m_text.size() + m_text.size());
            for (char c : m_text)
                if (! isW (c))
                    out.m_text.push_back (c);
            break;
        default:
            break;
    }
}

SString& SString::Reduce (unsigned maxLength)
{
    static const char* const steps[] = { "aeiuo", "qxz", "jkvwy", "bfh", "cgmp" };
    if (Length() <= maxLength)
        return *this;
    StripWhiteSpace (kStripAll);
    for (const char* set : steps)
    {
        if (Length() <= maxLength)
            return *this;
        FilterChars (set, true);
    }
    Truncate (maxLength);
    return *this;
}

int SString::ValueAsInteger (bool rounded) const
{
    if (! rounded)
    {
        const long v = std::strtol (m_text.c_str(), nullptr, 10);
        return static_cast<int> (std::clamp<long> (v, INT32_MIN, INT32_MAX));
    }
    const float f = static_cast<float> (std::strtod (m_text.c_str(), nullptr));
    const double twice = static_cast<double> (f) * 2.0 + 1.0;
    const double clamped = std::clamp (twice, -2147483648.0, 2147483647.0);
    return static_cast<int> (clamped) >> 1;
}

void SString::GetPathExtension (SString& out) const { VPath::GetPathExtension (*this, out); }
bool SString::HasPathExtension (const char* ext, bool ignoreCase) const
{
    return VPath::CStringHasPathExtension (CString(), ext, ignoreCase);
}
SString& SString::DeletePathExtension() { VPath::DeletePathExtension (*this); return *this; }
SString& SString::AppendPathExtension (const SString& ext) { VPath::AppendPathExtension (*this, ext); return *this; }
SString& SString::AppendPathExtension (const char* ext) { VPath::AppendPathExtension (*this, ext); return *this; }
SString& SString::DeleteLastPathComponent() { VPath::DeleteLastPathComponent (*this); return *this; }
SString& SString::AppendPathComponent (const char* c) { VPath::AppendPathComponent (*this, c); return *this; }
SString& SString::AppendPathComponent (const SString& c) { VPath::AppendPathComponent (*this, c.CString()); return *this; }
SString SString::GetLastPathComponent() const { return VPath::GetLastPathComponent (*this); }

SString SString::WithFormat (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    SString result;
    result.m_text = vformatBounded<4096> (format, args);
    va_end (args);
    return result;
}

int SString::stricmp (const char* a, const char* b) { return ::strcasecmp (a, b); }
int SString::strnicmp (const char* a, const char* b, size_t n) { return ::strncasecmp (a, b, n); }
char* SString::strncpy (char* dst, const char* src, size_t n) { return std::strncpy (dst, src, n); }
bool SString::strncat (char* dst, const char* src, size_t n)
{
    std::strncat (dst, src, n);
    return true;
}

bool SString::snprintf (char* buf, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start (args, fmt);
    std::vsnprintf (buf, size, fmt, args);
    va_end (args);
    buf[size - 1] = '\0';
    return true;
}
} // namespace VFoundation
