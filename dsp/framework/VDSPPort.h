#pragma once

#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

#include <atomic>
#include <cstdint>

namespace VFoundation
{
class VXMLFile;
}

namespace VDSP
{
/** Port types within one node. */
enum ePortType
{
    kPortControlIn = 0,
    kPortAudioIn = 1,
    kPortControlOut = 3,
    kPortAudioOut = 4
};

/** Address of a port within a node: its type and its index among ports of that type. */
struct SPortID
{
    std::int32_t m_type = -1;
    std::int32_t m_index = -1;

    bool operator== (const SPortID& o) const { return m_type == o.m_type && m_index == o.m_index; }
    bool operator!= (const SPortID& o) const { return ! (*this == o); }
    bool IsValid() const { return m_type >= 0 && m_index >= 0; }
};

/** A float that one thread may write while another reads it. */
class SharedFloat
{
public:
    SharedFloat (float v = 0.0f) : m_value (v) {}
    SharedFloat (const SharedFloat& o) : m_value (o.load()) {}
    SharedFloat& operator= (const SharedFloat& o)
    {
        store (o.load());
        return *this;
    }
    SharedFloat& operator= (float v)
    {
        store (v);
        return *this;
    }
    operator float() const { return load(); }
    float load() const { return m_value.load (std::memory_order_relaxed); }
    void store (float v) { m_value.store (v, std::memory_order_relaxed); }

private:
    std::atomic<float> m_value;
};

/** The header every port carries: its name (a counted string that copies of
    the port share), its address and two byte flags. */
template <int N>
class SPortTmpl
{
public:
    explicit SPortTmpl (const char* name = "") { m_name.adopt (VFoundation::VString::NewString (name != nullptr ? name : "")); }

    const char* GetName() const { return m_name ? m_name->CString() : ""; }
    /** Gives the port a new name string when the text differs. */
    void SetName (const char* name)
    {
        if (name == nullptr)
            name = "";
        if (! m_name || *m_name != name)
            m_name.adopt (VFoundation::VString::NewString (name));
    }
    const SPortID& GetID() const { return m_id; }
    void SetID (const SPortID& id) { m_id = id; }

    VFoundation::VObjectRef<VFoundation::VString> m_name;
    SPortID m_id { N, -1 };
    std::uint8_t m_connected = 0; ///< first flag: set by the node's SetAllPortsConnected
    std::uint8_t m_flag = 1;      ///< second flag: kept and copied; no operation here reads it
};

/** What a control input offers to parameter code: values, positions, choices and texts. */
class VConvertValueToValue01
{
public:
    virtual ~VConvertValueToValue01() = default;
    virtual void SetValue (float value) = 0;
    virtual float GetValue() const = 0;
    virtual void SetValue01 (float value01) = 0;
    virtual float GetValue01() const = 0;
    virtual bool IsEnum() const = 0;
    virtual int EnumCount() const = 0;
    virtual float ConvertFromText (const char* text) const = 0;
    virtual void ConvertToText (float value, char* buf, int bufLen) const = 0;
    virtual int ConvertValue01ToEnum (float value01) const = 0;
    virtual float ConvertEnumToValue01 (int index) const = 0;
    virtual float GetSnapValue01 (float value01) const = 0;
    virtual float GetDisplayPosition01 (float value01) const = 0;
    virtual float GetMouseScale (bool fine) const = 0;
};

/** A control input: a value in converter units between a minimum and a
    maximum, its normalised position, its converter and an optional mode port
    whose value selects the converter's text form. When connected, the value
    for voice v is the connection's value for v plus the port's own value. */
class SPortControlIn : public VConvertValueToValue01, public SPortTmpl<kPortControlIn>
{
public:
    using ConvertType = VDSPPortConvert::ConvertType;

    explicit SPortControlIn (const char* name = "");
    SPortControlIn (const char* name, float value, float min, float max, VDSPPortConvert* convert,
                    const SPortControlIn* mode = nullptr, bool flag = false);
    SPortControlIn (const char* name, int choice, VDSPPortConvert* convert, const SPortControlIn* mode = nullptr,
                    bool flag = false);
    SPortControlIn (const char* name, const char* value, const char* min, const char* max, VDSPPortConvert* convert,
                    const SPortControlIn* mode = nullptr, bool flag = false);
    SPortControlIn (const SPortControlIn& other);
    /** Copies name, values, range, converter and flags; the mode port and the
        connection stay those of this port (they belong to its own node). */
    SPortControlIn& operator= (const SPortControlIn& other);

    void Set (const char* name, float value, float min, float max, VDSPPortConvert* convert,
              const SPortControlIn* mode, bool flag);
    void SetValMinMaxStr (const char* value, const char* min, const char* max);

    void SetMin (float m);
    void SetMax (float m);
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    VDSPPortConvert* GetConvert() const { return m_convert; }
    void SetConvert (VDSPPortConvert* convert) { m_convert = convert; }
    void SetModePtr (const SPortControlIn* mode) { m_mode = mode; }
    const SPortControlIn* GetModePtr() const { return m_mode; }
    void SetConnection (const float* values) { m_connection = values; }
    const float* GetConnection() const { return m_connection; }
    /** The value the converter's text form depends on (0 without a mode port). */
    float GetModeValue() const;

    void SetValue (float value) override;
    float GetValue() const override { return m_value.load(); }
    void SetValue01 (float value01) override;
    float GetValue01() const override { return m_value01.load(); }
    /** value = v, widening the range to include it. */
    void SetValueExtendMinMax (float v);
    float GetValue01FromValue (const float& value) const;
    float GetValueFromValue01 (const float& value01) const { return m_min + (m_max - m_min) * value01; }
    /** The value of voice v as nodes read it (connection plus own value). */
    float GetVoiceValue (int voice) const
    {
        const float own = m_value.load(); // this class's GetValue(), without the virtual call
        return m_connection != nullptr ? m_connection[voice] + own : own;
    }

    bool IsEnum() const override { return EnumCount() > 0; }
    int EnumCount() const override { return m_convert != nullptr ? m_convert->EnumCount() : 0; }
    int ConvertValue01ToEnum (float value01) const override;
    float ConvertEnumToValue01 (int index) const override;
    float GetSnapValue01 (float value01) const override;
    float GetDisplayPosition01 (float value01) const override;
    float GetMouseScale (bool fine) const override;

    float ConvertFromText (const char* text) const override { return ConvertFromTextExact (text, VDSPPortConvert::kDisplay); }
    float ConvertFromTextExact (const char* text, ConvertType type) const;
    float ConvertFromText01 (const char* text) const;
    float ConvertFromText01Exact (const char* text, ConvertType type) const;
    void ConvertToText (float value, char* buf, int bufLen) const override
    {
        ConvertToTextExact (value, buf, bufLen, VDSPPortConvert::kDisplay);
    }
    void ConvertToTextExact (float value, char* buf, int bufLen, ConvertType type) const;
    void ConvertToText01 (float value01, char* buf, int bufLen) const;
    void ConvertToText01Exact (float value01, char* buf, int bufLen, ConvertType type) const;

private:
    void clear();

    VDSPPortConvert* m_convert = nullptr;
    const SPortControlIn* m_mode = nullptr;
    const float* m_connection = nullptr;
    SharedFloat m_value { 0.0f };
    SharedFloat m_value01 { 0.0f };
    float m_min = 0.0f;
    float m_max = 1.0f;
};

/** An audio input: reads another node's buffer, null when unconnected. */
class SPortAudioIn : public SPortTmpl<kPortAudioIn>
{
public:
    explicit SPortAudioIn (const char* name = "") : SPortTmpl (name) {}
    SPortAudioIn (const SPortAudioIn&) = default;
    /** Copies the header; the connection stays this port's own. */
    SPortAudioIn& operator= (const SPortAudioIn& other)
    {
        SPortTmpl::operator= (other);
        return *this;
    }
    const float* m_input = nullptr;
};

/** A control output: its values live in the node's control-output array. */
class SPortControlOut : public SPortTmpl<kPortControlOut>
{
public:
    explicit SPortControlOut (const char* name = "") : SPortTmpl (name) {}
};

/** An audio output: points into the node's audio-output buffer. */
class SPortAudioOut : public SPortTmpl<kPortAudioOut>
{
public:
    explicit SPortAudioOut (const char* name = "") : SPortTmpl (name) {}
    SPortAudioOut (const SPortAudioOut&) = default;
    /** Copies the header; the buffer stays this port's own. */
    SPortAudioOut& operator= (const SPortAudioOut& other)
    {
        SPortTmpl::operator= (other);
        return *this;
    }
    float* m_buffer = nullptr;
};

/** The general-purpose port set of the code and graph-host nodes: four ports
    of each kind, named "Ai_k", "Ao_k", "Ci_k" (0, range -1..1) and "Co_k". */
void SetUpGeneralPorts (SPortAudioIn (&audioIn)[4], SPortAudioOut (&audioOut)[4], SPortControlIn (&controlIn)[4],
                        SPortControlOut (&controlOut)[4]);

//==============================================================================
// Serialisable port descriptions, for saving and loading nodes.

/** A port address that can be written to XML. */
class VDSPPortID : public VFoundation::VObject
{
    V_DECLARE_CLASS (VDSPPortID)
    VDSPPortID (int type = -1, int index = -1);
    explicit VDSPPortID (const SPortID& id);
    VDSPPortID (const VDSPPortID& other);
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    VFoundation::VObject* Copy() const override { return new VDSPPortID (*this); }
    SPortID m_id;
};

/** Description of a control input, with the texts of its value and range
    that wait to be read once every port of the node is known. */
class VDSPPortControlIn : public VFoundation::VObject
{
    V_DECLARE_CLASS (VDSPPortControlIn)
    explicit VDSPPortControlIn (const char* name = "");
    explicit VDSPPortControlIn (const SPortControlIn* port);
    VDSPPortControlIn (const VDSPPortControlIn& other);
    VFoundation::VObject* Copy() const override { return new VDSPPortControlIn (*this); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    const char* GetValStr() const { return pending (m_valText); }
    const char* GetMinStr() const { return pending (m_minText); }
    const char* GetMaxStr() const { return pending (m_maxText); }
    void SetValStr (const char* text) { setPending (m_valText, text); }
    void SetMinStr (const char* text) { setPending (m_minText, text); }
    void SetMaxStr (const char* text) { setPending (m_maxText, text); }

    SPortControlIn m_port;

private:
    static const char* pending (const VFoundation::VObjectRef<VFoundation::VString>& text);
    static void setPending (VFoundation::VObjectRef<VFoundation::VString>& slot, const char* text);

    VFoundation::VObjectRef<VFoundation::VString> m_minText;
    VFoundation::VObjectRef<VFoundation::VString> m_maxText;
    VFoundation::VObjectRef<VFoundation::VString> m_valText;
};

/** Description of a control output. */
class VDSPPortControlOut : public VFoundation::VObject
{
    V_DECLARE_CLASS (VDSPPortControlOut)
    explicit VDSPPortControlOut (const char* name = "") : VObject (TheClass()), m_port (name) {}
    explicit VDSPPortControlOut (const SPortControlOut* port) : VObject (TheClass()), m_port (*port) {}
    VFoundation::VObject* Copy() const override { return new VDSPPortControlOut (&m_port); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    SPortControlOut m_port;
};

/** Description of an audio input. */
class VDSPPortAudioIn : public VFoundation::VObject
{
    V_DECLARE_CLASS (VDSPPortAudioIn)
    explicit VDSPPortAudioIn (const char* name = "") : VObject (TheClass()), m_port (name) {}
    explicit VDSPPortAudioIn (const SPortAudioIn* port) : VObject (TheClass()), m_port (*port) {}
    VFoundation::VObject* Copy() const override { return new VDSPPortAudioIn (&m_port); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    SPortAudioIn m_port;
};

/** Description of an audio output. */
class VDSPPortAudioOut : public VFoundation::VObject
{
    V_DECLARE_CLASS (VDSPPortAudioOut)
    explicit VDSPPortAudioOut (const char* name = "") : VObject (TheClass()), m_port (name) {}
    explicit VDSPPortAudioOut (const SPortAudioOut* port) : VObject (TheClass()), m_port (*port) {}
    VFoundation::VObject* Copy() const override { return new VDSPPortAudioOut (&m_port); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    SPortAudioOut m_port;
};

/** The four port lists of one node and its poly choice, as saved. */
class VDSPPortArray : public VFoundation::VObject, public ConvertHelpers
{
    V_DECLARE_CLASS (VDSPPortArray)
    VDSPPortArray();
    VDSPPortArray (const VDSPPortArray& other);
    VFoundation::VObject* Copy() const override { return new VDSPPortArray (*this); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    virtual VDSPPortArray& operator= (const VDSPPortArray& other);
    virtual void InitializePorts() {}
    virtual void ClearPorts();
    virtual bool AddPort (int index, VDSPPortControlIn* port, bool releaseCaller);
    virtual bool AddPort (int index, VDSPPortControlOut* port, bool releaseCaller);
    virtual bool AddPort (int index, VDSPPortAudioIn* port, bool releaseCaller);
    virtual bool AddPort (int index, VDSPPortAudioOut* port, bool releaseCaller);
    virtual SPortID GetPortIDFromName (const char* name) const;
    virtual SPortID GetOutPortIDFromName (const char* name) const;
    virtual SPortID GetInPortIDFromName (const char* name) const;
    virtual VFoundation::VString GetNameFromPortID (const SPortID& id) const;
    /** Applies and clears the pending value, minimum and maximum texts. */
    virtual void UpdateValuesFromStrings();

    int ControlInCount() const { return m_controlIn.Count(); }
    int AudioInCount() const { return m_audioIn.Count(); }
    int ControlOutCount() const { return m_controlOut.Count(); }
    int AudioOutCount() const { return m_audioOut.Count(); }
    VDSPPortControlIn* ControlIn (int i) const { return m_controlIn[i]; }
    VDSPPortAudioIn* AudioIn (int i) const { return m_audioIn[i]; }
    VDSPPortControlOut* ControlOut (int i) const { return m_controlOut[i]; }
    VDSPPortAudioOut* AudioOut (int i) const { return m_audioOut[i]; }

    bool m_poly = true;

private:
    VFoundation::VObjectArrayTmpl<VDSPPortControlIn> m_controlIn;
    VFoundation::VObjectArrayTmpl<VDSPPortAudioIn> m_audioIn;
    VFoundation::VObjectArrayTmpl<VDSPPortControlOut> m_controlOut;
    VFoundation::VObjectArrayTmpl<VDSPPortAudioOut> m_audioOut;
};
} // namespace VDSP
