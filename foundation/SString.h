#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VFoundation
{
/** Value string: a byte string with search, editing, path and bounded
    printf-style formatting helpers. No encoding is interpreted. */
class SString
{
public:
    enum WhiteSpaceMode
    {
        kStripLeading = 0,
        kStripTrailing = 1,
        kStripBoth = 2,
        kStripAll = 3
    };

    SString() = default;
    SString (const char* text) : m_text (text != nullptr ? text : "") {}
    SString (const SString& other) : m_text (other.m_text) {}
    SString (SString&& other) noexcept;
    virtual ~SString();

    SString& operator= (const char* text);
    SString& operator= (char c);
    SString& operator= (const SString& other);
    SString& operator= (SString&& other) noexcept;
    SString& operator= (int value);
    SString& operator= (double value);
    SString& operator= (float value);

    void Set (const char* text, unsigned maxLength);
    void Reserve (unsigned n) { m_text.reserve (n); }

    // Text access
    const char* CString() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    unsigned Length() const { return static_cast<unsigned> (m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::string& StdString() const { return m_text; }

    // Appending
    SString& Append (const char* text);
    SString& Append (const SString& other);
    SString& Append (char c);
    SString& operator<< (const char* text) { return Append (text); }
    SString& operator<< (const SString& other) { return Append (other); }
    SString& operator<< (int value);

    // Access and cutting
    char GetCharAtIndex (unsigned i) const { return i < Length() ? m_text[i] : '\0'; }
    void SetCharAtIndex (char c, unsigned i);
    void Truncate (unsigned n);
    SString CopyRight (unsigned n) const;
    void CopyRight (unsigned n, SString& out) const;
    SString CopyMid (unsigned start, unsigned count) const;

    // Searching (absent: -1)
    int GetIndexOfChar (char c, unsigned start, bool forward) const;
    int GetIndexOfCharReverse (char c) const;
    int GetIndexOfSubString (const char* sub, unsigned start) const;
    int GetIndexOfSubStringIgnoringCase (const char* sub, unsigned start) const;
    static int GetIndexOfSubStringReverse (const char* text, const char* sub);
    bool HasPrefix (const char* prefix, bool ignoreCase) const;
    static bool CStringHasSuffix (const char* text, const char* suffix);

    // Comparison (byte-wise, case-sensitive)
    virtual bool operator== (const SString& o) const { return compare (o.CString(), o.Length()) == 0; }
    virtual bool operator== (const char* o) const { return compare (o) == 0; }
    virtual bool operator!= (const SString& o) const { return compare (o.CString(), o.Length()) != 0; }
    virtual bool operator!= (const char* o) const { return compare (o) != 0; }
    virtual bool operator< (const SString& o) const { return compare (o.CString(), o.Length()) < 0; }
    virtual bool operator< (const char* o) const { return compare (o) < 0; }
    virtual bool operator> (const SString& o) const { return compare (o.CString(), o.Length()) > 0; }
    virtual bool operator> (const char* o) const { return compare (o) > 0; }
    virtual bool operator<= (const SString& o) const { return compare (o.CString(), o.Length()) <= 0; }
    virtual bool operator<= (const char* o) const { return compare (o) <= 0; }
    virtual bool operator>= (const SString& o) const { return compare (o.CString(), o.Length()) >= 0; }
    virtual bool operator>= (const char* o) const { return compare (o) >= 0; }

    // Case
    SString& UpperCase();
    SString& LowerCase();

    // Editing
    SString& ReplaceChar (char from, char to);
    SString& ReplaceString (const SString& find, const SString& replacement, bool ignoreCase, bool replaceAll,
                            int& replaceCount);
    SString& ReplaceString (const SString& find, const SString& replacement, bool ignoreCase, bool replaceAll);
    SString& FilterChars (const char* chars, bool removeListed);
    SString& StripWhiteSpace (WhiteSpaceMode mode);
    void CopyWithWhiteSpaceStripped (WhiteSpaceMode mode, SString& out) const;
    SString& Reduce (unsigned maxLength);

    int ValueAsInteger (bool rounded) const;

    // Paths (see VPath)
    void GetPathExtension (SString& out) const;
    bool HasPathExtension (const char* ext, bool ignoreCase) const;
    SString& DeletePathExtension();
    SString& AppendPathExtension (const SString& ext);
    SString& AppendPathExtension (const char* ext);
    SString& DeleteLastPathComponent();
    SString& AppendPathComponent (const char* component);
    SString& AppendPathComponent (const SString& component);
    SString GetLastPathComponent() const;

    // Bounded formatting: output beyond Bound bytes is cut silently.
    template <unsigned Bound = 4096>
    SString& Format (const char* format, ...) __attribute__ ((format (printf, 2, 3)));
    template <unsigned Bound = 4096>
    static SString WithFormat (const char* format, ...) __attribute__ ((format (printf, 1, 2)));
    static SString WithFormat (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

    // Zero-terminated helpers
    static int stricmp (const char* a, const char* b);
    static int strnicmp (const char* a, const char* b, size_t n);
    static char* strncpy (char* dst, const char* src, size_t n);
    static bool strncat (char* dst, const char* src, size_t n);
    static bool snprintf (char* buf, size_t size, const char* fmt, ...) __attribute__ ((format (printf, 3, 4)));

    // UTF-16 cache slot (nothing in this library fills it)
    void FreeUTF16Buffer();
    const std::uint16_t* UTF16Buffer() const { return m_utf16Buffer; }
    unsigned UTF16Length() const { return m_utf16Length; }

protected:
    int compare (const char* other) const;
    int compare (const char* other, size_t otherLength) const;

    std::string m_text;
    std::uint16_t* m_utf16Buffer = nullptr;
    std::uint32_t m_utf16Length = 0;

private:
    template <unsigned Bound>
    static std::string vformatBounded (const char* format, va_list args);
};

template <unsigned Bound>
std::string SString::vformatBounded (const char* format, va_list args)
{
    char buffer[Bound + 1];
    buffer[0] = '\0';
    std::vsnprintf (buffer, sizeof (buffer), format != nullptr ? format : "", args);
    buffer[Bound] = '\0';
    return std::string (buffer);
}

template <unsigned Bound>
SString& SString::Format (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    m_text = vformatBounded<Bound> (format, args);
    va_end (args);
    return *this;
}

template <unsigned Bound>
SString SString::WithFormat (const char* format, ...)
{
    va_list args;
    va_start (args, format);
    SString result;
    result.m_text = vformatBounded<Bound> (format, args);
    va_end (args);
    return result;
}
} // namespace VFoundation
