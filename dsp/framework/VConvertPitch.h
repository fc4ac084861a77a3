#pragma once

#include "dsp/framework/VDSPPortConvert.h"

namespace VDSP
{
/** Pitch offset in octaves ("+12.00 st"), or a frequency ratio ("1.500 hm")
    while the "Just" or "Harmonic" snap mode selects ratios. */
class VConvertPitchRelative : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertPitchRelative)
    float GetSnapValue (float value) const override;
    float GetMouseScale (bool) const override { return 0.002f; }

    /** Snap of a pitch value in octaves by mode (0 Off, 1 Just, 2 Harmonic, 3 Equal). */
    static float SnapPitch (float value, int mode);
    /** Reading shared by the ratio-capable pitch converters. */
    static float ReadPitch (const char* text, int unit);
};

/** As VConvertPitchRelative, ratios from the exact power, starting at "Just". */
class VConvertScaleLog : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertScaleLog)
    static VConvertScaleLog* Get();
    float GetSnapValue (float value) const override { return VConvertPitchRelative::SnapPitch (value, GetSnapMode()); }
    float GetMouseScale (bool) const override { return 0.002f; }
};

/** Fine relative pitch: same texts, no snapping. */
class VConvertPitchRelativeFine : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertPitchRelativeFine)
    static VConvertPitchRelativeFine* Get();
    float GetMouseScale (bool) const override { return 0.001f; }
};

/** Whole semitones ("+12 st"). */
class VConvertPitchRelativeInteger : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertPitchRelativeInteger)
    float GetSnapValue (float value) const override;
};

/** Octaves = value cubed, shown in semitones. */
class VConvertPitchCube : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertPitchCube)
};

/** A note number shown as a note name (" C5" for 60). */
class VConvertPitch : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertPitch)
};

/** A plain decimal number; reads decibel texts as gains. */
class VConvertFloat : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertFloat)
    virtual const char* GetName() const { return "Decimal"; }
};

/** Number = value cubed, with an engineering prefix. */
class VConvertCube : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertCube)
};

/** A 0..1 value spanning a minimum..maximum, with decimals and a unit. */
class VConvertDoubleScaled : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertDoubleScaled)
    VConvertDoubleScaled (float min, float max, const char* unit, int decimals);
    void SetMinMax (float min, float max, const char* unit, int decimals);

private:
    float m_scale = 1.0f;
    float m_offset = 0.0f;
    float m_max = 1.0f;
    std::int32_t m_decimals = 2;
    StringFixed<64> m_unit;
};

/** Number = 2^value, with an engineering prefix. */
class VConvertDoubleLog : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertDoubleLog)
};

/** A whole number. */
class VConvertInt : public VDSPPortConvert
{
public:
    VDSP_CONVERTER_MEMBERS (VConvertInt)
    float GetSnapValue (float value) const override;
};

/** Engineering-prefix text ("1.50 k", "440.00 ", "0") of x. */
void EngineeringText (StringFixed<64>& out, double x, int decimals);
/** log2 as the converters compute it: ln(x) x 1.442695. */
inline float Log2 (float x) { return std::log (x) * 1.442695f; }
/** Reads a note name with octave (" C5", "A#-1"); false when the text is none. */
bool ReadNoteName (const char* text, float& note);
} // namespace VDSP
