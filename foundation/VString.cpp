#include "foundation/VString.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace VFoundation
{
V_IMPLEMENT_CLASS (VString, VObject)

VString::VString (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VString::VString (const VString& other, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), SString (other) {}
VString::VString (const SString& other, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), SString (other) {}
VString::VString (const char* text, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), SString (text) {}
VString::VString (const std::string& text, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()), SString (text.c_str())
{
}

VString* VString::NewString (const char* text) { return new VString (text); }

VString& VString::EmptyString()
{
    // Built once, shared by every caller and never released by them.
    static VString* empty = new VString ("");
    return *empty;
}

VObject* VString::Copy() const { return new VString (CString()); }

bool VString::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    return *this == static_cast<const VString&> (other);
}

int VString::CStringReverseFind (const char* text, char c, unsigned n)
{
    if (text == nullptr)
        return -1;
    for (long i = static_cast<long> (n) - 1; i >= 0; --i)
        if (text[i] == c)
            return static_cast<int> (i);
    return -1;
}

//==============================================================================
namespace
{
void writeLarge (char* out, int n, bool negative, bool forceSign)
{
    const char* text = negative ? "-large" : (forceSign ? "+large" : "large");
    const size_t len = std::min<size_t> (std::strlen (text), static_cast<size_t> (n));
    std::memcpy (out, text, len);
    out[len] = '\0';
}
} // namespace

void VStringOut::float2string (double value, char* out, int width, bool forceSign)
{
    const int n = std::min (width, 16);
    if (! (std::fabs (value) >= 1e-10))
    {
        if (std::isnan (value))
        {
            std::strcpy (out, "nan");
            out[std::max (0, std::min (n, 3))] = '\0';
            return;
        }
        std::strcpy (out, forceSign ? "+0" : "0");
        return;
    }
    const bool negative = value < 0.0;
    const double a = std::fabs (value);
    if (std::isinf (a))
    {
        writeLarge (out, n, negative, forceSign);
        return;
    }

    const int L = static_cast<int> (std::floor (n - std::log10 (a) - 1.0));
    const int dec = std::min (L, n - 2);
    if (dec < 0)
    {
        writeLarge (out, n, negative, forceSign);
        return;
    }

    const double scaled = a * std::pow (10.0, dec) + 0.5;
    const long long D = scaled >= 2147483647.0 ? 2147483647LL : static_cast<long long> (static_cast<std::int32_t> (scaled));
    std::string digits = std::to_string (D);
    if (static_cast<int> (digits.size()) <= dec)
        digits.insert (0, static_cast<size_t> (dec + 1) - digits.size(), '0');

    std::string text;
    if (negative)
        text.push_back ('-');
    else if (forceSign)
        text.push_back ('+');
    if (dec > 0)
    {
        text += digits.substr (0, digits.size() - static_cast<size_t> (dec));
        text.push_back ('.');
        text += digits.substr (digits.size() - static_cast<size_t> (dec));
    }
    else
    {
        text += digits;
    }

    if (n >= 0 && text.size() > static_cast<size_t> (n) + 1)
        text.resize (static_cast<size_t> (n) + 1);
    if (n >= 0 && text.size() == static_cast<size_t> (n) + 1 && text[static_cast<size_t> (n)] == '.')
        text.resize (static_cast<size_t> (n));
    std::memcpy (out, text.c_str(), text.size() + 1);
}

void VStringOut::long2string (int value, char* out, int width, bool padToWidth, bool forceSign)
{
    int n = width <= 0 ? 6 : std::min (width, 16);
    const bool negative = value < 0;
    long long magnitude = value;
    if (magnitude < 0)
        magnitude = -magnitude;
    int digits = 1;
    for (long long m = magnitude; m >= 10; m /= 10)
        ++digits;
    const int needed = digits + ((negative || forceSign) ? 1 : 0);
    if (needed > n)
    {
        writeLarge (out, n, negative, forceSign);
        return;
    }

    char buffer[64];
    if (! padToWidth)
        std::snprintf (buffer, sizeof (buffer), forceSign ? "%+d" : "%d", value);
    else if (forceSign)
        std::snprintf (buffer, sizeof (buffer), "%+*d", n - 1, value);
    else
        std::snprintf (buffer, sizeof (buffer), "%*d", negative ? n - 1 : n, value);

    const size_t len = std::min<size_t> (std::strlen (buffer), static_cast<size_t> (n));
    std::memcpy (out, buffer, len);
    out[len] = '\0';
}
} // namespace VFoundation
