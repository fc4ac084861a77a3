#pragma once

#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

namespace VFoundation
{
/** Maps key objects (compared with IsEqual) to value objects, in insertion
    order. A new key is stored as a copy. */
class VDictionary : public VObject
{
    V_DECLARE_CLASS (VDictionary)

    VDictionary (VClass* cls = nullptr);
    ~VDictionary() override;

    VObject* Copy() const override;
    void SerializeAsXML (VXMLFile& file) override;
    virtual void DeepCopyContents (const VDictionary& other);

    void SetObjectForKey (VObject* value, const VObject* key);
    int Count() const { return m_keyArray != nullptr ? m_keyArray->Count() : 0; }
    VObjectArray* KeyArray() const { return m_keyArray; }
    VObjectArray* ValueArray() const { return m_valueArray; }

    static VString* ms_memberName_keyArray;
    static VString* ms_memberName_valueArray;

private:
    VObjectArray* m_keyArray = nullptr;
    VObjectArray* m_valueArray = nullptr;
};

/** One key and value; exists for the XML form of a dictionary. */
class VDictionaryPair : public VObject
{
    V_DECLARE_CLASS (VDictionaryPair)

    VDictionaryPair (VClass* cls = nullptr);
    void SerializeAsXML (VXMLFile& file) override;

    VObjectRef<VObject> m_key;
    VObjectRef<VObject> m_value;
};
} // namespace VFoundation
