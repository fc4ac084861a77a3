#pragma once

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPPortConvert.h"

namespace VDSP
{
/** Note texts of beat powers (log2 of a length in quarter notes). */
struct VTempo
{
    /** Writes "1/4", "1/8d", "1/2t", "1", "4" ..., "0" at or below -limit and
        "oo" at or above limit; "=" first when not exact and on the note grid.
        buf holds bufLen + 1 characters: the note text keeps up to bufLen of
        them, "0" and "oo" up to bufLen - 1, and a terminator follows. */
    static void BeatPowerToString (char* buf, int bufLen, float power, bool exact, float limit);
};

/** The two-entry choice list of a mode converter (the mode port's list). */
#define VDSP_DECLARE_MODE_LIST()                                \
    class ConvertMode : public VConvertEnum                     \
    {                                                           \
        V_DECLARE_CLASS (ConvertMode)                           \
        explicit ConvertMode (VFoundation::VClass* cls = nullptr); \
        static ConvertMode* GetConvertor();                     \
    };

/** Note length as a beat power ("1/4 note"), read clamped to [-12, 12]. */
class VConvertBPM : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertBPM)
    static VConvertBPM* Get();
};

/** Note value N = 5 v^3 whole notes. */
class VConvertBPMCube : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertBPMCube)
    static VConvertBPMCube* Get();
};

/** Seconds = 2^(v - 1) or a note length, chosen by the mode port. */
class VConvertTimeBeat : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertTimeBeat)
    VDSP_DECLARE_MODE_LIST()
    /** Length in seconds of a time/beat value at the given seconds per beat. */
    static float ConvertToUnits (float value, float mode, float secondsPerBeat);
};

/** Seconds = 10 v^3 or note value 5 v^3, chosen by the mode port. */
class VConvertTimeBeatCube : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertTimeBeatCube)
    VDSP_DECLARE_MODE_LIST()
};

/** Hertz = 2^(v + 1), or -v as a beat power, chosen by the mode port. */
class VConvertFrequencyBeat : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFrequencyBeat)
    VDSP_DECLARE_MODE_LIST()
};

/** Hertz = 1 / (10 v^3), or note value 5 v^3, chosen by the mode port. */
class VConvertFrequencyBeatCube : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFrequencyBeatCube)
    VDSP_DECLARE_MODE_LIST()
};

/** Hertz = 100 (v / 100)^3 or cents, chosen by the mode port. A member
    converter of nodes; it has no class record of its own. */
class VConvertCentsFreq : public VDSPPortConvert
{
public:
    VConvertCentsFreq();
    const char* GetTypeName() const override { return "Pitch/Freq"; }
    const char* GetTypeDescription() const override { return "(cents or hz)"; }
    float ConvertFromText (const char* text, float mode, ConvertType type) const override;
    void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;
    VDSP_DECLARE_MODE_LIST()
};

/** Detune law over hertz. */
class VConvertFrequencyDetune : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFrequencyDetune)
    static float ConvertFromTextStatic (const char* text, float mode);
    static void ConvertToTextStatic (float value, char* buf, int bufLen, float mode, ConvertType type);
    static VConvertFrequencyDetune* Get();
    /** v = log2(d + 0.25) + 2 for d >= 0, odd in d. */
    static float DetuneToValue (float d);
    static float ValueToDetune (float v);
};

/** Detune law over cycles per whole note, shown as note lengths. */
class VConvertBeatDetune : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertBeatDetune)
    static float ConvertFromTextStatic (const char* text, float mode);
    static void ConvertToTextStatic (float value, char* buf, int bufLen, float mode, ConvertType type);
    static VConvertBeatDetune* Get();
};

/** Frequency or beat detune, chosen by the mode port. */
class VConvertFrequencyBeatDetune : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFrequencyBeatDetune)
    VDSP_DECLARE_MODE_LIST()
    static float ConvertFromTextStatic (const char* text, float mode);
};
} // namespace VDSP
