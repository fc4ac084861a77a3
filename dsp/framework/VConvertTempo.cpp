#include "dsp/framework/VConvertTempo.h"

#include "dsp/framework/VConvertLevel.h"
#include "foundation/VString.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Index of a mode value in a list of count choices; -1 for NaN. */
    int modeIndex (float mode, int count)
    {
        if (std::isnan (mode) || count <= 0)
            return -1;
        mode = std::min (static_cast<float> (count - 1), std::max (0.0f, mode));
        return static_cast<int> (std::floor (mode + 0.5f));
    }

    StringFixed<64> strippedCopy (const char* text)
    {
        auto s = ConvertText::Copy (text);
        ConvertText::RemoveBlanks (s);
        return s;
    }

    /** Reads a note text ("1/4 note", "oo note") as a beat power. */
    float readBeatPower (const char* text)
    {
        auto s = ConvertText::Copy (text);
        // "oo" is the text of the upper end; it reads back as that end.
        if (ConvertText::Find (s.c_str(), "oo") >= 0)
            return 12.0f;
        ConvertText::CutAt (s, "note");
        const float n = ConvertFromTextExpression (s.c_str());
        return std::min (12.0f, std::max (-12.0f, static_cast<float> (std::log2 (4.0 * std::max (1e-10f, n)))));
    }

    /** Restores the caller's floating-point environment on every way out. */
    struct ScopedRoundDown
    {
        ScopedRoundDown()
        {
            std::fegetenv (&saved);
            std::fesetround (FE_DOWNWARD);
        }
        ~ScopedRoundDown() { std::fesetenv (&saved); }
        std::fenv_t saved;
    };

    constexpr float kDetuneOffset = 2.0f;
    constexpr float kDetuneFloor = 0.25f; // 2^-kDetuneOffset
} // namespace

#define VDSP_IMPLEMENT_MODE_LIST(Owner, First, Second)                                               \
    V_IMPLEMENT_CLASS_RECORD (Owner::ConvertMode, VConvertEnum, #Owner "::ConvertMode")             \
    Owner::ConvertMode* Owner::ConvertMode::New() { return new ConvertMode(); }                     \
    void Owner::ConvertMode::InitializeClass() {}                                                   \
    void Owner::ConvertMode::UninitializeClass() {}                                                 \
    Owner::ConvertMode::ConvertMode (VClass* cls) : VConvertEnum (cls != nullptr ? cls : TheClass()) \
    {                                                                                               \
        ClearItems();                                                                               \
        AppendItem (First, 0.0f);                                                                   \
        AppendItem (Second, 1.0f);                                                                  \
    }                                                                                               \
    Owner::ConvertMode* Owner::ConvertMode::GetConvertor()                                          \
    {                                                                                               \
        static std::atomic<VObject*> s_ConvertMode { nullptr };                                     \
        return GetSharedConverter<ConvertMode> (s_ConvertMode);                                     \
    }

//==============================================================================
void VTempo::BeatPowerToString (char* buf, int bufLen, float power, bool exact, float limit)
{
    if (power <= -limit)
    {
        CopyTextOut (buf, bufLen, "0");
        return;
    }
    if (power >= limit)
    {
        CopyTextOut (buf, bufLen, "oo");
        return;
    }
    const double y = static_cast<double> (power) - 2.0;
    auto n = static_cast<int> (RoundHalfAway (y));
    const double r = 3.0 * (y - n);
    const auto h = static_cast<int> (RoundHalfAway (r));

    StringFixed<32> text;
    if (! exact && (std::fabs (r + 1.0) < 0.1 || std::fabs (r) < 0.1 || std::fabs (r - 1.0) < 0.1))
        text.Append ("=");
    char suffix = '\0';
    if (h == 1 || h == 2)
    {
        suffix = 't';
        n += 1;
    }
    else if (h == -1)
    {
        suffix = 'd';
        n -= 1;
    }
    if (n < 0)
    {
        text.Append ("1/");
        n = -n;
    }
    char number[24];
    VStringOut::long2string (static_cast<int> (RoundHalfAway (std::exp2 (static_cast<double> (n)))), number, 16,
                             false, false);
    text.Append (number);
    if (suffix != '\0')
        text.Append (suffix);
    // The note text keeps up to bufLen characters: buf holds bufLen + 1.
    if (bufLen >= 0)
        CopyTextOut (buf, bufLen + 1, text.c_str());
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertBPM, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertBPM, "Note", "(0=1 Note -1=1/2 Note)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertBPM)

void VConvertBPM::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    char note[64];
    VTempo::BeatPowerToString (note, 63, value, true, 12.0f);
    StringFixed<64> s (note);
    if (type != kNoUnit)
        s.Append (" note");
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertBPM::ConvertFromText (const char* text, float, ConvertType) const
{
    return readBeatPower (text);
}

VConvertBPM* VConvertBPM::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertBPM> (s_conv);
}

V_IMPLEMENT_CLASS (VConvertBPMCube, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertBPMCube, "Note", "(0=1 Note -1=1/2 Note)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertBPMCube)

void VConvertBPMCube::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    const float t = 10.0f * value * value * value;
    char note[64];
    VTempo::BeatPowerToString (note, 63, static_cast<float> (std::log2 (2.0f * std::max (1e-16f, t))), true, 12.0f);
    StringFixed<64> s (note);
    s.Append (" note");
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertBPMCube::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = strippedCopy (text);
    ConvertText::CutAt (s, "note");
    const float n = ConvertFromTextExpression (s.c_str());
    return std::pow (std::max (1e-16f, 0.2f * n), 0.33333334f);
}

VConvertBPMCube* VConvertBPMCube::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertBPMCube> (s_conv);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertTimeBeat, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertTimeBeat, "Time/Beat", "(seconds or beats)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertTimeBeat)
VDSP_IMPLEMENT_MODE_LIST (VConvertTimeBeat, "Seconds", "BPM")

void VConvertTimeBeat::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: VConvertTimeLog::Get()->ConvertToTextLimit (value, buf, bufLen, mode, type); break;
        case 1: VConvertBPM::Get()->ConvertToText (value, buf, bufLen, mode, type); break;
        default: CopyTextOut (buf, bufLen, ""); break;
    }
}

float VConvertTimeBeat::ConvertFromText (const char* text, float mode, ConvertType) const
{
    auto s = ConvertText::Copy (text);
    // "note" is looked for first, so that "1/4 notes" stays a note length.
    if (ConvertText::CutAt (s, "note") >= 0)
        return VConvertBPM::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
    if (ConvertText::CutAt (s, "s") >= 0)
        return VConvertTimeLog::Get()->ConvertFromTextLimit (s.c_str(), 0.0f);
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: return VConvertTimeLog::Get()->ConvertFromTextLimit (s.c_str(), 0.0f);
        case 1: return VConvertBPM::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
        default: return 0.0f;
    }
}

float VConvertTimeBeat::ConvertToUnits (float x, float mode, float secondsPerBeat)
{
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0:
            if (std::fabs (x) < 12.0f)
                return FastPow2 (x - 1.0f);
            return x >= 12.0f ? 1e10f : 1e-10f;
        case 1:
        {
            float beats = 0.0f;
            if (std::fabs (x) < 12.0f)
            {
                const float k = std::floor (0.5f - x);
                const float f = -x - k;
                const float j = std::floor (3.0f * f + 0.5f);
                beats = FastPow2 (-k - 0.4150375f * j);
            }
            else
                beats = x >= 12.0f ? 1e10f : 1e-10f;
            return beats * secondsPerBeat;
        }
        default: return 0.0f;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertTimeBeatCube, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertTimeBeatCube, "Time/Beat Cube", "(seconds or beats)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertTimeBeatCube)
VDSP_IMPLEMENT_MODE_LIST (VConvertTimeBeatCube, "Seconds", "BPM")

void VConvertTimeBeatCube::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: VConvertTimeCube::Get()->ConvertToText (value, buf, bufLen, mode, type); break;
        case 1: VConvertBPMCube::Get()->ConvertToText (value, buf, bufLen, mode, type); break;
        default: CopyTextOut (buf, bufLen, ""); break;
    }
}

float VConvertTimeBeatCube::ConvertFromText (const char* text, float mode, ConvertType) const
{
    auto s = strippedCopy (text);
    if (ConvertText::CutAt (s, "note") >= 0)
        return VConvertBPMCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
    if (ConvertText::CutAt (s, "s") >= 0)
        return VConvertTimeCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: return VConvertTimeCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
        case 1: return VConvertBPMCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
        default: return 0.0f;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertFrequencyBeat, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyBeat, "Time/Beat", "(seconds or beats)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyBeat)
VDSP_IMPLEMENT_MODE_LIST (VConvertFrequencyBeat, "Freq", "Beats")

void VConvertFrequencyBeat::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    const int index = modeIndex (mode, ConvertMode::GetConvertor()->EnumCount());
    ScopedRoundDown roundDown;
    if (index == 0)
        VConvertFrequencyLog::Get()->ConvertToText (value, buf, bufLen, mode, type);
    else if (index == 1)
        VConvertBPM::Get()->ConvertToText (-value, buf, bufLen, mode, type);
    else
        CopyTextOut (buf, bufLen, "");
}

float VConvertFrequencyBeat::ConvertFromText (const char* text, float mode, ConvertType) const
{
    auto s = strippedCopy (text);
    if (ConvertText::CutAt (s, "Hz") >= 0)
        return VConvertFrequencyLog::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
    if (ConvertText::CutAt (s, "note") >= 0)
        return -VConvertBPM::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: return VConvertFrequencyLog::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
        case 1: return -VConvertBPM::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
        default: return 0.0f;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertFrequencyBeatCube, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyBeatCube, "Time/Beat", "(semitones or hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyBeatCube)
VDSP_IMPLEMENT_MODE_LIST (VConvertFrequencyBeatCube, "Freq", "Beats")

void VConvertFrequencyBeatCube::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: VConvertFrequencyCube::Get()->ConvertToText (value, buf, bufLen, mode, type); break;
        case 1: VConvertBPMCube::Get()->ConvertToText (value, buf, bufLen, mode, type); break;
        default: CopyTextOut (buf, bufLen, ""); break;
    }
}

float VConvertFrequencyBeatCube::ConvertFromText (const char* text, float mode, ConvertType) const
{
    auto s = ConvertText::Copy (text);
    if (ConvertText::CutAt (s, "Hz") >= 0)
        return VConvertFrequencyCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
    if (ConvertText::CutAt (s, "note") >= 0)
        return VConvertBPMCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: return VConvertFrequencyCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
        case 1: return VConvertBPMCube::Get()->ConvertFromText (s.c_str(), 0.0f, kDisplay);
        default: return 0.0f;
    }
}

//==============================================================================
VDSP_IMPLEMENT_MODE_LIST (VConvertCentsFreq, "Freq", "Cents")

VConvertCentsFreq::VConvertCentsFreq() : VDSPPortConvert (VDSPPortConvert::TheClass()) {}

void VConvertCentsFreq::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0:
            VConvertFrequency::Get()->ConvertToText (100.0f * std::pow (value / 100.0f, 3.0f), buf, bufLen, mode, type);
            break;
        case 1:
        {
            char number[64];
            f2s (number, 64, value, 2, false);
            StringFixed<64> s (number);
            s.Append (" Cents");
            CopyTextOut (buf, bufLen, s.c_str());
            break;
        }
        default: CopyTextOut (buf, bufLen, ""); break;
    }
}

float VConvertCentsFreq::ConvertFromText (const char* text, float mode, ConvertType) const
{
    auto s = strippedCopy (text);
    auto fromHertz = [] (const char* t) {
        const float f = VConvertFrequency::Get()->ConvertFromText (t, 0.0f, kDisplay);
        const float v = 100.0f * std::pow (std::fabs (f) / 100.0f, 0.33333334f);
        return f < 0.0f ? -v : v;
    };
    if (ConvertText::CutAt (s, "Hz") >= 0)
        return fromHertz (s.c_str());
    if (ConvertText::CutAt (s, "Cents") >= 0)
        return ConvertFromTextExpression (s.c_str());
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: return fromHertz (s.c_str());
        case 1: return ConvertFromTextExpression (s.c_str());
        default: return 0.0f;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertFrequencyDetune, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyDetune, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyDetune)

float VConvertFrequencyDetune::DetuneToValue (float d)
{
    if (d >= 0.0f)
        return std::log2 (d + kDetuneFloor) + kDetuneOffset;
    return -(std::log2 (kDetuneFloor - d) + kDetuneOffset);
}

float VConvertFrequencyDetune::ValueToDetune (float v)
{
    if (v >= 0.0f)
        return std::exp2 (v - kDetuneOffset) - kDetuneFloor;
    return kDetuneFloor - std::exp2 (-v - kDetuneOffset);
}

void VConvertFrequencyDetune::ConvertToTextStatic (float value, char* buf, int bufLen, float, ConvertType type)
{
    const float d = ValueToDetune (value);
    const int decimals = type == kExact ? 8 : 2;
    char number[64];
    StringFixed<64> s;
    if (d >= 1000.0f)
    {
        f2s (number, 64, static_cast<double> (d) * 0.001, decimals, false);
        s.Set (number);
        s.Append (" kHz");
    }
    else
    {
        f2s (number, 64, d, decimals, false);
        s.Set (number);
        s.Append (" Hz");
    }
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertFrequencyDetune::ConvertFromTextStatic (const char* text, float)
{
    auto s = strippedCopy (text);
    float d = ConvertFromTextExpression (s.c_str());
    if (ConvertText::Find (s.c_str(), "kHz") >= 1)
        d *= 1000.0f;
    return DetuneToValue (d);
}

void VConvertFrequencyDetune::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    ConvertToTextStatic (value, buf, bufLen, mode, type);
}

float VConvertFrequencyDetune::ConvertFromText (const char* text, float mode, ConvertType) const
{
    return ConvertFromTextStatic (text, mode);
}

VConvertFrequencyDetune* VConvertFrequencyDetune::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertFrequencyDetune> (s_conv);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertBeatDetune, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertBeatDetune, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertBeatDetune)

float VConvertBeatDetune::ConvertFromTextStatic (const char* text, float)
{
    auto s = ConvertText::Copy (text);
    if (ConvertText::Find (s.c_str(), "oo") >= 0 || ConvertText::Find (s.c_str(), "+00") >= 0
        || ConvertText::Find (s.c_str(), "-00") >= 0)
        return 0.0f;
    ConvertText::CutAt (s, "note");
    const float e = ConvertFromTextExpression (s.c_str());
    const float sign = e >= 0.0f ? 1.0f : -1.0f;
    const float rate = std::fabs (e) < 0.0009765625f ? 0.0f : 1.0f / std::fabs (e);
    return VConvertFrequencyDetune::DetuneToValue (sign * rate / 2.0f);
}

void VConvertBeatDetune::ConvertToTextStatic (float value, char* buf, int bufLen, float, ConvertType)
{
    const float m = 2.0f * VConvertFrequencyDetune::ValueToDetune (value);
    StringFixed<64> s;
    if (m < 0.0f)
        s.Append ("-");
    if (std::fabs (m) < 0.0009765625f)
        s.Append ("oo");
    else
    {
        char note[64];
        VTempo::BeatPowerToString (note, 63, std::log2 (4.0f / std::fabs (m)), true, 10.0f);
        s.Append (note);
    }
    s.Append (" note");
    CopyTextOut (buf, bufLen, s.c_str());
}

void VConvertBeatDetune::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    ConvertToTextStatic (value, buf, bufLen, mode, type);
}

float VConvertBeatDetune::ConvertFromText (const char* text, float mode, ConvertType) const
{
    return ConvertFromTextStatic (text, mode);
}

VConvertBeatDetune* VConvertBeatDetune::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertBeatDetune> (s_conv);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertFrequencyBeatDetune, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyBeatDetune, "Freq/Beat", "(freq or beats)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyBeatDetune)
VDSP_IMPLEMENT_MODE_LIST (VConvertFrequencyBeatDetune, "Freq", "Beats")

void VConvertFrequencyBeatDetune::ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: VConvertFrequencyDetune::ConvertToTextStatic (value, buf, bufLen, mode, kDisplay); break;
        case 1: VConvertBeatDetune::ConvertToTextStatic (value, buf, bufLen, mode, type); break;
        default: CopyTextOut (buf, bufLen, ""); break;
    }
}

float VConvertFrequencyBeatDetune::ConvertFromTextStatic (const char* text, float mode)
{
    auto s = ConvertText::Copy (text);
    if (ConvertText::CutAt (s, "Hz") >= 0)
        return VConvertFrequencyDetune::ConvertFromTextStatic (s.c_str(), 0.0f);
    if (ConvertText::CutAt (s, "note") >= 0)
        return VConvertBeatDetune::ConvertFromTextStatic (s.c_str(), 0.0f);
    switch (modeIndex (mode, ConvertMode::GetConvertor()->EnumCount()))
    {
        case 0: return VConvertFrequencyDetune::ConvertFromTextStatic (s.c_str(), 0.0f);
        case 1: return VConvertBeatDetune::ConvertFromTextStatic (s.c_str(), 0.0f);
        default: return 0.0f;
    }
}

float VConvertFrequencyBeatDetune::ConvertFromText (const char* text, float mode, ConvertType) const
{
    return ConvertFromTextStatic (text, mode);
}
} // namespace VDSP
