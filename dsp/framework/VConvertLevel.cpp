#include "dsp/framework/VConvertLevel.h"

#include "dsp/framework/VConvertPitch.h"

#include <algorithm>
#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    void appendNumber (StringFixed<64>& out, double x, int decimals, bool plus = false)
    {
        char number[64];
        f2s (number, 64, x, decimals, plus);
        out.Append (number);
    }

    StringFixed<64> strippedCopy (const char* text)
    {
        auto s = ConvertText::Copy (text);
        ConvertText::RemoveBlanks (s);
        return s;
    }

    bool beginsWithMinusInfinity (const char* text)
    {
        return ConvertText::BeginsWith (text, "-oo") || ConvertText::BeginsWith (text, "-00");
    }

    void amplitudeText (StringFixed<64>& s, float a, VDSPPortConvert::ConvertType type)
    {
        if (a <= 1e-5f)
            s.Set ("-oo dB");
        else
        {
            appendNumber (s, 20.0 * std::log10 (static_cast<double> (a)), type == VDSPPortConvert::kExact ? 7 : 1);
            s.Append (" dB");
        }
    }

    void frequencyText (StringFixed<64>& s, float hz, VDSPPortConvert::ConvertType type)
    {
        const int decimals = type == VDSPPortConvert::kExact ? 8 : 2;
        if (hz >= 1000.0f)
        {
            appendNumber (s, static_cast<double> (hz) * 0.001, decimals);
            s.Append (" kHz");
        }
        else
        {
            appendNumber (s, hz, decimals);
            s.Append (" Hz");
        }
    }

    /** Hertz read from text, with "kHz" after the number multiplying by 1000. */
    float readFrequency (const char* text)
    {
        auto s = strippedCopy (text);
        const int at = ConvertText::Find (s.c_str(), "kHz");
        if (at >= 1)
        {
            s.Truncate (at);
            return ConvertFromTextExpression (s.c_str()) * 1000.0f;
        }
        return ConvertFromTextExpression (s.c_str());
    }

    void resistanceText (StringFixed<64>& s, float v, VDSPPortConvert::ConvertType type)
    {
        double scaled = v;
        const char* letter = ChooseSIPrefix (v, scaled);
        appendNumber (s, scaled, type == VDSPPortConvert::kExact ? 6 : 0);
        s.Append (" ");
        s.Append (letter != nullptr ? letter : "");
    }

    void noteText (StringFixed<64>& s, float value, VDSPPortConvert::ConvertType type)
    {
        // Exact text must read back: a value between two keys keeps its number.
        if (type == VDSPPortConvert::kExact && std::fabs (value - RoundHalfAway (value)) > 1e-6)
            appendNumber (s, value, 8);
        else
            note2s (s, value);
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS (VConvertAmp, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertAmp, "dB", "(0=-oodB 1=0dB 2=+18dB)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertAmp)

void VConvertAmp::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    amplitudeText (s, value * value * value, type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertAmp::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = strippedCopy (text);
    ConvertText::CutAt (s, "dB");
    if (beginsWithMinusInfinity (s.c_str()))
        return 0.0f;
    return std::pow (std::pow (10.0f, ConvertFromTextExpression (s.c_str()) / 20.0f), 0.33333334f);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertAmpLog, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertAmpLog, "dB", "()")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertAmpLog)

void VConvertAmpLog::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    const float c = std::min (10.0f, std::max (-10.0f, value));
    StringFixed<64> s;
    amplitudeText (s, std::max (0.0f, FastPow2 (c) - 0.016367754f), type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertAmpLog::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = strippedCopy (text);
    ConvertText::CutAt (s, "dB");
    float a = 0.0f;
    if (ConvertText::Find (s.c_str(), "-oo") < 0 && ConvertText::Find (s.c_str(), "-00") < 0)
        a = std::pow (10.0f, ConvertFromTextExpression (s.c_str()) / 20.0f);
    return std::min (10.0f, std::max (-10.0f, Log2 (std::max (0.0f, a) + 0.016367754f)));
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertSwitch, VConvertEnum)

VConvertSwitch::VConvertSwitch (VClass* cls) : VConvertEnum (cls != nullptr ? cls : TheClass())
{
    AppendItem ("off", 0.0f);
    AppendItem ("on", 1.0f);
}

void VConvertSwitch::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    CopyTextOut (buf, bufLen, value >= 0.5f ? "on" : "off");
}

float VConvertSwitch::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = strippedCopy (text);
    if (ConvertText::BeginsWith (s.c_str(), "on"))
        return 1.0f;
    if (ConvertText::BeginsWith (s.c_str(), "off"))
        return 0.0f;
    return ConvertFromTextExpression (s.c_str());
}

VConvertSwitch* VConvertSwitch::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertSwitch> (s_conv);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertMidiKey, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertMidiKey, "MidiKey", "(69=A4 57=A3 70=A#4)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertMidiKey)

void VConvertMidiKey::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    noteText (s, value, type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertMidiKey::ConvertFromText (const char* text, float, ConvertType) const
{
    float note = 0.0f;
    if (ReadNoteName (text, note))
        return note;
    return ConvertFromTextExpression (strippedCopy (text).c_str());
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertResistance, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertResistance, "Resistance", "")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertResistance)

void VConvertResistance::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    resistanceText (s, value, type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertResistance::ConvertFromText (const char* text, float, ConvertType) const
{
    return ConvertFromTextExpression (strippedCopy (text).c_str());
}

V_IMPLEMENT_CLASS (VConvertResistanceLog, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertResistanceLog, "Resistance Log", "")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertResistanceLog)

void VConvertResistanceLog::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    resistanceText (s, std::exp2 (value), type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertResistanceLog::ConvertFromText (const char* text, float, ConvertType) const
{
    return Log2 (ConvertFromTextExpression (strippedCopy (text).c_str()));
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertDecibel, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertDecibel, "Decibels", "(0=0 dB 30=+30 dB)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertDecibel)

void VConvertDecibel::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    if (value <= -144.0f)
        s.Set ("-oo dB");
    else
    {
        appendNumber (s, value, type == kExact ? 7 : 1);
        s.Append (" dB");
    }
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertDecibel::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = strippedCopy (text);
    ConvertText::CutAt (s, "dB");
    if (beginsWithMinusInfinity (s.c_str()))
        return -144.0f;
    return ConvertFromTextExpression (s.c_str());
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertFrequency, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequency, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequency)

void VConvertFrequency::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    frequencyText (s, value, type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertFrequency::ConvertFromText (const char* text, float, ConvertType) const
{
    return readFrequency (text);
}

VConvertFrequency* VConvertFrequency::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertFrequency> (s_conv);
}

V_IMPLEMENT_CLASS (VConvertFrequencyTune, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyTune, "Frequency Tune", "(0=0 Hz 100=100 Hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyTune)

void VConvertFrequencyTune::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    appendNumber (s, value, type == kExact ? 8 : 2);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertFrequencyTune::ConvertFromText (const char* text, float, ConvertType) const
{
    return ConvertFromTextExpression (strippedCopy (text).c_str());
}

V_IMPLEMENT_CLASS (VConvertFrequencyLog, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyLog, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyLog)

void VConvertFrequencyLog::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    frequencyText (s, std::exp2 (value + 1.0f), type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertFrequencyLog::ConvertFromText (const char* text, float, ConvertType) const
{
    return Log2 (readFrequency (text)) - 1.0f;
}

VConvertFrequencyLog* VConvertFrequencyLog::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertFrequencyLog> (s_conv);
}

V_IMPLEMENT_CLASS (VConvertFrequencyCube, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyCube, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyCube)

void VConvertFrequencyCube::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    frequencyText (s, 1.0f / std::max (1e-16f, 10.0f * value * value * value), type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertFrequencyCube::ConvertFromText (const char* text, float, ConvertType) const
{
    const float hz = ConvertFromTextExpression (strippedCopy (text).c_str());
    return std::pow (std::max (1e-16f, 0.1f / hz), 0.33333334f);
}

VConvertFrequencyCube* VConvertFrequencyCube::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertFrequencyCube> (s_conv);
}

V_IMPLEMENT_CLASS (VConvertFrequencyPitch, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertFrequencyPitch, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertFrequencyPitch)

void VConvertFrequencyPitch::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    frequencyText (s, 400.0f * std::exp2 (value + 1.0f), type);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertFrequencyPitch::ConvertFromText (const char* text, float, ConvertType) const
{
    return Log2 (readFrequency (text) / 400.0f) - 1.0f;
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertTime, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertTime, "Time", "(0.001=1ms 1=1sec)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertTime)

void VConvertTime::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    const int decimals = type == kExact ? 8 : 2;
    if (value >= 1.0f)
    {
        appendNumber (s, value, decimals);
        s.Append (" s");
    }
    else
    {
        appendNumber (s, value * 1000.0f, decimals);
        s.Append (" ms");
    }
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertTime::ConvertFromText (const char* text, float, ConvertType) const
{
    return std::max (1e-8f, ConvertFromTextExpression (strippedCopy (text).c_str()));
}

V_IMPLEMENT_CLASS (VConvertTimeLog, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertTimeLog, "Time", "(0.001=1ms 1=1sec)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertTimeLog)

void VConvertTimeLog::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    time2s (s, std::exp2 (value - 1.0f), type == kExact);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertTimeLog::ConvertFromText (const char* text, float, ConvertType) const
{
    return Log2 (std::max (1e-10f, ConvertFromTextExpression (strippedCopy (text).c_str()))) + 1.0f;
}

float VConvertTimeLog::ConvertFromTextLimit (const char* text, float mode) const
{
    return std::min (12.0f, std::max (-12.0f, ConvertFromText (text, mode, kDisplay)));
}

void VConvertTimeLog::ConvertToTextLimit (float value, char* buf, int bufLen, float mode, ConvertType type) const
{
    if (std::fabs (value) < 12.0f)
    {
        ConvertToText (value, buf, bufLen, mode, type);
        return;
    }
    StringFixed<64> s;
    time2s (s, value >= 12.0f ? 1e10 : 1e-10, type == kExact);
    CopyTextOut (buf, bufLen, s.c_str());
}

VConvertTimeLog* VConvertTimeLog::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertTimeLog> (s_conv);
}

V_IMPLEMENT_CLASS (VConvertTimeLogFine, VDSPPortConvert)

VConvertTimeLogFine::VConvertTimeLogFine (VClass* cls) : VConvertTimeLog (cls != nullptr ? cls : TheClass()) {}

V_IMPLEMENT_CLASS (VConvertTimeCube, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertTimeCube, "Time", "(0.001=1ms 1=1sec)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertTimeCube)

void VConvertTimeCube::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    time2s (s, std::max (1e-16f, 10.0f * value * value * value), type == kExact);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertTimeCube::ConvertFromText (const char* text, float, ConvertType) const
{
    const float seconds = ConvertFromTextExpression (strippedCopy (text).c_str());
    return std::pow (std::max (1e-16f, seconds / 10.0f), 0.33333334f);
}

VConvertTimeCube* VConvertTimeCube::Get()
{
    static std::atomic<VObject*> s_conv { nullptr };
    return GetSharedConverter<VConvertTimeCube> (s_conv);
}

//==============================================================================
V_IMPLEMENT_CLASS (VConvertPercentage, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertPercentage, "Percentage", "(0=0% 0.5f=50% 1=100%)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertPercentage)

void VConvertPercentage::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    appendNumber (s, 100.0f * value, type == kExact ? 6 : 0);
    s.Append (" %");
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertPercentage::ConvertFromText (const char* text, float, ConvertType) const
{
    auto s = ConvertText::Copy (text);
    ConvertText::CutAt (s, "%");
    return ConvertFromTextExpression (s.c_str()) * 0.01f;
}

V_IMPLEMENT_CLASS (VConvertMix, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertMix, "WetMix", "(0=100/0 0.5f=50/50 1=0/100)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertMix)

void VConvertMix::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    const int decimals = type == kExact ? 6 : 0;
    const float wet = 100.0f * value;
    StringFixed<64> s;
    appendNumber (s, 100.0f - wet, decimals);
    s.Append (":");
    appendNumber (s, wet, decimals);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertMix::ConvertFromText (const char* text, float, ConvertType) const
{
    return (100.0f - ConvertFromTextExpression (text)) / 100.0f;
}

V_IMPLEMENT_CLASS (VConvertPan, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertPan, "Pan", "(0=L 0.5f=C 1=R)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertPan)

void VConvertPan::ConvertToText (float value, char* buf, int bufLen, float, ConvertType) const
{
    if (std::isnan (value))
        value = 0.5f;
    const float v = std::min (1.0f, std::max (0.0f, value));
    const auto n = static_cast<int> (RoundHalfAway ((v - 0.5f) * 200.0f));
    StringFixed<64> s;
    if (n >= 100)
        s.Set ("R");
    else if (n <= -100)
        s.Set ("L");
    else if (n == 0)
        s.Set ("C");
    else
        appendNumber (s, n, 0, true);
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertPan::ConvertFromText (const char* text, float, ConvertType) const
{
    const char* t = text != nullptr ? text : "";
    if (ConvertText::Find (t, "C") >= 0)
        return 0.5f;
    if (ConvertText::Find (t, "L") >= 0)
        return 0.0f;
    if (ConvertText::Find (t, "R") >= 0)
        return 1.0f;
    return ConvertFromTextExpression (ConvertText::Copy (t).c_str()) / 200.0f + 0.5f;
}

V_IMPLEMENT_CLASS (VConvertAngle, VDSPPortConvert)
VDSP_CONVERTER_NAMES (VConvertAngle, "Angle", "(0=0 0.5f=180 1=360)")
VDSP_CONVERTER_DEFAULT_CTOR (VConvertAngle)

void VConvertAngle::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    StringFixed<64> s;
    appendNumber (s, 360.0f * value, type == kExact ? 6 : 0);
    s.Append (" deg");
    CopyTextOut (buf, bufLen, s.c_str());
}

float VConvertAngle::ConvertFromText (const char* text, float, ConvertType) const
{
    return ConvertFromTextExpression (text) / 360.0f;
}
} // namespace VDSP
