#include "dsp/framework/VDSPPortConvert.h"

#include "foundation/SString.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <vector>

using namespace VFoundation;

namespace VDSP
{
//==============================================================================
void CopyTextOut (char* buf, int bufLen, const char* text)
{
    if (buf == nullptr || bufLen <= 0)
        return;
    int n = 0;
    if (text != nullptr)
        while (n < bufLen - 1 && text[n] != '\0')
        {
            buf[n] = text[n];
            ++n;
        }
    buf[n] = '\0';
}

//==============================================================================
void EnumList::Set (int index)
{
    const int count = GetCount();
    if (index < 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    m_index = index;
}

void EnumList::ConvertFromText (int& index, const char* text) const
{
    index = -1;
    if (text == nullptr)
        return;
    for (int i = 0; i < m_names.Count(); ++i)
        if (SString::stricmp (m_names[i].c_str(), text) == 0)
        {
            index = i;
            return;
        }
}

void EnumList::ConvertFromText (int& index, const StringFixed<64>& text) const
{
    ConvertFromText (index, text.c_str());
}

void EnumList::ConvertToText (char* buf, int bufLen) const
{
    ConvertToText (buf, bufLen, m_index);
}

void EnumList::ConvertToText (char* buf, int bufLen, int index) const
{
    if (index < 0 || index >= m_names.Count())
        CopyTextOut (buf, bufLen, "-");
    else
        CopyTextOut (buf, bufLen, m_names[index].c_str());
}

void EnumList::ConvertToText (StringFixed<64>& out, int index) const
{
    if (index < 0 || index >= m_names.Count())
        out.Set ("-");
    else
        out = m_names[index];
}

int EnumList::AppendItem (int index, const char* name)
{
    if (index != m_names.Count())
        return -1;
    StringFixed<64> entry (name != nullptr ? name : "");
    if (! m_names.Append (entry))
        return m_names.Count() - 1;
    return index;
}

int EnumList::AppendItem (int index, const char* name, float value)
{
    if (index != m_values.Count())
        return -1;
    StringFixed<64> entry (name != nullptr ? name : "");
    m_names.Append (entry);
    m_values.Append (value);
    return index;
}

void EnumList::UpdateItem (int index, const char* name)
{
    if (name != nullptr && index >= 0 && index < m_names.Count())
        m_names[index].Set (name);
}

void EnumListUnit::Set (int index)
{
    EnumList::Set (index);
    if (m_index >= m_unitStart)
        m_unit = m_index;
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VDSPPortConvert, VObject, "VDSPPortConvert")
VDSPPortConvert* VDSPPortConvert::New() { return nullptr; }
void VDSPPortConvert::InitializeClass() {}
void VDSPPortConvert::UninitializeClass() {}

VDSPPortConvert::VDSPPortConvert (VClass* cls) : VObject (cls != nullptr ? cls : TheClass())
{
    m_snapModes.AppendItem (0, "Off");
}

int VDSPPortConvert::ConvertModeFromText (const char* text) const
{
    int index = -1;
    m_snapModes.ConvertFromText (index, text);
    return index;
}

//==============================================================================
CConvertorList::~CConvertorList()
{
    RemoveAllObjects();
}

int CConvertorList::Append (VObject* object)
{
    m_objects.Append (object);
    return m_objects.Count();
}

void CConvertorList::RemoveAllObjects()
{
    for (int i = 0; i < m_objects.Count(); ++i)
        if (m_objects[i] != nullptr)
        {
            VObject* object = m_objects[i];
            m_objects[i] = nullptr;
            object->Release();
        }
}

namespace
{
    std::recursive_mutex& convertorMutex()
    {
        static std::recursive_mutex m;
        return m;
    }
    CConvertorList* g_convertorList = nullptr;
    std::vector<std::atomic<VObject*>*>& sharedSlots()
    {
        static std::vector<std::atomic<VObject*>*> slots;
        return slots;
    }
} // namespace

CConvertorList* GetConvertorList()
{
    std::lock_guard<std::recursive_mutex> lock (convertorMutex());
    if (g_convertorList == nullptr)
        g_convertorList = new CConvertorList();
    return g_convertorList;
}

void DestroyConvertorList()
{
    std::lock_guard<std::recursive_mutex> lock (convertorMutex());
    for (auto* slot : sharedSlots())
        slot->store (nullptr, std::memory_order_release);
    sharedSlots().clear();
    if (g_convertorList != nullptr)
    {
        g_convertorList->RemoveAllObjects();
        delete g_convertorList;
        g_convertorList = nullptr;
    }
}

VObject* CreateSharedConverterOnce (std::atomic<VObject*>& slot, VObject* (*make)())
{
    std::lock_guard<std::recursive_mutex> lock (convertorMutex());
    VObject* object = slot.load (std::memory_order_acquire);
    if (object != nullptr)
        return object;
    object = make();
    GetConvertorList()->Append (object);
    sharedSlots().push_back (&slot);
    slot.store (object, std::memory_order_release);
    return object;
}

//==============================================================================
const char* ChooseSIPrefix (double x, double& scaled)
{
    // The decade bounds of floor (log10 (|x| + 1e-10)) under round-to-nearest:
    // 6 and up from 1e6, 3 and up from 1e3, -3 and down below 0.01. The
    // logarithm itself gives 5.999... for 1e6 under round-down. Division by
    // the exact powers keeps 1e6 at exactly 1 "M" in every mode.
    const double a = std::fabs (x);
    if (a >= 1e6)
    {
        scaled = x / 1e6;
        return "M";
    }
    if (a >= 1e3)
    {
        scaled = x / 1e3;
        return "k";
    }
    if (a < 0.01 - 1e-10)
    {
        scaled = x * 1000.0;
        return "m";
    }
    scaled = x;
    return nullptr;
}

int f2s (char* dst, int dstLen, double x, int decimals, bool plusSign)
{
    if (dst == nullptr || dstLen <= 0)
        return 0;
    const int width = std::min (dstLen, 64);
    if (decimals < 0)
        decimals = 0;
    if (decimals > 15)
        decimals = 16;

    const double scaled = std::floor (x * std::pow (10.0, decimals) + 0.5);
    char scratch[64];
    int pos = 63;
    scratch[pos] = '\0';
    bool negative = scaled < 0.0;
    bool tooWide = ! (std::fabs (scaled) < 9.2e18); // NaN too

    if (! tooWide)
    {
        const auto n = static_cast<std::int64_t> (scaled);
        negative = n < 0;
        auto a = static_cast<std::uint64_t> (negative ? -n : n);
        int digits = 0;
        do
        {
            if (decimals > 0 && digits == decimals)
                scratch[--pos] = '.';
            scratch[--pos] = static_cast<char> ('0' + a % 10);
            a /= 10;
            ++digits;
        } while (a > 0 || digits <= decimals);
        if (negative)
            scratch[--pos] = '-';
        else if (plusSign)
            scratch[--pos] = '+';
        const int length = 63 - pos;
        if (length + 1 < width)
        {
            std::memcpy (dst, scratch + pos, static_cast<size_t> (length + 1));
            return length;
        }
    }
    const char* big = negative ? "-big" : "+big";
    const int length = std::min (4, width - 1);
    std::memcpy (dst, big, static_cast<size_t> (length));
    dst[length] = '\0';
    return length;
}

void time2s (StringFixed<64>& out, double seconds, bool exact)
{
    const int decimals = exact ? 8 : 2;
    char number[64];
    if (seconds >= 1.0)
    {
        f2s (number, 64, seconds, decimals, false);
        out.Set (number);
        out.Append (" s");
    }
    else
    {
        f2s (number, 64, seconds * 1000.0, decimals, false);
        out.Set (number);
        out.Append (" ms");
    }
}

void note2s (StringFixed<64>& out, double note, bool)
{
    static const char* const names[24] = { " C", "C#", " D", "D#", " E", " F", "F#", " G", "G#", " A", "A#", " B",
                                           " C", "C#", " D", "D#", " E", " F", "F#", " G", "G#", " A", "A#", " B" };
    const double rounded = RoundHalfAway (note);
    if (! (std::fabs (rounded) < 2.0e9))
    {
        out.Append (rounded < 0.0 ? "-big" : "+big");
        return;
    }
    const int n = static_cast<int> (rounded);
    for (const char* p = names[n % 12 + 12]; *p != '\0' && out.Length() <= 62; ++p)
        out.Append (*p);
    const int octave = static_cast<int> (std::floor (n / 12.0));
    char number[64];
    f2s (number, 64, octave, 0, false);
    out.Append (number);
}

namespace
{
    bool isBlank (char c) { return c == ' ' || c == '\t'; }
    bool isDigit (char c) { return c >= '0' && c <= '9'; }
    bool isLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    /** The plain number in text[from, to) as atof reads it. */
    float readNumber (const char* text, int from, int to)
    {
        char buffer[128];
        int n = 0;
        for (int i = from; i < to && n < 127; ++i)
            buffer[n++] = text[i];
        buffer[n] = '\0';
        return static_cast<float> (std::atof (buffer));
    }

    double suffixFactor (char c)
    {
        switch (c)
        {
            case '%': return 0.01;
            case 'K':
            case 'k': return 1e3;
            case 'M': return 1e6;
            case 'G': return 1e9;
            case 'T': return 1e12;
            case 'P': return 1e15;
            case 'Z': return 1e21;
            case 'Y': return 1e24;
            case 'm': return 1e-3;
            case 'u': return 1e-6;
            case 'n': return 1e-9;
            case 'p': return 1e-12;
            case 'f': return 1e-15;
            case 'a': return 1e-18;
            case 'z': return 1e-21;
            case 'y': return 1e-24;
            default: return 0.0;
        }
    }
} // namespace

int NextNonNumberPos (int pos, const char* text)
{
    if (text == nullptr)
        return pos;
    while (isBlank (text[pos]))
        ++pos;
    if (text[pos] == '+' || text[pos] == '-')
        ++pos;
    if (text[pos] == '.')
    {
        ++pos;
        while (isDigit (text[pos]))
            ++pos;
    }
    else
    {
        while (isDigit (text[pos]))
            ++pos;
        if (text[pos] == '.')
        {
            ++pos;
            while (isDigit (text[pos]))
                ++pos;
        }
    }
    while (isBlank (text[pos]))
        ++pos;
    return pos;
}

float NextConvertFromTextSI (int pos, int& nextPos, const char* text)
{
    if (text == nullptr)
    {
        nextPos = pos;
        return 0.0f;
    }
    const int k = NextNonNumberPos (pos, text);
    const char c = text[k];
    const float number = readNumber (text, pos, k);
    nextPos = k;
    if (c == '\0')
        return number;

    const char next = text[k + 1];
    const bool isMs = (c == 'm' || c == 'M') && (next == 's' || next == 'S');
    if (isLetter (next) && ! isMs)
        return number;

    if (c == 'e' || c == 'E')
    {
        int i = k + 1;
        while (isBlank (text[i]))
            ++i;
        int j = i;
        if (text[j] == '+' || text[j] == '-')
            ++j;
        if (text[j] == '.')
            ++j;
        if (isDigit (text[j]))
        {
            const int end = NextNonNumberPos (i, text);
            const float exponent = readNumber (text, i, end);
            nextPos = end;
            return static_cast<float> (static_cast<double> (number) * std::pow (10.0, static_cast<double> (exponent)));
        }
        nextPos = k + 1;
        return number;
    }

    const double factor = suffixFactor (c);
    if (factor == 0.0)
        return number;
    nextPos = k + 1;
    return number * static_cast<float> (factor);
}

float ConvertFromTextExpression (const char* text)
{
    if (text == nullptr)
        return 0.0f;
    int pos = 0;
    float acc = NextConvertFromTextSI (0, pos, text);
    for (;;)
    {
        int i = pos;
        while (isBlank (text[i]))
            ++i;
        const char c = text[i];
        const bool isOperator = c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == 't'
                                || (c == 'd' && text[i + 1] != 'b' && text[i + 1] != 'B');
        if (! isOperator || i == 0)
            break;
        const float operand = NextConvertFromTextSI (i + 1, pos, text);
        switch (c)
        {
            case '+': acc = acc + operand; break;
            case '-': acc = acc - operand; break;
            case '*': acc = acc * operand; break;
            case '/':
                if (std::fabs (static_cast<double> (operand)) > 1e-99)
                    acc = acc / operand;
                break;
            case '^': acc = std::pow (acc, operand); break;
            case 'd':
                if (text[i + 1] != 'e' && text[i + 1] != 'E')
                {
                    acc *= 1.5f;
                    pos = i + 1;
                }
                break;
            case 't':
                acc *= 2.0f / 3.0f;
                pos = i + 1;
                break;
            default: break;
        }
    }
    return acc;
}

float FastPow2 (float x)
{
    x = std::min (126.0f, std::max (-126.0f, x));
    const float n = std::floor (x);
    const float f = x - n;
    const float p = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
    return std::ldexp (p, static_cast<int> (n));
}

//==============================================================================
namespace ConvertText
{
    StringFixed<64> Copy (const char* text)
    {
        return StringFixed<64> (text != nullptr ? text : "");
    }

    void RemoveBlanks (StringFixed<64>& text)
    {
        int w = 0;
        for (int r = 0; r < text.m_length; ++r)
        {
            const char c = text.m_str[r];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
                continue;
            text.m_str[w++] = c;
        }
        text.m_str[w] = '\0';
        text.m_length = w;
    }

    int Find (const char* text, const char* token)
    {
        if (text == nullptr || token == nullptr || *token == '\0')
            return -1;
        const size_t n = std::strlen (token);
        for (int i = 0; text[i] != '\0'; ++i)
        {
            size_t j = 0;
            while (j < n && text[i + static_cast<int> (j)] != '\0'
                   && std::toupper (static_cast<unsigned char> (text[i + static_cast<int> (j)]))
                          == std::toupper (static_cast<unsigned char> (token[j])))
                ++j;
            if (j == n)
                return i;
        }
        return -1;
    }

    int CutAt (StringFixed<64>& text, const char* token)
    {
        const int at = Find (text.c_str(), token);
        if (at >= 0)
            text.Truncate (at);
        return at;
    }

    bool BeginsWith (const char* text, const char* token) { return Find (text, token) == 0; }
} // namespace ConvertText
} // namespace VDSP
