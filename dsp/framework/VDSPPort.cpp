#include "dsp/framework/VDSPPort.h"

#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <string>

using namespace VFoundation;

namespace VDSP
{
//==============================================================================
SPortControlIn::SPortControlIn (const char* name) : SPortTmpl (name)
{
    clear();
    m_convert = ConvertHelpers::sc_double;
    m_flag = 0;
}

SPortControlIn::SPortControlIn (const char* name, float value, float min, float max, VDSPPortConvert* convert,
                                const SPortControlIn* mode, bool flag)
    : SPortTmpl (name)
{
    clear();
    Set (name, value, min, max, convert, mode, flag);
}

SPortControlIn::SPortControlIn (const char* name, int choice, VDSPPortConvert* convert, const SPortControlIn* mode,
                                bool flag)
    : SPortTmpl (name)
{
    clear();
    const float top = convert != nullptr ? static_cast<float> (convert->EnumCount() - 1) : 1.0f;
    Set (name, static_cast<float> (choice), 0.0f, top, convert, mode, flag);
}

SPortControlIn::SPortControlIn (const char* name, const char* value, const char* min, const char* max,
                                VDSPPortConvert* convert, const SPortControlIn* mode, bool flag)
    : SPortTmpl (name)
{
    clear();
    m_convert = convert;
    m_mode = mode;
    const float v = ConvertFromText (value);
    const float lo = ConvertFromText (min);
    const float hi = ConvertFromText (max);
    Set (name, v, lo, hi, convert, mode, flag);
}

SPortControlIn::SPortControlIn (const SPortControlIn& other)
    : VConvertValueToValue01(), SPortTmpl (other), m_convert (other.m_convert), m_mode (other.m_mode),
      m_connection (other.m_connection), m_value (other.m_value), m_value01 (other.m_value01), m_min (other.m_min),
      m_max (other.m_max)
{
}

SPortControlIn& SPortControlIn::operator= (const SPortControlIn& other)
{
    if (this != &other)
    {
        SPortTmpl::operator= (other);
        m_convert = other.m_convert;
        m_value = other.m_value;
        m_value01 = other.m_value01;
        m_min = other.m_min;
        m_max = other.m_max;
    }
    return *this;
}

void SPortControlIn::clear()
{
    m_convert = nullptr;
    m_mode = nullptr;
    m_connection = nullptr;
    m_value = 0.0f;
    m_value01 = 0.0f;
    m_min = 0.0f;
    m_max = 1.0f;
}

void SPortControlIn::Set (const char* name, float value, float min, float max, VDSPPortConvert* convert,
                          const SPortControlIn* mode, bool flag)
{
    m_flag = flag ? 1 : 0;
    m_convert = convert;
    m_mode = mode;
    if (IsEnum())
    {
        m_min = 0.0f;
        m_max = static_cast<float> (EnumCount() - 1);
    }
    else
    {
        m_min = min;
        m_max = max;
    }
    SetValue (value);
    SetName (name);
}

void SPortControlIn::SetValMinMaxStr (const char* value, const char* min, const char* max)
{
    const float v = ConvertFromText (value);
    const float lo = ConvertFromText (min);
    const float hi = ConvertFromText (max);
    SetMin (lo);
    SetMax (hi);
    SetValue (v);
}

float SPortControlIn::GetModeValue() const
{
    if (m_mode == nullptr)
        return 0.0f;
    return m_mode->GetVoiceValue (0);
}

float SPortControlIn::GetValue01FromValue (const float& value) const
{
    const float lo = std::min (m_min, m_max);
    const float hi = std::max (m_min, m_max);
    const float clamped = std::min (hi, std::max (lo, value));
    float result = std::fabs (m_max - m_min) < 1e-6f ? m_min : (clamped - m_min) / (m_max - m_min);
    if (! (result >= 0.0f))
        result = 0.0f;
    return std::min (1.0f, result);
}

void SPortControlIn::SetValue (float value)
{
    m_value = value;
    m_value01 = GetValue01FromValue (value);
}

void SPortControlIn::SetValue01 (float value01)
{
    if (! (value01 >= 0.0f))
        value01 = 0.0f;
    value01 = std::min (1.0f, value01);
    m_value01 = value01;
    m_value = m_min + (m_max - m_min) * value01;
}

void SPortControlIn::SetMin (float m)
{
    if (std::fabs (m - m_max) < 1e-8f)
        m_max = m_min + 1e-8f;
    m_min = m;
    SetValue (GetValue());
}

void SPortControlIn::SetMax (float m)
{
    if (std::fabs (m_min - m) < 1e-8f)
        m_min = m_max - 1e-8f;
    m_max = m;
    SetValue (GetValue());
}

void SPortControlIn::SetValueExtendMinMax (float v)
{
    m_value = v;
    const bool rising = m_max >= m_min;
    const bool beyondMax = rising ? v > m_max : v < m_max;
    const bool beyondMin = rising ? v < m_min : v > m_min;
    if (beyondMax)
    {
        if (std::fabs (m_min - v) < 1e-8f)
            m_min = m_max - 1e-8f;
        m_max = v;
        SetValue (v);
    }
    else if (beyondMin)
    {
        if (std::fabs (v - m_max) < 1e-8f)
            m_max = m_min + 1e-8f;
        m_min = v;
        SetValue (v);
    }
    m_value01 = std::fabs (m_max - m_min) < 1e-6f ? m_min : (v - m_min) / (m_max - m_min);
}

int SPortControlIn::ConvertValue01ToEnum (float value01) const
{
    const double d = RoundHalfAway ((m_max - m_min) * value01) + m_min;
    return static_cast<int> (std::floor (d));
}

float SPortControlIn::ConvertEnumToValue01 (int index) const
{
    return (static_cast<float> (index) - m_min) / (m_max - m_min);
}

float SPortControlIn::GetSnapValue01 (float value01) const
{
    if (m_convert == nullptr)
        return value01;
    const float snapped = m_convert->GetSnapValue (m_min + (m_max - m_min) * value01);
    const float result = (snapped - m_min) / (m_max - m_min);
    return std::min (1.0f, std::max (0.0f, result));
}

float SPortControlIn::GetDisplayPosition01 (float value01) const
{
    if (m_convert == nullptr)
        return value01;
    return std::min (1.0f, std::max (0.0f, m_convert->GetDisplayPosition (m_max - m_min, value01)));
}

float SPortControlIn::GetMouseScale (bool fine) const
{
    return m_convert != nullptr ? m_convert->GetMouseScale (fine) : 1.0f / 300.0f;
}

float SPortControlIn::ConvertFromTextExact (const char* text, ConvertType type) const
{
    if (m_convert == nullptr)
        return ConvertFromTextExpression (text);
    return m_convert->ConvertFromText (text, GetModeValue(), type);
}

float SPortControlIn::ConvertFromText01 (const char* text) const
{
    return (ConvertFromText (text) - m_min) / (m_max - m_min);
}

float SPortControlIn::ConvertFromText01Exact (const char* text, ConvertType type) const
{
    if (m_max - m_min == 0.0f)
        return 0.0f;
    return GetValue01FromValue (ConvertFromTextExact (text, type));
}

void SPortControlIn::ConvertToTextExact (float value, char* buf, int bufLen, ConvertType type) const
{
    if (m_convert == nullptr)
    {
        CopyTextOut (buf, bufLen, "");
        return;
    }
    m_convert->ConvertToText (value, buf, bufLen, GetModeValue(), type);
}

void SPortControlIn::ConvertToText01 (float value01, char* buf, int bufLen) const
{
    ConvertToText (m_min + (m_max - m_min) * value01, buf, bufLen);
}

void SPortControlIn::ConvertToText01Exact (float value01, char* buf, int bufLen, ConvertType type) const
{
    ConvertToTextExact (m_min + (m_max - m_min) * value01, buf, bufLen, type);
}

//==============================================================================
V_IMPLEMENT_CLASS (VDSPPortID, VObject)

VDSPPortID::VDSPPortID (int type, int index) : VObject (TheClass())
{
    m_id.m_type = type;
    m_id.m_index = index;
}

VDSPPortID::VDSPPortID (const SPortID& id) : VObject (TheClass()), m_id (id) {}

VDSPPortID::VDSPPortID (const VDSPPortID& other) : VObject (TheClass()), m_id (other.m_id) {}

void VDSPPortID::SerializeAsXML (VXMLFile& file)
{
    if (file.IsSaving())
    {
        file.WriteAttribute ("type", static_cast<int> (m_id.m_type));
        file.WriteAttribute ("index", static_cast<int> (m_id.m_index));
        return;
    }
    int type = m_id.m_type;
    int index = m_id.m_index;
    file.ReadAttribute ("type", type);
    if (! file.ReadAttribute ("index", index))
        file.ReadAttribute ("id", index);
    m_id.m_type = type;
    m_id.m_index = index;
}

//==============================================================================
namespace
{
    void readName (VXMLFile& file, VObjectRef<VString>& name)
    {
        const char* text = nullptr;
        if (file.ReadAttribute ("name", text) && text != nullptr)
        {
            if (name)
                *name = text; // the string may be shared with a node's port
            else
                name.adopt (VString::NewString (text));
        }
    }

    void serializeName (VXMLFile& file, VObjectRef<VString>& name)
    {
        if (file.IsSaving())
            file.WriteAttribute ("name", name ? name->CString() : "");
        else
            readName (file, name);
    }
} // namespace

V_IMPLEMENT_CLASS (VDSPPortControlIn, VObject)

VDSPPortControlIn::VDSPPortControlIn (const char* name) : VObject (TheClass()), m_port (name) {}

VDSPPortControlIn::VDSPPortControlIn (const SPortControlIn* port) : VObject (TheClass()), m_port (*port) {}

VDSPPortControlIn::VDSPPortControlIn (const VDSPPortControlIn& other)
    : VObject (TheClass()), m_port (other.m_port)
{
    SetMinStr (other.GetMinStr());
    SetMaxStr (other.GetMaxStr());
    SetValStr (other.GetValStr());
}

const char* VDSPPortControlIn::pending (const VObjectRef<VString>& text)
{
    return text && ! text->IsEmpty() ? text->CString() : nullptr;
}

void VDSPPortControlIn::setPending (VObjectRef<VString>& slot, const char* text)
{
    if (text == nullptr || *text == '\0')
    {
        slot.reset();
        return;
    }
    if (! slot)
        slot.adopt (VString::NewString (text));
    else
        *slot = text;
}

void VDSPPortControlIn::SerializeAsXML (VXMLFile& file)
{
    serializeName (file, m_port.m_name);
    if (file.IsSaving())
    {
        const auto* convert = m_port.GetConvert();
        file.WriteAttribute ("convert", convert != nullptr ? convert->ClassName() : "");
        char text[64];
        m_port.ConvertToText (m_port.GetMin(), text, 64);
        file.WriteAttribute ("umin", text);
        m_port.ConvertToText (m_port.GetMax(), text, 64);
        file.WriteAttribute ("umax", text);
        m_port.ConvertToText (m_port.GetValue(), text, 64);
        file.WriteAttribute ("uval", text);
        return;
    }

    if (m_port.IsEnum())
    {
        m_port.SetMin (0.0f);
        m_port.SetMax (static_cast<float> (m_port.EnumCount() - 1));
        m_port.SetValue (m_port.GetValue());
    }
    else
    {
        const char* text = nullptr;
        float number = 0.0f;
        if (file.ReadAttribute ("umin", text) && text != nullptr)
            SetMinStr (text);
        else if (file.ReadAttribute ("min", number))
            m_port.SetMin (number);
        text = nullptr;
        if (file.ReadAttribute ("umax", text) && text != nullptr)
            SetMaxStr (text);
        else if (file.ReadAttribute ("max", number))
            m_port.SetMax (number);
    }

    const char* valueText = nullptr;
    if (file.ReadAttribute ("uval", valueText) && valueText != nullptr)
        SetValStr (valueText);
    else
    {
        float number = 0.0f;
        if (file.ReadAttribute ("enum_val", number))
            return; // an old choice index: read and ignored
        if (file.ReadAttribute ("val", number))
            m_port.SetValue (number);
    }
}

V_IMPLEMENT_CLASS (VDSPPortControlOut, VObject)
void VDSPPortControlOut::SerializeAsXML (VXMLFile& file) { serializeName (file, m_port.m_name); }

V_IMPLEMENT_CLASS (VDSPPortAudioIn, VObject)
void VDSPPortAudioIn::SerializeAsXML (VXMLFile& file) { serializeName (file, m_port.m_name); }

V_IMPLEMENT_CLASS (VDSPPortAudioOut, VObject)
void VDSPPortAudioOut::SerializeAsXML (VXMLFile& file) { serializeName (file, m_port.m_name); }

//==============================================================================
V_IMPLEMENT_CLASS (VDSPPortArray, VObject)

VDSPPortArray::VDSPPortArray() : VObject (TheClass()) {}

VDSPPortArray::VDSPPortArray (const VDSPPortArray& other) : VObject (TheClass()), ConvertHelpers()
{
    *this = other;
}

VDSPPortArray& VDSPPortArray::operator= (const VDSPPortArray& other)
{
    if (this != &other)
    {
        m_poly = other.m_poly;
        m_controlIn.DeepCopyContents (other.m_controlIn);
        m_audioIn.DeepCopyContents (other.m_audioIn);
        m_controlOut.DeepCopyContents (other.m_controlOut);
        m_audioOut.DeepCopyContents (other.m_audioOut);
    }
    return *this;
}

void VDSPPortArray::ClearPorts()
{
    m_controlIn.RemoveAllObjects();
    m_audioIn.RemoveAllObjects();
    m_controlOut.RemoveAllObjects();
    m_audioOut.RemoveAllObjects();
}

namespace
{
    template <class Description>
    bool addDescription (VObjectArray& array, int index, Description* port, int type, bool releaseCaller)
    {
        if (port == nullptr)
            return false;
        port->m_port.m_id = SPortID { type, index };
        array.AddObject (port);
        if (releaseCaller)
            port->Release();
        return true;
    }

    template <class Description>
    void dropForeign (VObjectArray& array)
    {
        for (int i = array.Count() - 1; i >= 0; --i)
        {
            VObject* object = array.ObjectAtIndex (i);
            if (object == nullptr || ! object->IsKindOfClass (Description::TheClass()))
            {
                VLog::Trace ("VDSPPortArray: ignoring a %s in a list of %s\n", object != nullptr ? object->ClassName() : "null",
                             Description::TheClass()->Name());
                array.RemoveObjectAtIndex (i);
            }
        }
    }

    template <class Array>
    SPortID findByName (const Array& array, int type, const char* name)
    {
        for (int i = 0; i < array.Count(); ++i)
            if (std::strcmp (array[i]->m_port.GetName(), name != nullptr ? name : "") == 0)
                return SPortID { type, i };
        return SPortID {};
    }
} // namespace

bool VDSPPortArray::AddPort (int index, VDSPPortControlIn* port, bool releaseCaller)
{
    return addDescription (m_controlIn, index, port, kPortControlIn, releaseCaller);
}

bool VDSPPortArray::AddPort (int index, VDSPPortControlOut* port, bool releaseCaller)
{
    return addDescription (m_controlOut, index, port, kPortControlOut, releaseCaller);
}

bool VDSPPortArray::AddPort (int index, VDSPPortAudioIn* port, bool releaseCaller)
{
    return addDescription (m_audioIn, index, port, kPortAudioIn, releaseCaller);
}

bool VDSPPortArray::AddPort (int index, VDSPPortAudioOut* port, bool releaseCaller)
{
    return addDescription (m_audioOut, index, port, kPortAudioOut, releaseCaller);
}

SPortID VDSPPortArray::GetOutPortIDFromName (const char* name) const
{
    const SPortID id = findByName (m_controlOut, kPortControlOut, name);
    return id.IsValid() ? id : findByName (m_audioOut, kPortAudioOut, name);
}

SPortID VDSPPortArray::GetInPortIDFromName (const char* name) const
{
    const SPortID id = findByName (m_controlIn, kPortControlIn, name);
    return id.IsValid() ? id : findByName (m_audioIn, kPortAudioIn, name);
}

SPortID VDSPPortArray::GetPortIDFromName (const char* name) const
{
    const SPortID id = GetOutPortIDFromName (name);
    return id.IsValid() ? id : GetInPortIDFromName (name);
}

VString VDSPPortArray::GetNameFromPortID (const SPortID& id) const
{
    const int i = id.m_index;
    switch (id.m_type)
    {
        case kPortControlIn:
            if (i >= 0 && i < m_controlIn.Count())
                return VString (m_controlIn[i]->m_port.GetName());
            break;
        case kPortAudioIn:
            if (i >= 0 && i < m_audioIn.Count())
                return VString (m_audioIn[i]->m_port.GetName());
            break;
        case kPortControlOut:
            if (i >= 0 && i < m_controlOut.Count())
                return VString (m_controlOut[i]->m_port.GetName());
            break;
        case kPortAudioOut:
            if (i >= 0 && i < m_audioOut.Count())
                return VString (m_audioOut[i]->m_port.GetName());
            break;
        default: break;
    }
    return VString ("");
}

void VDSPPortArray::UpdateValuesFromStrings()
{
    for (int i = 0; i < m_controlIn.Count(); ++i)
    {
        auto* d = m_controlIn[i];
        if (d == nullptr)
            continue;
        if (const char* text = d->GetValStr())
        {
            d->m_port.SetValueExtendMinMax (d->m_port.ConvertFromText (text));
            d->SetValStr (nullptr);
        }
        if (const char* text = d->GetMinStr())
        {
            d->m_port.SetMin (d->m_port.ConvertFromText (text));
            d->SetMinStr (nullptr);
        }
        if (const char* text = d->GetMaxStr())
        {
            d->m_port.SetMax (d->m_port.ConvertFromText (text));
            d->SetMaxStr (nullptr);
        }
    }
}

void VDSPPortArray::SerializeAsXML (VXMLFile& file)
{
    if (file.IsSaving())
    {
        file.WriteAttribute ("poly", m_poly);
        file.WriteObject ("control_in", &m_controlIn);
        file.WriteObject ("audio_in", &m_audioIn);
        file.WriteObject ("control_out", &m_controlOut);
        file.WriteObject ("audio_out", &m_audioOut);
        return;
    }
    ClearPorts();
    InitializePorts();
    file.ReadAttribute ("poly", m_poly);
    file.ReadObject ("control_in", &m_controlIn);
    file.ReadObject ("audio_in", &m_audioIn);
    file.ReadObject ("control_out", &m_controlOut);
    file.ReadObject ("audio_out", &m_audioOut);

    // A damaged file may put other objects into a list: drop them.
    dropForeign<VDSPPortControlIn> (m_controlIn);
    dropForeign<VDSPPortAudioIn> (m_audioIn);
    dropForeign<VDSPPortControlOut> (m_controlOut);
    dropForeign<VDSPPortAudioOut> (m_audioOut);

    // Entries read from a file carry their place in their list.
    for (int i = 0; i < m_controlIn.Count(); ++i)
        m_controlIn[i]->m_port.m_id = SPortID { kPortControlIn, i };
    for (int i = 0; i < m_audioIn.Count(); ++i)
        m_audioIn[i]->m_port.m_id = SPortID { kPortAudioIn, i };
    for (int i = 0; i < m_controlOut.Count(); ++i)
        m_controlOut[i]->m_port.m_id = SPortID { kPortControlOut, i };
    for (int i = 0; i < m_audioOut.Count(); ++i)
        m_audioOut[i]->m_port.m_id = SPortID { kPortAudioOut, i };
}
//==============================================================================
void SetUpGeneralPorts (SPortAudioIn (&audioIn)[4], SPortAudioOut (&audioOut)[4], SPortControlIn (&controlIn)[4],
                        SPortControlOut (&controlOut)[4])
{
    for (int k = 0; k < 4; ++k)
    {
        const std::string n = std::to_string (k);
        audioIn[k].SetName (("Ai_" + n).c_str());
        audioOut[k].SetName (("Ao_" + n).c_str());
        controlIn[k].Set (("Ci_" + n).c_str(), 0.0f, -1.0f, 1.0f, ConvertHelpers::sc_double, nullptr, false);
        controlOut[k].SetName (("Co_" + n).c_str());
    }
}
} // namespace VDSP
