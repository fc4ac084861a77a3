#pragma once

#include "foundation/VArray.h"
#include "foundation/VObject.h"

#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>

/** The members every concrete converter declares. */
#define VDSP_CONVERTER_MEMBERS(ClassName)                                                                      \
    V_DECLARE_CLASS (ClassName)                                                                                \
    explicit ClassName (VFoundation::VClass* cls = nullptr);                                                   \
    const char* GetTypeName() const override;                                                                  \
    const char* GetTypeDescription() const override;                                                          \
    float ConvertFromText (const char* text, float mode, ConvertType type) const override;                     \
    void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;


/** Type name, description and the default constructor of a converter. */
#define VDSP_CONVERTER_NAMES(ClassName, TypeName, Description)                         \
    const char* ClassName::GetTypeName() const { return TypeName; }                   \
    const char* ClassName::GetTypeDescription() const { return Description; }

#define VDSP_CONVERTER_DEFAULT_CTOR(ClassName)                                                         \
    ClassName::ClassName (VFoundation::VClass* cls) : VDSPPortConvert (cls != nullptr ? cls : TheClass()) {}

namespace VDSP
{
//==============================================================================
/** A fixed text of at most N - 1 characters with its length; no heap storage. */
template <int N>
struct StringFixed
{
    char m_str[N] = {};
    std::int32_t m_length = 0;

    StringFixed() = default;
    StringFixed (const char* text) { Set (text); }

    void Clear()
    {
        m_str[0] = '\0';
        m_length = 0;
    }
    void Set (const char* text)
    {
        Clear();
        Append (text);
    }
    /** Appends characters while there is room; always terminated. */
    void Append (const char* text)
    {
        if (text == nullptr)
            return;
        while (*text != '\0' && m_length < N - 1)
            m_str[m_length++] = *text++;
        m_str[m_length] = '\0';
    }
    void Append (char c)
    {
        if (m_length < N - 1)
            m_str[m_length++] = c;
        m_str[m_length] = '\0';
    }
    void Truncate (int length)
    {
        if (length >= 0 && length < m_length)
        {
            m_length = length;
            m_str[length] = '\0';
        }
    }
    const char* c_str() const { return m_str; }
    int Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
};

/** Copies text into buf: at most bufLen - 1 characters and a terminator;
    nothing for a null buffer or bufLen <= 0. */
void CopyTextOut (char* buf, int bufLen, const char* text);

//==============================================================================
/** A list of named choices with a current choice. */
class EnumList
{
public:
    EnumList() = default;
    virtual ~EnumList() = default;
    EnumList (const EnumList&) = default;
    EnumList& operator= (const EnumList&) = default;

    virtual int GetCount() const { return m_names.Count(); }
    virtual int Get() const { return m_index; }
    /** Stores the index clamped to the list (an empty list stores -1). */
    virtual void Set (int index);
    virtual void ConvertFromText (int& index, const char* text) const;
    virtual void ConvertFromText (int& index, const StringFixed<64>& text) const;
    virtual void ConvertToText (char* buf, int bufLen) const;
    virtual void ConvertToText (char* buf, int bufLen, int index) const;
    virtual void ConvertToText (StringFixed<64>& out, int index) const;
    virtual int AppendItem (int index, const char* name);
    virtual int AppendItem (int index, const char* name, float value);
    virtual void UpdateItem (int index, const char* name);

    float Value (int index) const { return index >= 0 && index < m_values.Count() ? m_values[index] : 0.0f; }

protected:
    std::int32_t m_index = 0;
    VFoundation::VArray1<StringFixed<64>> m_names;
    VFoundation::VArray1<float> m_values;
};

/** A choice list that also remembers the last choice at or above its unit start. */
class EnumListUnit : public EnumList
{
public:
    void Set (int index) override;
    virtual void SetUnitStart (int start) { m_unitStart = start; }
    virtual int GetUnit() const { return m_unit; }

private:
    std::int32_t m_unit = 0;
    std::int32_t m_unitStart = 0;
};

//==============================================================================
/** Maps a port's values to and from text, snaps them and scales mouse drags.
    Subclasses give the units; every converter carries a list of snap modes
    whose first entry is "Off". */
class VDSPPortConvert : public VFoundation::VObject
{
    V_DECLARE_CLASS (VDSPPortConvert)

    enum ConvertType
    {
        kDisplay = 0, ///< rounded text for labels
        kExact = 1,   ///< enough decimals to read the value back
        kNoUnit = 2   ///< display text without the unit word (some converters)
    };

    explicit VDSPPortConvert (VFoundation::VClass* cls = nullptr);
    ~VDSPPortConvert() override = default;

    virtual const char* GetTypeName() const = 0;
    virtual const char* GetTypeDescription() const = 0;
    virtual float ConvertFromText (const char* text, float mode, ConvertType type) const = 0;
    virtual void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const = 0;

    virtual int GetSnapModeCount() const { return m_snapModes.GetCount(); }
    virtual int GetSnapMode() const { return m_snapModes.Get(); }
    virtual void SetSnapMode (int mode) { m_snapModes.Set (mode); }
    virtual int ConvertModeFromText (const char* text) const;
    virtual void ConvertModeToText (char* buf, int bufLen) const { m_snapModes.ConvertToText (buf, bufLen); }
    virtual void ConvertModeToText (int mode, char* buf, int bufLen) const { m_snapModes.ConvertToText (buf, bufLen, mode); }
    virtual float GetSnapValue (float value) const { return value; }
    virtual float GetDisplayPosition (float range, float value01) const { return value01; }
    virtual float GetMouseScale (bool fine) const { return 1.0f / 300.0f; }
    virtual int EnumCount() const { return 0; }

protected:
    int GetUnit() const { return m_snapModes.GetUnit(); }
    EnumListUnit m_snapModes;
};

//==============================================================================
/** Owner of converters that classes create on demand; released at library stop. */
class IConvertorList
{
public:
    virtual ~IConvertorList() = default;
    virtual int Append (VFoundation::VObject* object) = 0;
    virtual void RemoveAllObjects() = 0;
};

class CConvertorList : public IConvertorList
{
public:
    ~CConvertorList() override;
    /** Takes over the caller's reference; returns the new count. */
    int Append (VFoundation::VObject* object) override;
    /** Releases every entry and clears its slot; the count stays. */
    void RemoveAllObjects() override;
    int Count() const { return m_objects.Count(); }

private:
    VFoundation::VArray1<VFoundation::VObject*> m_objects;
};

/** The process-wide converter list, created empty on first use. */
CConvertorList* GetConvertorList();
/** Releases the list's converters, deletes it and clears every shared
    converter slot made through GetSharedConverter. */
void DestroyConvertorList();

/** Slow path of GetSharedConverter: makes the object once under a lock. */
VFoundation::VObject* CreateSharedConverterOnce (std::atomic<VFoundation::VObject*>& slot,
                                                 VFoundation::VObject* (*make)());

/** A process-wide instance of T kept in `slot`: created on first use on any
    thread, owned by the converter list, and forgotten when the list goes. */
template <class T>
T* GetSharedConverter (std::atomic<VFoundation::VObject*>& slot)
{
    VFoundation::VObject* object = slot.load (std::memory_order_acquire);
    if (object == nullptr)
        object = CreateSharedConverterOnce (slot, []() -> VFoundation::VObject* { return new T(); });
    return static_cast<T*> (object);
}

//==============================================================================
/** Gives node code and port arrays direct access to the shared converters. */
class ConvertHelpers
{
public:
    static VDSPPortConvert* sc_double;
    static VDSPPortConvert* sc_double_log;
    static VDSPPortConvert* sc_int;
    static VDSPPortConvert* sc_cube;
    static VDSPPortConvert* sc_amp;
    static VDSPPortConvert* sc_amp_log;
    static VDSPPortConvert* sc_midikey;
    static VDSPPortConvert* sc_pitch;
    static VDSPPortConvert* sc_pitch_relative;
    static VDSPPortConvert* sc_pitch_relative_integer;
    static VDSPPortConvert* sc_pitch_cube;
    static VDSPPortConvert* sc_resistance;
    static VDSPPortConvert* sc_resistance_log;
    static VDSPPortConvert* sc_switch;
    static VDSPPortConvert* sc_decibel;
    static VDSPPortConvert* sc_frequency;
    static VDSPPortConvert* sc_frequency_tune;
    static VDSPPortConvert* sc_frequency_log;
    static VDSPPortConvert* sc_frequency_pitch;
    static VDSPPortConvert* sc_time;
    static VDSPPortConvert* sc_time_log;
    static VDSPPortConvert* sc_time_log_fine;
    static VDSPPortConvert* sc_time_cube;
    static VDSPPortConvert* sc_bpm;
    static VDSPPortConvert* sc_bpm_cube;
    static VDSPPortConvert* sc_percentage;
    static VDSPPortConvert* sc_mix;
    static VDSPPortConvert* sc_pan;
    static VDSPPortConvert* sc_angle;
    static VDSPPortConvert* sc_time_beat;
    static VDSPPortConvert* sc_time_beat_cube;
    static VDSPPortConvert* sc_frequency_beat;
    static VDSPPortConvert* sc_frequency_beat_cube;

    /** Creates the 33 shared converters once (a second call does nothing). */
    static void InitializeClass();
    /** Releases them and clears the pointers. */
    static void UninitializeClass();
};

//==============================================================================
// Text helpers shared by the converters.

/** Fixed-point text of x; returns the characters written. Too wide numbers
    become "+big" / "-big". */
int f2s (char* dst, int dstLen, double x, int decimals, bool plusSign);
/** The SI prefix for x's decade: "M" from 1e6 in magnitude, "k" from 1e3,
    "m" below 0.01, null otherwise; scaled is x in that unit. Chosen by
    comparing with the decade bounds, never through a logarithm, so that it
    is the same under every rounding mode. */
const char* ChooseSIPrefix (double x, double& scaled);
/** Seconds as "... s" from 1 s upward, else "... ms"; 8 decimals when exact. */
void time2s (StringFixed<64>& out, double seconds, bool exact);
/** Appends a note name and octave (" C5" for 60) to out. */
void note2s (StringFixed<64>& out, double note, bool unused = false);
/** Index just past the number (and trailing blanks) that starts at pos. */
int NextNonNumberPos (int pos, const char* text);
/** The number at pos with its SI prefix or exponent applied. */
float NextConvertFromTextSI (int pos, int& nextPos, const char* text);
/** Left-to-right arithmetic over numbers with SI prefixes, with "d" (dotted)
    and "t" (triplet); stops at the first unit word. */
float ConvertFromTextExpression (const char* text);

/** 2^x by the library's cubic approximation (x clamped to [-126, 126]). */
float FastPow2 (float x);
/** Rounds half away from zero. */
inline double RoundHalfAway (double x) { return x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5); }

namespace ConvertText
{
    /** Copies at most 63 characters (null reads as empty). */
    StringFixed<64> Copy (const char* text);
    /** Removes blanks, tabs and line breaks wherever they stand. */
    void RemoveBlanks (StringFixed<64>& text);
    /** First position of token ignoring case, or -1. */
    int Find (const char* text, const char* token);
    /** Cuts the text where the token begins; returns its position or -1. */
    int CutAt (StringFixed<64>& text, const char* token);
    bool BeginsWith (const char* text, const char* token);
} // namespace ConvertText
} // namespace VDSP
