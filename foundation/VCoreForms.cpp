// The XML and chunk-file forms of the core classes, and the object entry
// points that read and write whole XML object files.
#include "foundation/VAIFile.h"
#include "foundation/VData.h"
#include "foundation/VDictionary.h"
#include "foundation/VLog.h"
#include "foundation/VObjectArray.h"
#include "foundation/VPath.h"
#include "foundation/VStringMap.h"
#include "foundation/VValue.h"
#include "foundation/VXMLFile.h"

#include <cstring>

namespace VFoundation
{
//==============================================================================
bool VObject::ReadFromXMLFile (const char* path, const char* name)
{
    if (path == nullptr)
        return false;
    VXMLFile file (IXMLFileIO::kModeRead, path, "root", nullptr);
    if (! file.IsValid())
        return false;
    const bool ok = file.SerializeObject (name, this);
    file.CloseFile();
    return ok;
}

bool VObject::WriteToXMLFile (const char* path, const char* name)
{
    if (path == nullptr)
        return false;
    VXMLFile file (IXMLFileIO::kModeWrite, path, "root", nullptr);
    if (! file.IsValid())
        return false;
    const bool ok = file.SerializeObject (name, this);
    // The save happens here; a failed save is a failed write.
    const bool saved = file.CloseFile();
    return ok && saved;
}

//==============================================================================
void VString::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        if (Length() <= 10)
            file.WriteAttribute ("string", CString());
        else if (file.OpenFirstChildText())
        {
            file.WriteText (CString());
            file.CloseChild();
        }
        return;
    }
    const char* text = nullptr;
    if (file.ReadAttribute ("string", text))
    {
        *this = text;
        return;
    }
    if (file.OpenFirstChildText())
    {
        const char* content = nullptr;
        *this = file.ReadText (content) ? content : "";
        file.CloseChild();
        return;
    }
    *this = "";
}

//==============================================================================
void VObjectArray::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        file.WriteAttribute ("count", Count());
        for (int i = 0; i < Count(); ++i)
            file.SerializeObject (nullptr, ObjectAtIndex (i));
        return;
    }
    RemoveAllObjects();
    int count = 0;
    if (! file.ReadAttribute ("count", count))
        VLog::Trace ("VObjectArray::SerializeAsXML - Attribute 'count' not found\n");
    if (! file.OpenFirstChildElement (nullptr, nullptr))
        return;
    VClass* previous = nullptr;
    do
    {
        const char* className = nullptr;
        if (! file.ReadAttribute ("class", className))
            className = file.GetNodeName();
        VClass* cls = previous != nullptr && std::strcmp (previous->Name(), className) == 0
                          ? previous
                          : VClass::ClassForClassName (className);
        if (cls == nullptr)
            cls = VClass::GetClassSubstitution (className);
        if (cls == nullptr)
        {
            VLog::Trace ("VObjectArray::SerializeAsXML - No class for className '%s'\n", className);
            previous = nullptr;
            continue;
        }
        previous = cls;
        VObject* object = cls->NewInstance();
        if (object == nullptr)
        {
            VLog::Trace ("VObjectArray::SerializeAsXML - Error allocating new object of class: %s\n", className);
            continue;
        }
        object->SerializeAsXML (file);
        AddObject (object);
        object->Release();
    } while (file.OpenNextSiblingElement (nullptr));
    file.CloseChild();
}

//==============================================================================
namespace
{
void writeStringMap (VXMLFile& file, VStringMap& map)
{
    file.WriteAttribute ("name", map.Name());
    const auto& items = map.Items();
    for (int i = 0; i < items.Count(); ++i)
    {
        auto* pair = items.TypedObjectAtIndex (i);
        auto* nested = pair != nullptr ? pair->m_value.ValueAsObject() : nullptr;
        if (nested == nullptr || ! nested->IsKindOfClass (VStringMap::TheClass()))
            continue;
        if (file.OpenFirstChildElement ("map", nullptr))
        {
            writeStringMap (file, *static_cast<VStringMap*> (nested));
            file.CloseChild();
        }
    }
    for (int i = 0; i < items.Count(); ++i)
    {
        auto* pair = items.TypedObjectAtIndex (i);
        if (pair == nullptr || pair->m_value.Type() != SValue::kString)
            continue;
        VString value;
        pair->m_value.ValueAsString (value);
        if (file.OpenFirstChildElement ("tuple", nullptr))
        {
            file.WriteAttribute ("key", pair->m_key);
            file.WriteAttribute ("value", value);
            file.CloseChild();
        }
    }
}

void readStringMap (VXMLFile& file, VStringMap& map)
{
    map.RemoveAllItems();
    VString name;
    if (file.ReadAttribute ("name", name))
        map.SetName (name);
    bool first = true;
    while (file.OpenChildElement ("map", first))
    {
        auto* nested = new VStringMap();
        readStringMap (file, *nested);
        map.Add (VString ("map"), nested);
        nested->Release();
    }
    if (! first)
        file.CloseChild();
    first = true;
    while (file.OpenChildElement ("tuple", first))
    {
        const char* key = "";
        const char* value = "";
        file.ReadAttribute ("key", key);
        file.ReadAttribute ("value", value);
        map.Add (key, value);
    }
    if (! first)
        file.CloseChild();
}
} // namespace

void VStringMap::SerializeAsXML (VXMLFile& file)
{
    if (file.IsSaving())
        writeStringMap (file, *this);
    else
        readStringMap (file, *this);
}

//==============================================================================
void VValue::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    SValue& v = m_value;
    if (file.IsSaving())
    {
        file.WriteAttribute ("type", SValue::TypeNameForType (v.Type()));
        switch (v.Type())
        {
            case SValue::kBool: file.WriteAttribute ("value", v.ValueAsBool()); break;
            case SValue::kChar: file.WriteAttribute ("value", static_cast<int> (v.ValueAsChar())); break;
            case SValue::kInt: file.WriteAttribute ("value", v.ValueAsInt()); break;
            case SValue::kFloat: file.WriteAttribute ("value", v.ValueAsFloat()); break;
            case SValue::kDouble: file.WriteAttribute ("value", v.ValueAsDouble()); break;
            case SValue::kString:
            {
                VString* s = v.ValueAsMutableString();
                file.WriteAttribute ("value", s != nullptr ? s->CString() : "");
                break;
            }
            case SValue::kObject: file.WriteObject ("value", v.ValueAsObject()); break;
            default: break;
        }
        return;
    }
    const char* typeName = "";
    file.ReadAttribute ("type", typeName);
    const int type = SValue::TypeForTypeName (typeName);
    switch (type)
    {
        case SValue::kBool:
        {
            bool b = false;
            file.ReadAttribute ("value", b);
            v.SetValueToBool (b);
            break;
        }
        case SValue::kChar:
        {
            int n = 0;
            file.ReadAttribute ("value", n);
            v.SetValueToChar (static_cast<signed char> (n));
            break;
        }
        case SValue::kInt:
        {
            int n = 0;
            file.ReadAttribute ("value", n);
            v.SetValueToInt (n);
            break;
        }
        case SValue::kFloat:
        {
            float f = 0.0f;
            file.ReadAttribute ("value", f);
            v.SetValueToFloat (f);
            break;
        }
        case SValue::kDouble:
        {
            double d = 0.0;
            file.ReadAttribute ("value", d);
            v.SetValueToDouble (d);
            break;
        }
        case SValue::kString:
        {
            VString text;
            if (VString* held = v.ValueAsMutableString())
                text = *held;
            file.ReadAttribute ("value", text);
            v.SetValueToString (text);
            break;
        }
        case SValue::kObject:
        {
            VObject* object = file.ReadAndCreateObject ("value", nullptr);
            v.SetValueToObject (object);
            if (object != nullptr)
                object->Release();
            break;
        }
        default: v.SetEmptyValueOfType (type); break;
    }
}

void VValue::Serialize (VAIFile& file)
{
    SValue& v = m_value;
    if (file.IsStoring())
    {
        file << static_cast<short> (v.Type());
        switch (v.Type())
        {
            case SValue::kBool: file << v.ValueAsBool(); break;
            case SValue::kChar: file << static_cast<char> (v.ValueAsChar()); break;
            case SValue::kInt: file << v.ValueAsInt(); break;
            case SValue::kFloat: file << v.ValueAsFloat(); break;
            case SValue::kDouble: file << v.ValueAsDouble(); break;
            default: break;
        }
        return;
    }
    short type = 0;
    file >> type;
    switch (type)
    {
        case SValue::kBool:
        {
            bool b = false;
            file >> b;
            v.SetValueToBool (b);
            break;
        }
        case SValue::kChar:
        {
            char c = 0;
            file >> c;
            v.SetValueToChar (static_cast<signed char> (c));
            break;
        }
        case SValue::kInt:
        {
            int n = 0;
            file >> n;
            v.SetValueToInt (n);
            break;
        }
        case SValue::kFloat:
        {
            float f = 0.0f;
            file >> f;
            v.SetValueToFloat (f);
            break;
        }
        case SValue::kDouble:
        {
            double d = 0.0;
            file >> d;
            v.SetValueToDouble (d);
            break;
        }
        default: v.SetEmptyValueOfType (type); break;
    }
}

//==============================================================================
void VTimeRange::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    file.SerializeAttribute ("startTime", m_startTime);
    file.SerializeAttribute ("duration", m_duration);
}

void VTimeRange::Serialize (VAIFile& file)
{
    if (file.IsStoring())
        file << m_startTime << m_duration;
    else
        file >> m_startTime >> m_duration;
}

//==============================================================================
void VDictionary::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        file.WriteAttribute ("version", 2);
        const int count = Count();
        file.WriteAttribute ("count", count);
        for (int i = 0; i < count; ++i)
        {
            VDictionaryPair pair;
            pair.m_key = m_keyArray->ObjectAtIndex (i);
            pair.m_value = m_valueArray->ObjectAtIndex (i);
            file.WriteObject (nullptr, pair);
        }
        return;
    }
    int version = 0;
    if (file.ReadAttribute ("version", version) && version == 2)
    {
        int count = 0;
        if (! file.ReadAttribute ("count", count) || count <= 0)
            return;
        if (! file.OpenFirstChildElement (nullptr, nullptr))
        {
            VLog::Trace ("VObjectArray::SerializeAsXML - Error opening first child element\n");
            return;
        }
        do
        {
            const char* className = nullptr;
            if (! file.ReadAttribute ("class", className))
                className = file.GetNodeName();
            if (std::strcmp (className, "VDictionaryPair") != 0)
            {
                VLog::Trace ("VObjectArray::SerializeAsXML - Inappropriate class element in VDictionary '%s'\n",
                             className);
                continue;
            }
            VDictionaryPair pair;
            pair.SerializeAsXML (file);
            if (pair.m_key && pair.m_value)
                SetObjectForKey (pair.m_value.get(), pair.m_key.get());
        } while (file.OpenNextSiblingElement (nullptr));
        file.CloseChild();
        return;
    }
    file.SerializeObject (ms_memberName_keyArray != nullptr ? ms_memberName_keyArray->CString() : "keyArray",
                          m_keyArray);
    file.SerializeObject (ms_memberName_valueArray != nullptr ? ms_memberName_valueArray->CString() : "valueArray",
                          m_valueArray);
    // A damaged file may hold arrays of different lengths: keep them paired.
    while (m_keyArray->Count() > m_valueArray->Count())
        m_keyArray->RemoveObjectAtIndex (m_keyArray->Count() - 1);
    while (m_valueArray->Count() > m_keyArray->Count())
        m_valueArray->RemoveObjectAtIndex (m_valueArray->Count() - 1);
}

void VDictionaryPair::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        file.WriteObject (nullptr, m_key.get());
        file.WriteObject (nullptr, m_value.get());
        return;
    }
    auto readOne = [&file] (VObjectRef<VObject>& into) {
        const char* className = nullptr;
        if (! file.ReadAttribute ("class", className))
            className = file.GetNodeName();
        VClass* cls = VClass::ClassForClassName (className);
        if (cls == nullptr)
        {
            VLog::Trace ("VDictionaryPair::SerializeAsXML - No class for className '%s'\n", className);
            return false;
        }
        VObject* object = cls->NewInstance();
        if (object == nullptr)
        {
            VLog::Trace ("VDictionaryPair::SerializeAsXML - Error allocating new object of class: %s\n", className);
            return false;
        }
        into.adopt (object);
        object->SerializeAsXML (file);
        return true;
    };
    if (! file.OpenFirstChildElement (nullptr, nullptr))
    {
        VLog::Trace ("VDictionaryPair::SerializeAsXML - Error opening first child element\n");
        return;
    }
    if (readOne (m_key))
    {
        if (! file.OpenNextSiblingElement (nullptr))
            VLog::Trace ("VDictionaryPair::SerializeAsXML - Error opening second child element\n");
        else
            readOne (m_value);
    }
    file.CloseChild();
}

//==============================================================================
void VData::Serialize (VAIFile& file)
{
    if (file.IsStoring())
    {
        file << static_cast<long long> (Length());
        if (Length() > 0)
            file.Write (Bytes(), Length());
        return;
    }
    long long length = 0;
    file >> length;
    // A length the file cannot hold is damage, not a request for memory.
    long long available = file.GetFileRemaining();
    if (file.IsChunkSafe() && file.ChunkRemaining() < available)
        available = file.ChunkRemaining();
    if (length < 0 || length > available)
    {
        VLog::Trace ("VData::Serialize - bad length %lld\n", length);
        SetLength (0, false);
        return;
    }
    SetLength (static_cast<unsigned long> (length), false);
    if (length > 0)
        file.Read (Bytes(), static_cast<size_t> (length));
}
} // namespace VFoundation
