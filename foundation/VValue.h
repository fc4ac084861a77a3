#pragma once

#include "foundation/VString.h"

namespace VFoundation
{
/** Variant of a boolean, byte, integer, float, double, owned string,
    retained object or unowned raw pointer. */
class SValue
{
public:
    enum Type
    {
        kUnknown = 0,
        kBool = 1,
        kChar = 2,
        kInt = 3,
        kFloat = 4,
        kDouble = 5,
        kString = 6,
        kObject = 7,
        kPVoid = 8
    };

    struct TypeName
    {
        int type;
        const char* name;
    };
    static const TypeName ms_typeNameMap[9];

    SValue() = default;
    SValue (const SValue& other) { *this = other; }
    ~SValue() { Clear(); }

    SValue& operator= (const SValue& other);

    int Type() const { return m_type; }

    void SetValueToBool (bool v);
    void SetValueToChar (signed char v);
    void SetValueToInt (int v);
    void SetValueToFloat (float v);
    void SetValueToDouble (double v);
    void SetValueToString (const VString& text);
    void SetValueToString (const char* text);
    void SetValueToObject (VObject* object);
    void SetValueToVoidPointer (void* p);
    /** Changes the type to `type` with an empty value of it. */
    void SetEmptyValueOfType (int type);

    bool ValueAsBool() const { return m_type == kBool ? m_value.b : ValueAsInt() != 0; }
    signed char ValueAsChar() const { return m_type == kChar ? m_value.c : static_cast<signed char> (ValueAsInt()); }
    int ValueAsInt() const;
    float ValueAsFloat() const;
    double ValueAsDouble() const;
    void ValueAsString (VString& out) const;
    VString* ValueAsString() const;
    void SetValueFromString (const VString& text);
    VString* ValueAsMutableString() const { return m_type == kString ? m_value.s : nullptr; }
    VObject* ValueAsObject() const { return m_type == kObject ? m_value.o : nullptr; }
    void* ValueAsVoidPointer() const { return m_type == kPVoid ? m_value.p : nullptr; }

    static int TypeForTypeName (const char* name);
    static const char* TypeNameForType (int type);

private:
    void Clear();

    std::int32_t m_type = kUnknown;
    union
    {
        bool b;
        signed char c;
        std::int32_t i;
        float f;
        double d;
        VString* s;
        VObject* o;
        void* p;
    } m_value { };
};

/** Object form of SValue. */
class VValue : public VObject
{
    V_DECLARE_CLASS (VValue)

    VValue (VClass* cls = nullptr);
    explicit VValue (int value, VClass* cls = nullptr);
    VValue (const VValue& other);

    VObject* Copy() const override;
    void Serialize (VAIFile& file) override;
    void SerializeAsXML (VXMLFile& file) override;
    bool IsEqual (const VObject& other) const override;

    virtual VValue& operator= (const VValue& other);
    virtual VValue& operator= (const SValue& other);

    SValue& Value() { return m_value; }
    const SValue& Value() const { return m_value; }

private:
    SValue m_value;
};
} // namespace VFoundation
