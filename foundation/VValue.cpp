#include "foundation/VValue.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace VFoundation
{
const SValue::TypeName SValue::ms_typeNameMap[9] = { { 0, "unknown" }, { 1, "bool" },   { 2, "char" },
                                                      { 3, "int" },     { 4, "float" },  { 5, "double" },
                                                      { 6, "string" },  { 7, "object" }, { 8, "pvoid" } };

void SValue::Clear()
{
    if (m_type == kString && m_value.s != nullptr)
        m_value.s->Release();
    else if (m_type == kObject && m_value.o != nullptr)
        m_value.o->Release();
    m_type = kUnknown;
    m_value.p = nullptr;
    m_value.d = 0.0;
}

SValue& SValue::operator= (const SValue& other)
{
    if (this == &other)
        return *this;
    switch (other.m_type)
    {
        case kString:
            if (other.m_value.s != nullptr)
                SetValueToString (*other.m_value.s);
            else
                SetEmptyValueOfType (kString);
            break;
        case kObject: SetValueToObject (other.m_value.o); break;
        default:
            Clear();
            m_type = other.m_type;
            m_value = other.m_value;
            break;
    }
    return *this;
}

void SValue::SetValueToBool (bool v) { Clear(); m_type = kBool; m_value.b = v; }
void SValue::SetValueToChar (signed char v) { Clear(); m_type = kChar; m_value.c = v; }
void SValue::SetValueToInt (int v) { Clear(); m_type = kInt; m_value.i = v; }
void SValue::SetValueToFloat (float v) { Clear(); m_type = kFloat; m_value.f = v; }
void SValue::SetValueToDouble (double v) { Clear(); m_type = kDouble; m_value.d = v; }
void SValue::SetValueToVoidPointer (void* p) { Clear(); m_type = kPVoid; m_value.p = p; }

void SValue::SetValueToString (const VString& text) { SetValueToString (text.CString()); }

void SValue::SetValueToString (const char* text)
{
    if (m_type == kString && m_value.s != nullptr)
    {
        *m_value.s = text;  // reused in place
        return;
    }
    Clear();
    m_type = kString;
    m_value.s = new VString (text);
}

void SValue::SetValueToObject (VObject* object)
{
    if (m_type == kObject && m_value.o == object)
        return;
    if (object != nullptr)
        object->Retain();
    Clear();
    m_type = kObject;
    m_value.o = object;
}

void SValue::SetEmptyValueOfType (int type)
{
    Clear();
    if (type < kUnknown || type > kPVoid)
        type = kUnknown;
    m_type = type;
    if (type == kString)
        m_value.s = new VString ("");
}

int SValue::ValueAsInt() const
{
    switch (m_type)
    {
        case kBool: return m_value.b ? 1 : 0;
        case kChar: return m_value.c;
        case kInt: return m_value.i;
        case kFloat: return static_cast<int> (m_value.f);
        case kDouble: return static_cast<int> (m_value.d);
        case kString: return m_value.s != nullptr ? m_value.s->ValueAsInteger (false) : 0;
        default: return 0;
    }
}

float SValue::ValueAsFloat() const
{
    switch (m_type)
    {
        case kFloat: return m_value.f;
        case kDouble: return static_cast<float> (m_value.d);
        case kString: return m_value.s != nullptr ? std::strtof (m_value.s->CString(), nullptr) : 0.0f;
        default: return static_cast<float> (ValueAsInt());
    }
}

double SValue::ValueAsDouble() const
{
    switch (m_type)
    {
        case kFloat: return m_value.f;
        case kDouble: return m_value.d;
        case kString: return m_value.s != nullptr ? std::strtod (m_value.s->CString(), nullptr) : 0.0;
        default: return ValueAsInt();
    }
}

void SValue::ValueAsString (VString& out) const
{
    switch (m_type)
    {
        case kString: out = m_value.s != nullptr ? m_value.s->CString() : ""; break;
        case kUnknown: out = "<unknown>"; break;
        case kBool: out = m_value.b ? "true" : "false"; break;
        case kChar: out = static_cast<int> (m_value.c); break;
        case kInt: out = m_value.i; break;
        case kFloat: out = m_value.f; break;
        case kDouble: out = m_value.d; break;
        case kObject:
            if (m_value.o == nullptr)
                out = "";
            else if (m_value.o->IsKindOfClass (VString::TheClass()))
                out = static_cast<const VString*> (m_value.o)->CString();
            else
                out = m_value.o->ClassName();
            break;
        default: break;  // a raw pointer has no text
    }
}

VString* SValue::ValueAsString() const
{
    auto* out = new VString();
    ValueAsString (*out);
    return out;
}

void SValue::SetValueFromString (const VString& text)
{
    const char* t = text.CString();
    switch (m_type)
    {
        case kBool:
            m_value.b = ::strcasecmp (t, "true") == 0 || ::strcasecmp (t, "yes") == 0 || ::strcasecmp (t, "on") == 0;
            break;
        case kChar: m_value.c = static_cast<signed char> (t[0]); break;
        case kInt: m_value.i = text.ValueAsInteger (false); break;
        case kFloat: m_value.f = std::strtof (t, nullptr); break;
        case kDouble: m_value.d = std::strtod (t, nullptr); break;
        case kString: SetValueToString (t); break;
        default: break;
    }
}

int SValue::TypeForTypeName (const char* name)
{
    if (name != nullptr)
        for (const auto& row : ms_typeNameMap)
            if (std::strcmp (row.name, name) == 0)
                return row.type;
    return kUnknown;
}

const char* SValue::TypeNameForType (int type)
{
    for (const auto& row : ms_typeNameMap)
        if (row.type == type)
            return row.name;
    return ms_typeNameMap[0].name;
}

//==============================================================================
V_IMPLEMENT_CLASS (VValue, VObject)

VValue::VValue (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VValue::VValue (int value, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) { m_value.SetValueToInt (value); }
VValue::VValue (const VValue& other) : VObject (other), m_value (other.m_value) {}

VObject* VValue::Copy() const
{
    VObject* copy = Class() != nullptr ? Class()->NewInstance() : nullptr;
    if (copy == nullptr || ! copy->IsKindOfClass (VValue::TheClass()))
    {
        if (copy != nullptr)
            copy->Release();
        copy = new VValue();
    }
    *static_cast<VValue*> (copy) = *this;
    return copy;
}

VValue& VValue::operator= (const VValue& other)
{
    m_value = other.m_value;
    return *this;
}

VValue& VValue::operator= (const SValue& other)
{
    m_value = other;
    return *this;
}

bool VValue::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const SValue& a = m_value;
    const SValue& b = static_cast<const VValue&> (other).m_value;
    if (a.Type() != b.Type())
        return false;
    switch (a.Type())
    {
        case SValue::kBool: return a.ValueAsBool() == b.ValueAsBool();
        case SValue::kChar: return a.ValueAsChar() == b.ValueAsChar();
        case SValue::kInt: return a.ValueAsInt() == b.ValueAsInt();
        case SValue::kFloat: return a.ValueAsFloat() == b.ValueAsFloat();
        case SValue::kDouble: return a.ValueAsDouble() == b.ValueAsDouble();
        case SValue::kString:
        case SValue::kObject:
        {
            const VObject* x = a.Type() == SValue::kString ? a.ValueAsMutableString() : a.ValueAsObject();
            const VObject* y = b.Type() == SValue::kString ? b.ValueAsMutableString() : b.ValueAsObject();
            if (x == nullptr || y == nullptr)
                return x == y;
            return x->IsEqual (*y);
        }
        case SValue::kPVoid: return a.ValueAsVoidPointer() == b.ValueAsVoidPointer();
        default: return true;
    }
}
} // namespace VFoundation
