#ifndef TIXML_USE_STL
 #define TIXML_USE_STL
#endif
#include "foundation/VXMLFile.h"

#include "foundation/VColour.h"
#include "foundation/VGeometry.h"
#include "foundation/VImage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>
#include <vector>

namespace VFoundation
{
VColour* VXMLFile::ms_tempXMLIOCol = nullptr;

V_IMPLEMENT_CLASS_RECORD (VXMLFile, VObject, "VXMLFile")
VXMLFile* VXMLFile::New() { return new VXMLFile(); }

void VXMLFile::InitializeClass()
{
    if (ms_tempXMLIOCol == nullptr)
    {
        ms_tempXMLIOCol = new VColour (0u, nullptr);
    }
}

void VXMLFile::UninitializeClass()
{
    if (ms_tempXMLIOCol != nullptr)
        ms_tempXMLIOCol->Release();
    ms_tempXMLIOCol = nullptr;
}

VXMLFile::VXMLFile (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_io (new VXMLFileIOTinyXml()) {}

VXMLFile::VXMLFile (IXMLFileIO::eMode mode, const char* path, const char* rootName, const char* rootAttributes,
                    VClass* cls)
    : VXMLFile (cls)
{
    if (mode == IXMLFileIO::kModeRead)
        OpenFileForRead (path, rootName);
    else
        OpenFileForWrite (path, rootName, rootAttributes);
}

VXMLFile::~VXMLFile()
{
    if (m_io->IsValid())
        CloseFile();
    delete m_io;
}

VObject* VXMLFile::Copy() const
{
    auto* copy = new VXMLFile();
    copy->m_error = m_error;
    return copy;
}

const char* VXMLFile::GetErrorStr()
{
    switch (m_error)
    {
        case 0: return "None";
        case 1: return "XML lib disabled";
        case 2: return "XML lib init failed";
        case 3: return "Bad mode";
        case 4: return "Parsing failure";
        default: return "Unknown";
    }
}

bool VXMLFile::IsLoading() const { return m_io->GetMode() == IXMLFileIO::kModeRead; }
bool VXMLFile::IsSaving() const { return m_io->GetMode() == IXMLFileIO::kModeWrite; }

//==============================================================================
bool VXMLFile::Clear() { return m_io->Clear(); }

bool VXMLFile::OpenFileForRead (const char* path, const char* rootName)
{
    if (! m_io->OpenFileForRead (path))
        return false;
    return m_io->OpenFirstChildElement (rootName, nullptr);
}

bool VXMLFile::LoadFile (const char* path, const unsigned char*, size_t, const char* rootName)
{
    return OpenFileForRead (path, rootName);
}

bool VXMLFile::ParseData (const char* data, size_t length, const char* rootName)
{
    if (! m_io->ParseData (data, length))
        return false;
    return m_io->OpenFirstChildElement (rootName, nullptr);
}

bool VXMLFile::ReadFileFromString (VString& source, const char* rootName)
{
    if (! m_io->ReadFileFromString (source))
        return false;
    return m_io->OpenFirstChildElement (rootName, nullptr);
}

bool VXMLFile::OpenFileForWrite (const char* path, const char* rootName, const char* rootAttributes)
{
    if (! m_io->OpenFileForWrite (path))
        return false;
    return m_io->OpenFirstChildElement (rootName, rootAttributes);
}

bool VXMLFile::WriteFileToString (VString& target, const char* rootName)
{
    if (! m_io->WriteFileToString (target))
        return false;
    return m_io->OpenFirstChildElement (rootName, nullptr);
}

bool VXMLFile::CloseFile()
{
    m_io->CloseChild();
    return m_io->CloseFile();
}

//==============================================================================
bool VXMLFile::OpenChildren() { return m_io->OpenChildren(); }
bool VXMLFile::CloseChildren() { return m_io->CloseChildren(); }
bool VXMLFile::OpenFirstChild() { return m_io->OpenFirstChild(); }
bool VXMLFile::OpenNextSibling() { return m_io->OpenNextSibling(); }
bool VXMLFile::OpenFirstChildElement (const char* name, const char* attributes)
{
    return m_io->OpenFirstChildElement (name, attributes);
}
bool VXMLFile::OpenNextSiblingElement (const char* name) { return m_io->OpenNextSiblingElement (name); }
const char* VXMLFile::GetNodeName() const { return m_io->IsValid() ? m_io->GetNodeName() : ""; }
bool VXMLFile::OpenFirstChildText() { return m_io->OpenFirstChildText(); }
bool VXMLFile::OpenNextSiblingText() { return m_io->OpenNextSiblingText(); }
bool VXMLFile::CloseChild() { return m_io->CloseChild(); }
bool VXMLFile::ReadText (const char*& text) { return m_io->ReadText (text); }
bool VXMLFile::WriteText (const char* text) { return m_io->WriteText (text); }
int VXMLFile::GetLevel() const { return m_io->GetLevel(); }
int VXMLFile::GetMode() const { return m_io->GetMode(); }
bool VXMLFile::IsValid() const { return m_io->IsValid(); }
int VXMLFile::GetNodeType() { return m_io->GetNodeType(); }

bool VXMLFile::OpenChildElement (const char* name, bool& first)
{
    if (first)
    {
        first = ! OpenFirstChildElement (name, nullptr);
        return ! first;
    }
    return OpenNextSiblingElement (name);
}

namespace
{
bool nameMatches (const char* attribute, const char* wanted)
{
    return SString::stricmp (attribute != nullptr ? attribute : "", wanted) == 0;
}
} // namespace

bool VXMLFile::OpenFirstChildElement (const char* elementName, const char* nameAttribute, const char* attributes)
{
    if (IsSaving())
    {
        if (! OpenFirstChildElement (elementName, attributes))
            return false;
        if (nameAttribute != nullptr)
            WriteAttribute ("name", nameAttribute);
        return true;
    }
    if (nameAttribute == nullptr || ! OpenFirstChildElement (elementName, nullptr))
        return false;
    do
    {
        const char* n = m_io->ReadAttribute ("name");
        if (n != nullptr && nameMatches (n, nameAttribute))
            return true;
    } while (m_io->OpenNextSiblingElement (elementName));
    CloseChild();
    return false;
}

bool VXMLFile::OpenNextSiblingElement (const char* elementName, const char* nameAttribute)
{
    if (IsSaving())
    {
        if (! OpenFirstChildElement (elementName, nullptr))
            return false;
        if (nameAttribute != nullptr)
            WriteAttribute ("name", nameAttribute);
        return true;
    }
    if (nameAttribute == nullptr)
        return false;
    while (m_io->OpenNextSiblingElement (elementName))
    {
        const char* n = m_io->ReadAttribute ("name");
        if (n != nullptr && nameMatches (n, nameAttribute))
            return true;
    }
    return false;
}

//==============================================================================
const char* VXMLFile::attributeText (const char* name) const
{
    if (! m_io->IsValid() || name == nullptr)
        return nullptr;
    return m_io->ReadAttribute (name);
}

bool VXMLFile::ReadAttribute (const char* name, const char*& value)
{
    const char* text = attributeText (name);
    if (text == nullptr)
        return false;
    value = text;
    return true;
}

bool VXMLFile::WriteAttribute (const char* name, const char* value)
{
    if (! m_io->IsValid() || name == nullptr || value == nullptr)
        return false;
    return m_io->WriteAttribute (name, value);
}

namespace
{
template <class... Args>
std::string fmt64 (const char* format, Args... args)
{
    char buffer[64];
    SString::snprintf (buffer, sizeof (buffer), format, args...);
    return buffer;
}

/** Reads a signed 64-bit decimal: leading tabs and spaces, one sign, digits.
    False (and 0) when the digits leave the 64-bit range. */
bool readInt64 (const char* text, long long& out)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        const unsigned digit = static_cast<unsigned> (*text - '0');
        if (magnitude > (limit - digit) / 10)
        {
            out = 0;
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    out = negative ? static_cast<long long> (0 - magnitude) : static_cast<long long> (magnitude);
    return true;
}
} // namespace

bool VXMLFile::WriteAttribute (const char* name, const VString& v) { return WriteAttribute (name, v.CString()); }
bool VXMLFile::WriteAttribute (const char* name, int v) { return WriteAttribute (name, fmt64 ("%d", v).c_str()); }
bool VXMLFile::WriteAttribute (const char* name, unsigned int v)
{
    return WriteAttribute (name, fmt64 ("%i", static_cast<int> (v)).c_str());
}
bool VXMLFile::WriteAttribute (const char* name, unsigned long long v)
{
    return WriteAttribute (name, fmt64 ("%llu", v).c_str());
}
bool VXMLFile::WriteAttribute (const char* name, unsigned short v) { return WriteAttribute (name, fmt64 ("%i", v).c_str()); }
bool VXMLFile::WriteAttribute (const char* name, short v) { return WriteAttribute (name, fmt64 ("%i", v).c_str()); }
bool VXMLFile::WriteAttribute (const char* name, char v)
{
    return WriteAttribute (name, fmt64 ("%i", static_cast<int> (static_cast<signed char> (v))).c_str());
}
bool VXMLFile::WriteAttribute (const char* name, unsigned char v) { return WriteAttribute (name, fmt64 ("%i", v).c_str()); }
bool VXMLFile::WriteAttribute (const char* name, float v)
{
    return WriteAttribute (name, fmt64 ("%g", static_cast<double> (v)).c_str());
}
bool VXMLFile::WriteAttribute (const char* name, double v) { return WriteAttribute (name, fmt64 ("%.16g", v).c_str()); }
bool VXMLFile::WriteAttribute (const char* name, bool v) { return WriteAttribute (name, v ? "true" : "false"); }
bool VXMLFile::WriteAttribute (const char* name, long long v) { return WriteAttribute (name, fmt64 ("%lli", v).c_str()); }

#define KAVI_READ_TEXT_OR_FAIL                    \
    const char* text = attributeText (name);      \
    if (text == nullptr || *text == '\0')         \
        return false;

bool VXMLFile::ReadAttribute (const char* name, VString& v)
{
    KAVI_READ_TEXT_OR_FAIL
    v = text;
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, unsigned int& v)
{
    KAVI_READ_TEXT_OR_FAIL
    v = static_cast<unsigned int> (std::atoi (text));
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, int& v)
{
    KAVI_READ_TEXT_OR_FAIL
    v = std::atoi (text);
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, unsigned long long& v)
{
    KAVI_READ_TEXT_OR_FAIL
    v = std::strtoull (text, nullptr, 10);
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, unsigned short& v)
{
    KAVI_READ_TEXT_OR_FAIL
    const int n = std::atoi (text);
    v = static_cast<unsigned short> (n < 0 ? 0 : (n > 65535 ? 65535 : n));
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, short& v)
{
    KAVI_READ_TEXT_OR_FAIL
    const int n = std::atoi (text);
    v = static_cast<short> (n < -32768 ? -32768 : (n > 32767 ? 32767 : n));
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, char& v)
{
    KAVI_READ_TEXT_OR_FAIL
    const int n = std::atoi (text);
    if (n < -128 || n > 127)
        return false;
    v = static_cast<char> (n);
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, unsigned char& v)
{
    KAVI_READ_TEXT_OR_FAIL
    const int n = std::atoi (text);
    if (n < 0 || n > 255)
        return false;
    v = static_cast<unsigned char> (n);
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, float& v)
{
    KAVI_READ_TEXT_OR_FAIL
    v = static_cast<float> (std::atof (text));
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, double& v)
{
    KAVI_READ_TEXT_OR_FAIL
    v = std::atof (text);
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, bool& v)
{
    KAVI_READ_TEXT_OR_FAIL
    v = SString::stricmp (text, "yes") == 0 || SString::stricmp (text, "true") == 0;
    return true;
}
bool VXMLFile::ReadAttribute (const char* name, long long& v)
{
    KAVI_READ_TEXT_OR_FAIL
    long long n = 0;
    const bool ok = readInt64 (text, n);
    v = n;
    return ok;
}
#undef KAVI_READ_TEXT_OR_FAIL

#define KAVI_READ_WITH_DEFAULT(Type)                                         \
    bool VXMLFile::ReadAttribute (const char* name, Type& v, Type d)         \
    {                                                                        \
        const bool ok = ReadAttribute (name, v);                             \
        if (! ok)                                                            \
            v = d;                                                           \
        return ok;                                                           \
    }
KAVI_READ_WITH_DEFAULT (unsigned int)
KAVI_READ_WITH_DEFAULT (int)
KAVI_READ_WITH_DEFAULT (unsigned short)
KAVI_READ_WITH_DEFAULT (short)
KAVI_READ_WITH_DEFAULT (char)
KAVI_READ_WITH_DEFAULT (unsigned char)
KAVI_READ_WITH_DEFAULT (float)
KAVI_READ_WITH_DEFAULT (double)
KAVI_READ_WITH_DEFAULT (bool)
KAVI_READ_WITH_DEFAULT (long long)
#undef KAVI_READ_WITH_DEFAULT

bool VXMLFile::ReadAttribute (const char* name, VString& v, const VString& d)
{
    const bool ok = ReadAttribute (name, v);
    if (! ok)
        v = d;
    return ok;
}

#define KAVI_SERIALIZE(Type)                                                   \
    bool VXMLFile::SerializeAttribute (const char* name, Type& v)              \
    {                                                                          \
        return IsSaving() ? WriteAttribute (name, v) : ReadAttribute (name, v); \
    }                                                                          \
    bool VXMLFile::SerializeAttribute (const char* name, Type& v, Type d)      \
    {                                                                          \
        return IsSaving() ? WriteAttribute (name, v) : ReadAttribute (name, v, d); \
    }
KAVI_SERIALIZE (unsigned int)
KAVI_SERIALIZE (int)
KAVI_SERIALIZE (unsigned short)
KAVI_SERIALIZE (short)
KAVI_SERIALIZE (char)
KAVI_SERIALIZE (unsigned char)
KAVI_SERIALIZE (float)
KAVI_SERIALIZE (double)
KAVI_SERIALIZE (bool)
KAVI_SERIALIZE (long long)
#undef KAVI_SERIALIZE

bool VXMLFile::SerializeAttribute (const char* name, VString& v, const VString& d)
{
    if (IsSaving())
        return v == d ? true : WriteAttribute (name, v);
    if (! ReadAttribute (name, v))
        v = d;
    return true;
}

bool VXMLFile::SerializeAttribute (const char* name, VString& v)
{
    return IsSaving() ? WriteAttribute (name, v) : ReadAttribute (name, v);
}

//==============================================================================
bool VXMLFile::WriteEnumAttribute (const char* name, int value, int count, const char** names)
{
    if (names == nullptr || value < 0 || value >= count || names[value] == nullptr)
        return false;
    char text[64];
    SString::snprintf (text, sizeof (text), "%s", names[value]);
    return WriteAttribute (name, text);
}

bool VXMLFile::ReadEnumAttribute (const char* name, int& value, int count, const char** names)
{
    const char* text = attributeText (name);
    if (text == nullptr || names == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        if (names[i] != nullptr && SString::stricmp (text, names[i]) == 0)
        {
            value = i;
            return true;
        }
    return false;
}

bool VXMLFile::SerializeEnumAttribute (const char* name, int& value, int count, const char** names)
{
    return IsSaving() ? WriteEnumAttribute (name, value, count, names) : ReadEnumAttribute (name, value, count, names);
}

bool VXMLFile::SerializeEnumAttribute (const char* name, int& value, int count, const char** names, int defaultValue)
{
    if (IsSaving())
        return value == defaultValue ? true : WriteEnumAttribute (name, value, count, names);
    if (! ReadEnumAttribute (name, value, count, names))
        value = defaultValue;
    return true;
}

bool VXMLFile::WriteBoolFlagAttribute (const char* name, const unsigned int& flags, unsigned int mask,
                                       bool defaultValue)
{
    const bool on = (flags & mask) != 0;
    if (on == defaultValue)
        return true;
    return WriteAttribute (name, on);
}

bool VXMLFile::ReadBoolFlagAttribute (const char* name, unsigned int& flags, unsigned int mask, bool defaultValue)
{
    bool value = defaultValue;
    const bool present = ReadAttribute (name, value);
    if (! present)
        value = defaultValue;
    if (value)
        flags |= mask;
    else
        flags &= ~mask;
    return present;
}

bool VXMLFile::SerializeBoolFlagAttribute (const char* name, unsigned int& flags, unsigned int mask,
                                           bool defaultValue)
{
    return IsSaving() ? WriteBoolFlagAttribute (name, flags, mask, defaultValue)
                      : ReadBoolFlagAttribute (name, flags, mask, defaultValue);
}

bool VXMLFile::SerializeBoolAttribute (const char* name, bool& value, bool defaultValue)
{
    if (IsSaving())
    {
        const unsigned int word = value ? 1u : 0u;
        return WriteBoolFlagAttribute (name, word, 1u, defaultValue);
    }
    unsigned int word = 0;
    const bool present = ReadBoolFlagAttribute (name, word, 1u, defaultValue);
    value = (word & 1u) != 0;
    return present;
}

bool VXMLFile::SerializeColourAttribute (const char* name, SColour& colour, const SColour& defaultColour)
{
    if (IsSaving())
    {
        if (colour.m_red == defaultColour.m_red && colour.m_green == defaultColour.m_green
            && colour.m_blue == defaultColour.m_blue && colour.m_alpha == defaultColour.m_alpha)
            return false;
        VString* text = colour.GetColourAsString (1);
        WriteAttribute (name, *text);
        text->Release();
        return false;
    }
    if (const char* text = attributeText (name))
    {
        colour.SetColourFromString (text);
        return true;
    }
    if (ms_tempXMLIOCol == nullptr)
        TheClass();
    if (ms_tempXMLIOCol != nullptr && ReadObject (name, ms_tempXMLIOCol))
    {
        colour.m_red = ms_tempXMLIOCol->m_red;
        colour.m_green = ms_tempXMLIOCol->m_green;
        colour.m_blue = ms_tempXMLIOCol->m_blue;
        colour.m_alpha = ms_tempXMLIOCol->m_alpha;
    }
    else
    {
        colour.m_red = defaultColour.m_red;
        colour.m_green = defaultColour.m_green;
        colour.m_blue = defaultColour.m_blue;
        colour.m_alpha = defaultColour.m_alpha;
    }
    return true;
}

bool VXMLFile::ReadImageAttribute (const char* name, VImage*& image)
{
    const char* text = attributeText (name);
    if (text == nullptr)
        return false;
    if (VImage* loaded = VImage::ImageFromFile (text, false))
    {
        if (image != nullptr)
            image->Release();
        image = loaded;
    }
    return true;
}

bool VXMLFile::WriteImageAttribute (const char* name, VImage* image)
{
    if (image != nullptr)
        WriteAttribute (name, image->GetName());
    return false;
}

bool VXMLFile::SerializeImageAttribute (const char* name, VImage*& image)
{
    return IsSaving() ? WriteImageAttribute (name, image) : ReadImageAttribute (name, image);
}

bool VXMLFile::ReadRectAttribute (const char* name, SRect& rect)
{
    const char* text = attributeText (name);
    return text != nullptr && rect.RectFromString (text);
}

bool VXMLFile::WriteRectAttribute (const char* name, SRect& rect)
{
    char text[64];
    return rect.RectToString (text, sizeof (text)) && WriteAttribute (name, text);
}

bool VXMLFile::SerializeRectAttribute (const char* name, SRect& rect)
{
    return IsSaving() ? WriteRectAttribute (name, rect) : ReadRectAttribute (name, rect);
}

bool VXMLFile::ReadPointAttribute (const char* name, SPoint& point)
{
    const char* text = attributeText (name);
    return text != nullptr && point.PointFromString (text);
}

bool VXMLFile::WritePointAttribute (const char* name, SPoint& point)
{
    char text[64];
    return point.PointToString (text, sizeof (text)) && WriteAttribute (name, text);
}

bool VXMLFile::SerializePointAttribute (const char* name, SPoint& point)
{
    return IsSaving() ? WritePointAttribute (name, point) : ReadPointAttribute (name, point);
}

//==============================================================================
template <class Fn>
bool VXMLFile::forEachElementChild (Fn&& fn)
{
    TiXmlNode* parent = m_io->Current();
    if (parent == nullptr)
        return false;
    for (TiXmlNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->Type() == TiXmlNode::TINYXML_ELEMENT && fn (child->ToElement()))
            return true;
    return false;
}

namespace
{
bool nameGiven (const char* name) { return name != nullptr && *name != '\0'; }

bool elementNameMatches (TiXmlElement* element, const char* name)
{
    if (! nameGiven (name))
        return true;
    const char* n = element->Attribute ("name");
    return n != nullptr && SString::stricmp (n, name) == 0;
}

const char* classNameOf (TiXmlElement* element)
{
    const char* cls = element->Attribute ("class");
    return cls != nullptr ? cls : element->Value();
}
} // namespace

bool VXMLFile::WriteObject (const char* name, const VObject* object)
{
    if (object == nullptr || ! IsSaving())
        return false;
    if (! OpenFirstChildElement (object->ClassName(), nullptr))
        return false;
    if (nameGiven (name))
        WriteAttribute ("name", name);
    if (object->Class() != nullptr && object->Class()->Version() >= 2)
        WriteAttribute ("version", object->Class()->Version());
    const_cast<VObject*> (object)->SerializeAsXML (*this);
    CloseChild();
    return true;
}

bool VXMLFile::WriteObject (const char* name, const VObject& object) { return WriteObject (name, &object); }

bool VXMLFile::ReadObject (const char* name, VObject* object)
{
    if (object == nullptr || ! m_io->IsValid())
        return false;
    TiXmlNode* parent = m_io->Current();
    const int level = m_io->GetLevel();
    VClass* objectClass = object->Class();
    const bool found = forEachElementChild ([&] (TiXmlElement* element) {
        VClass* elementClass = VClass::ClassForClassName (element->Value());
        bool fits = elementClass != nullptr && objectClass != nullptr && objectClass->IsSubClassOfClass (elementClass);
        if (! fits)
        {
            VClass* sub = VClass::GetClassSubstitution (element->Value());
            fits = sub != nullptr && objectClass != nullptr && objectClass->IsSubClassOfClass (sub);
        }
        if (! fits || ! elementNameMatches (element, name))
            return false;
        m_io->MoveDown (element);
        object->SerializeAsXML (*this);
        return true;
    });
    m_io->SetCursor (parent, level);
    return found;
}

bool VXMLFile::ReadObject (const char* name, VObject& object) { return ReadObject (name, &object); }

bool VXMLFile::SerializeObject (const char* name, VObject* object)
{
    if (! m_io->IsValid())
        return false;
    return IsSaving() ? WriteObject (name, object) : ReadObject (name, object);
}

bool VXMLFile::SerializeObject (const char* name, VObject& object) { return SerializeObject (name, &object); }

bool VXMLFile::CanReadObject (const char* name, VClass* cls)
{
    if (cls == nullptr || ! m_io->IsValid())
        return false;
    return forEachElementChild ([&] (TiXmlElement* element) {
        const char* className = classNameOf (element);
        bool fits = SString::stricmp (className, cls->Name()) == 0;
        if (! fits)
        {
            VClass* sub = VClass::GetClassSubstitution (className);
            fits = sub != nullptr && SString::stricmp (sub->Name(), cls->Name()) == 0;
        }
        return fits && elementNameMatches (element, name);
    });
}

VObject* VXMLFile::ReadAndCreateObject (const char* name, VClass* baseClass)
{
    if (! IsLoading())
        return nullptr;
    TiXmlNode* parent = m_io->Current();
    const int level = m_io->GetLevel();
    VObject* result = nullptr;
    forEachElementChild ([&] (TiXmlElement* element) {
        VClass* cls = VClass::ClassForClassName (classNameOf (element));
        if (cls == nullptr || (baseClass != nullptr && ! cls->IsSubClassOfClass (baseClass))
            || ! elementNameMatches (element, name))
            return false;
        result = cls->NewInstance();
        if (result != nullptr)
        {
            m_io->MoveDown (element);
            result->SerializeAsXML (*this);
        }
        return true;
    });
    m_io->SetCursor (parent, level);
    return result;
}

bool VXMLFile::WriteObjects (const char* baseName, VObject** objects, int count)
{
    if (objects == nullptr)
        return false;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (objects[i] == nullptr)
            continue;
        char name[300];
        SString::snprintf (name, sizeof (name), "%s%d", baseName != nullptr ? baseName : "", i);
        any = WriteObject (name, objects[i]) || any;
    }
    return any;
}

bool VXMLFile::ReadObjects (const char* baseName, VObject** objects, int count)
{
    if (objects == nullptr || ! m_io->IsValid())
        return false;
    TiXmlNode* parent = m_io->Current();
    const int level = m_io->GetLevel();
    std::vector<TiXmlElement*> elements;
    for (TiXmlNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->Type() == TiXmlNode::TINYXML_ELEMENT)
            elements.push_back (child->ToElement());
    if (elements.empty())
        return false;
    const size_t n = elements.size();
    size_t position = 0;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        VObject* object = objects[i];
        if (object == nullptr)
            continue;
        char wanted[300];
        SString::snprintf (wanted, sizeof (wanted), "%s%d", baseName != nullptr ? baseName : "", i);
        bool found = false;
        for (size_t step = 0; step < n && ! found; ++step)
        {
            const size_t k = (position + step) % n;
            TiXmlElement* element = elements[k];
            const char* elementName = element->Attribute ("name");
            if (SString::stricmp (element->Value(), object->ClassName()) != 0
                || SString::stricmp (elementName != nullptr ? elementName : "", wanted) != 0)
                continue;
            m_io->SetCursor (element, level + 1);
            object->SerializeAsXML (*this);
            m_io->SetCursor (parent, level);
            position = k + 1 < n ? k + 1 : k;
            found = true;
            any = true;
        }
        if (! found)
            position = 0;
    }
    m_io->SetCursor (parent, level);
    return any;
}

bool VXMLFile::SerializeObjects (const char* baseName, VObject** objects, int count)
{
    if (! m_io->IsValid())
        return false;
    return IsSaving() ? WriteObjects (baseName, objects, count) : ReadObjects (baseName, objects, count);
}
} // namespace VFoundation
