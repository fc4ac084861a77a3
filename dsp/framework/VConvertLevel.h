#pragma once

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPPortConvert.h"

namespace VDSP
{
/** Declares a stateless converter class of the level, frequency and time family. */
#define VDSP_DECLARE_PLAIN_CONVERTER(ClassName)      \
    class ClassName : public VDSPPortConvert         \
    {                                                \
    public:                                          \
        VDSP_CONVERTER_MEMBERS (ClassName)           \
    };

/** Level: the value is the cube root of the linear gain ("0.0 dB" at 1). */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertAmp)
/** Level: gain = 2^value - 0.016367754. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertAmpLog)
/** A MIDI note number shown as a note name. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertMidiKey)
/** Ohms with an SI prefix. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertResistance)
/** Ohms = 2^value. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertResistanceLog)
/** Decibels, "-oo dB" at -144 and below. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertDecibel)
/** Hertz without a unit word. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertFrequencyTune)
/** Hertz = 400 x 2^(value + 1). */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertFrequencyPitch)
/** Seconds ("250.00 ms", "1.00 s"). */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertTime)
/** Percent = 100 x value. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertPercentage)
/** Dry:wet shares ("30:70"). */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertMix)
/** Pan position ("L", "-50", "C", "+50", "R"). */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertPan)
/** Degrees = 360 x value. */
VDSP_DECLARE_PLAIN_CONVERTER (VConvertAngle)

/** Hertz ("440.00 Hz", "1.00 kHz"). */
class VConvertFrequency : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFrequency)
    static VConvertFrequency* Get();
};

/** Hertz = 2^(value + 1). */
class VConvertFrequencyLog : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFrequencyLog)
    static VConvertFrequencyLog* Get();
};

/** Period 10 x value^3 seconds, shown in hertz. */
class VConvertFrequencyCube : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFrequencyCube)
    static VConvertFrequencyCube* Get();
};

/** Seconds = 2^(value - 1). */
class VConvertTimeLog : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertTimeLog)
    /** As ConvertFromText, clamped to [-12, 12]. */
    virtual float ConvertFromTextLimit (const char* text, float mode) const;
    /** As ConvertToText inside (-12, 12); the texts of 1e10 s and 1e-10 s beyond. */
    virtual void ConvertToTextLimit (float value, char* buf, int bufLen, float mode, ConvertType type) const;
    static VConvertTimeLog* Get();
};

/** The same law and texts as VConvertTimeLog under its own class name. */
class VConvertTimeLogFine : public VConvertTimeLog
{
    V_DECLARE_CLASS (VConvertTimeLogFine)
    explicit VConvertTimeLogFine (VFoundation::VClass* cls = nullptr);
};

/** Seconds = 10 x value^3. */
class VConvertTimeCube : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertTimeCube)
    static VConvertTimeCube* Get();
};

/** An on/off choice list. */
class VConvertSwitch : public VConvertEnum
{
    V_DECLARE_CLASS (VConvertSwitch)
    explicit VConvertSwitch (VFoundation::VClass* cls = nullptr);
    const char* GetTypeName() const override { return "Switch"; }
    const char* GetTypeDescription() const override { return "(<=0.5f off,  >0.5f on)"; }
    float ConvertFromText (const char* text, float mode, ConvertType type) const override;
    void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;
    static VConvertSwitch* Get();
};
} // namespace VDSP
