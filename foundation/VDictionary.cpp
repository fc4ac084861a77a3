#include "foundation/VDictionary.h"

namespace VFoundation
{
VString* VDictionary::ms_memberName_keyArray = nullptr;
VString* VDictionary::ms_memberName_valueArray = nullptr;

V_IMPLEMENT_CLASS_WITH_HOOKS (VDictionary, VObject)

void VDictionary::InitializeClass()
{
    if (ms_memberName_keyArray == nullptr)
        ms_memberName_keyArray = VString::NewString ("keyArray");
    if (ms_memberName_valueArray == nullptr)
        ms_memberName_valueArray = VString::NewString ("valueArray");
}

void VDictionary::UninitializeClass()
{
    if (ms_memberName_keyArray != nullptr)
        ms_memberName_keyArray->Release();
    if (ms_memberName_valueArray != nullptr)
        ms_memberName_valueArray->Release();
    ms_memberName_keyArray = nullptr;
    ms_memberName_valueArray = nullptr;
}

VDictionary::VDictionary (VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()), m_keyArray (new VObjectArray()), m_valueArray (new VObjectArray())
{
}

VDictionary::~VDictionary()
{
    if (m_keyArray != nullptr)
        m_keyArray->Release();
    if (m_valueArray != nullptr)
        m_valueArray->Release();
}

VObject* VDictionary::Copy() const
{
    auto* copy = new VDictionary();
    copy->DeepCopyContents (*this);
    return copy;
}

void VDictionary::DeepCopyContents (const VDictionary& other)
{
    m_keyArray->DeepCopyContents (*other.m_keyArray);
    m_valueArray->DeepCopyContents (*other.m_valueArray);
}

void VDictionary::SetObjectForKey (VObject* value, const VObject* key)
{
    if (key == nullptr)
        return;
    const int index = m_keyArray->IndexOfEquivalentObject (key);
    if (index >= 0)
    {
        m_valueArray->ReplaceObjectAtIndex (value, index);
        return;
    }
    VObject* keyCopy = key->Copy();
    if (keyCopy == nullptr)
        return;  // a key that cannot be copied cannot be stored
    m_keyArray->AddObject (keyCopy);
    keyCopy->Release();
    if (! m_valueArray->AddObject (value))
        m_keyArray->RemoveObjectAtIndex (m_keyArray->Count() - 1);  // keep both arrays the same length
}

//==============================================================================
V_IMPLEMENT_CLASS (VDictionaryPair, VObject)

VDictionaryPair::VDictionaryPair (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
} // namespace VFoundation
