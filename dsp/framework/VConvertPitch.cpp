#include "dsp/framework/VConvertPitch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    const double kJustTable[13] = { 1.0,       16.0 / 15.0, 9.0 / 8.0, 6.0 / 5.0, 5.0 / 4.0, 4.0 / 3.0, 7.0 / 5.0,
                                    3.0 / 2.0, 8.0 / 5.0,   5.0 / 3.0, 7.0 / 4.0, 15.0 / 8.0, 2.0 };

    void appendNumber (StringFixed<64>& out, double x, int decimals, bool plus)
    {
        char number[64];
        f2s (number, 64, x, decimals, plus);
        out.Append (number);
    }

    void appendFourSnapModes (EnumListUnit& modes)
    {
        modes.AppendItem (1, "Just");
        modes.AppendItem (2, "Harmonic");
        modes.AppendItem (3, "Equal");
    }

    void semitoneText (StringFixed<64>& out, float value, VDSPPortConvert::ConvertType type)
    {
        appendNumber (out, value * 12.0f, type == VDSPPortConvert::kExact ? 8 : 2, true);
        out.Append (" st");
    }

    float cubeRootSigned (float x)
    {
        const float r = std::pow (std::fabs (x), 0.33333334f);
        return x < 0.0f ? -r : r;
    }
} // namespace

//==============================================================================
void EngineeringText (StringFixed<64>& out, double x, int decimals)
{
    double scaled = x;
    const char* prefix = ChooseSIPrefix (x, scaled);
    out.Clear();
    if (std::fabs (scaled) < 1e-24)
    {
        out.Set ("0");
        return;
    }
    appendNumber (out, scaled, decimals, false);
    out.Append (" ");
    if (prefix != nullptr)
        out.Append (prefix);
}

bool ReadNoteName (const char* text, float& note)
{
    if (text == nullptr)
        return false;
    int i = 0;
    while (text[i] == ' ' || text[i] == '\t')
        ++i;
    static const int semitones[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G
    const char letter = static_cast<char> (text[i] & ~0x20);
    if (letter < 'A' || letter > 'G')
        return false;
    int semitone = semitones[letter - 'A'];
    ++i;
    if (text[i] == '#')
    {
        ++semitone;
        ++i;
    }
    int sign = 1;
    if (text[i] == '-' || text[i] == '+')
        sign = text[i++] == '-' ? -1 : 1;
    if (text[i] < '0' || text[i] > '9')
        return false;
    int octave = 0;
    while (text[i] >= '0' && text[i] <= '9' && octave < 100000)
        octave = octave * 10 + (text[i++] - '0');
    while (text[i] == ' ' || text[i] == '\t')
        ++i;
    if (text[i] != '\0')
        return false;
    note = static_cast<float> (sign * octave * 12 + semitone);
    return true;
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertPitchRelative, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertPitchRelative, "Relative Pitch", "1=+12 st -1/12=-1st)")

VConvertPitchRelative::VConvertPitchRelative (VClass* cls) : VDSPPortConvert (cls != nullptr ? cls : TheClass())
{
    appendFourSnapModes (m_snapModes);
    SetSnapMode (3);
}

void VConvertPitchRelative::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    const int unit = GetUnit();
    if (unit == 3 || unit == 0)
        semitoneText (s, value, type);
    else
    {
        if (value <= -1e-6f)
            s.Set ("1/");
        double ratio = FastPow2 (std::min (126.0f, std::fabs (value)));
        if (type == kNoUnit && std::fabs (ratio - RoundHalfAway (ratio)) < 0.04)
            ratio = RoundHalfAway (ratio);
        appendNumber (s, ratio, (ratio < 10.0 ? 3 : 2) + (type == kExact ? 6 : 0), false);
        s.Append (" hm");
    }
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertPitchRelative::ReadPitch (const char* text, int unit)
{
    auto s = ConvertText::Copy (text);
    bool semitones = unit == 3;
    if (ConvertText::CutAt (s, "hm") >= 0)
        semitones = false;
    else if (ConvertText::CutAt (s, "st") >= 0)
        semitones = true;
    const float number = ConvertFromTextExpression (s.c_str());
    if (semitones)
        return number * (1.0f / 12.0f);
    return Log2 (std::max (number, 1e-12f));
}

float VConvertPitchRelative::ConvertFromText (const char* text, float, ConvertType) const
{
    return ReadPitch (text, GetUnit());
}

float VConvertPitchRelative::SnapPitch (float value, int mode)
{
    auto harmonic = [] (float v) { return Log2 (static_cast<float> (RoundHalfAway (std::exp2 (v)))); };
    switch (mode)
    {
        case 3: return static_cast<float> (RoundHalfAway (value * 12.0f)) / 12.0f;
        case 2: return value >= 0.0f ? harmonic (value) : -harmonic (-value);
        case 1:
        {
            const float v = std::fabs (value);
            const float whole = harmonic (v);
            const float octave = std::floor (v);
            const auto s = static_cast<int> (RoundHalfAway ((v - octave) * 12.0f));
            const float just = static_cast<float> (std::log2 (std::exp2 (static_cast<double> (octave)) * kJustTable[s]));
            const float snapped = std::fabs (just - v) < std::fabs (whole - v) ? just : whole;
            return value >= 0.0f ? snapped : -snapped;
        }
        default: return value;
    }
}

float VConvertPitchRelative::GetSnapValue (float value) const
{
    return SnapPitch (value, GetSnapMode());
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertScaleLog, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertScaleLog, "Frequency", "(0=0 Hz 100=100 Hz)")

VConvertScaleLog::VConvertScaleLog (VClass* cls) : VDSPPortConvert (cls != nullptr ? cls : TheClass())
{
    appendFourSnapModes (m_snapModes);
    m_snapModes.SetUnitStart (1);
    SetSnapMode (1);
}

void VConvertScaleLog::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    if (GetUnit() == 3)
        semitoneText (s, value, type);
    else
    {
        if (value <= -1e-6f)
            s.Set ("1/");
        const double ratio = std::pow (2.0, std::fabs (static_cast<double> (value)));
        const int decimals = type == kExact ? (ratio < 10.0 ? 9 : 8) : (ratio < 10.0 ? 3 : 2);
        appendNumber (s, ratio, decimals, false);
        s.Append (" hm");
    }
    CopyTextOut (buf, bufLen, s.c_str());
}

VConvertScaleLog* VConvertScaleLog::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertScaleLog> (s_conv);
}

float VConvertScaleLog::ConvertFromText (const char* text, float, ConvertType) const
{
    return VConvertPitchRelative::ReadPitch (text, GetUnit());
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertPitchRelativeFine, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertPitchRelativeFine, "Relative Pitch Fine", "1=+12 st -1/12=-1st)")

VConvertPitchRelativeFine::VConvertPitchRelativeFine (VClass* cls)
    : VDSPPortConvert (cls != nullptr ? cls : TheClass())
{
    appendFourSnapModes (m_snapModes);
    SetSnapMode (3);
    m_snapModes.SetUnitStart (1);
    SetSnapMode (0);
}

void VConvertPitchRelativeFine::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    if (GetUnit() == 3)
        semitoneText (s, value, type);
    else
    {
        if (value <= -1e-6f)
            s.Set ("1/");
        appendNumber (s, FastPow2 (std::min (126.0f, std::fabs (value))), type == kExact ? 9 : 3, false);
        s.Append (" hm");
    }
    CopyTextOut (buf, bufLen, s.c_str());
}

VConvertPitchRelativeFine* VConvertPitchRelativeFine::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertPitchRelativeFine> (s_conv);
}

float VConvertPitchRelativeFine::ConvertFromText (const char* text, float, ConvertType) const
{
    return VConvertPitchRelative::ReadPitch (text, GetUnit());
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertPitchRelativeInteger, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertPitchRelativeInteger, "Relative Pitch Integer", "1=+12 st -1/12=-1st)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertPitchRelativeInteger)

void VConvertPitchRelativeInteger::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    appendNumber (s, value * 12.0f, type == kExact ? 6 : 0, true);
    if (type != kNoUnit)
        s.Append (" st");
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertPitchRelativeInteger::ConvertFromText (const char* text, float, ConvertType) const
{
    return ConvertFromTextExpression (text) * (1.0f / 12.0f);
}

float VConvertPitchRelativeInteger::GetSnapValue (float value) const
{
    return static_cast<float> (RoundHalfAway (value * 12.0f)) / 12.0f;
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertPitchCube, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertPitchCube, "Relative Pitch", "1=+12 st -1/12=-1st)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertPitchCube)

void VConvertPitchCube::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    appendNumber (s, value * value * value * 12.0f, type == kExact ? 8 : 2, true);
    s.Append (" st");
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertPitchCube::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = ConvertText::Copy (text);
    ConvertText::RemoveBlanks (s);
    return cubeRootSigned (ConvertFromTextExpression (s.c_str()) / 12.0f);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertPitch, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertPitch, "Pitch", "(0=A4 -1=A3 +1/12=A#4)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertPitch)

void VConvertPitch::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    // Exact text must read back: a note between two keys keeps its number.
    if (type == kExact && std::fabs (value - RoundHalfAway (value)) > 1e-6)
        appendNumber (s, value, 8, false);
    else
        note2s (s, value);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertPitch::ConvertFromText (const char* text, float, ConvertType) const
{
    float note = 0.0f;
    if (ReadNoteName (text, note))
        return note;
    return ConvertFromTextExpression (text);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertFloat, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFloat, "Decimal", "(decimal number)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFloat)

void VConvertFloat::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    if (std::fabs (value) < 1e-8f)
        s.Set ("0");
    else
        appendNumber (s, value, type == kExact ? 8 : 2, false);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertFloat::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = ConvertText::Copy (text);
    ConvertText::RemoveBlanks (s);
    float result = 0.0f;
    const int db = ConvertText::CutAt (s, "dB");
    if (db >= 0)
    {
        if (db > 0 && (ConvertText::Find (s.c_str(), "-oo") >= 0 || ConvertText::Find (s.c_str(), "-00") >= 0))
            result = 0.0f;
        else
            result = std::pow (10.0f, ConvertFromTextExpression (s.c_str()) / 20.0f);
    }
    else
        result = ConvertFromTextExpression (s.c_str());
    return std::min (1e8f, std::max (-1e8f, result));
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertCube, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertCube, "Decimal", "(decimal number)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertCube)

void VConvertCube::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    EngineeringText (s, value * value * value, type == kExact ? 8 : 2);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertCube::ConvertFromText (const char* text, float, ConvertType) const
{
    return cubeRootSigned (ConvertFromTextExpression (text));
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertDoubleScaled, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertDoubleScaled, "Decimal", "(decimal number)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertDoubleScaled)

VConvertDoubleScaled::VConvertDoubleScaled (float min, float max, const char* unit, int decimals)
    : VDSPPortConvert (TheClass())
{
    SetMinMax (min, max, unit, decimals);
}

void VConvertDoubleScaled::SetMinMax (float min, float max, const char* unit, int decimals)
{
    m_offset = min;
    m_max = max;
    m_scale = max - min;
    if (unit != nullptr)
        m_unit.Set (unit);
    m_decimals = decimals;
}

void VConvertDoubleScaled::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    EngineeringText (s, value * m_scale + m_offset, type == kExact ? m_decimals + 6 : m_decimals);
    s.Append (m_unit.c_str());
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertDoubleScaled::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = ConvertText::Copy (text);
    ConvertText::RemoveBlanks (s);
    if (! m_unit.IsEmpty())
        ConvertText::CutAt (s, m_unit.c_str());
    return (ConvertFromTextExpression (s.c_str()) - m_offset) / m_scale;
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertDoubleLog, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertDoubleLog, "Decimal", "(decimal number)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertDoubleLog)

void VConvertDoubleLog::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    EngineeringText (s, std::exp2 (value), type == kExact ? 8 : 2);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertDoubleLog::ConvertFromText (const char* text, float, ConvertType) const
{
    return Log2 (ConvertFromTextExpression (text));
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertInt, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertInt, "Integer", "(integer)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertInt)

void VConvertInt::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    StringFixed<64> s;
    if (std::fabs (value) < 1e-8f)
        s.Set ("0");
    else
        appendNumber (s, RoundHalfAway (value), 0, false);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertInt::ConvertFromText (const char* text, float, ConvertType) const
{
    return static_cast<float> (RoundHalfAway (ConvertFromTextExpression (text)));
}

float VConvertInt::GetSnapValue (float value) const
{
    return static_cast<float> (RoundHalfAway (value));
}
} // namespace VDSP
