#ifndef TIXML_USE_STL
 #define TIXML_USE_STL
#endif
#include "foundation/VXMLFileIO.h"

#include "foundation/VData.h"
#include "foundation/VFile.h"
#include "foundation/VStringMap.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <tinyxml.h>
#include <vector>

namespace VFoundation
{
void VXMLFileIOTinyXml::ConfigureParser()
{
    // Texts keep their spaces (blank runs between elements are still dropped).
    // The switch is process-wide in the parser: it is set once.
    static std::once_flag once;
    std::call_once (once, [] { TiXmlBase::SetCondenseWhiteSpace (false); });
}

VXMLFileIOTinyXml::VXMLFileIOTinyXml() : m_document (new TiXmlDocument()) { ConfigureParser(); }

VXMLFileIOTinyXml::~VXMLFileIOTinyXml() { delete m_document; }

bool VXMLFileIOTinyXml::Clear()
{
    m_path.clear();
    m_mode = kModeNone;
    m_document->Clear();
    m_document->ClearError();
    m_current = nullptr;
    m_level = 0;
    m_childrenPending = false;
    m_stringTarget = nullptr;
    return true;
}

bool VXMLFileIOTinyXml::NestingIsBounded (const char* data, size_t length)
{
    int depth = 0;
    for (size_t i = 0; i + 1 < length && data[i] != '\0'; ++i)
    {
        if (data[i] != '<')
        {
            if (data[i] == '/' && data[i + 1] == '>')
                --depth;
            continue;
        }
        const char next = data[i + 1];
        if (next == '/')
            --depth;
        else if (next != '!' && next != '?')
        {
            if (++depth > kMaxNestingDepth)
                return false;
        }
    }
    return true;
}

bool VXMLFileIOTinyXml::afterOpenRead()
{
    m_mode = kModeRead;
    m_current = m_document;
    m_level = 0;
    m_childrenPending = false;
    return true;
}

std::string VXMLFileIOTinyXml::PaddedText (const char* text, size_t length)
{
    std::string padded (text, ::strnlen (text, length));
    padded.append (kParsePadding, '\0');
    return padded;
}

bool VXMLFileIOTinyXml::parseBuffer (const char* text, size_t length)
{
    if (! NestingIsBounded (text, length))
        return false;
    const std::string padded = PaddedText (text, length);
    m_document->Parse (padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return ! m_document->Error();
}

bool VXMLFileIOTinyXml::OpenFileForRead (const char* path)
{
    Clear();
    if (path == nullptr)
        return false;
    m_path = path;
    VObjectRef<VData> data;
    try
    {
        data = VFileManager::ContentsAtPath (path);
    }
    catch (...)
    {
        data.reset();
    }
    if (! data)
    {
        m_path.clear();
        return false;
    }
    std::string text (reinterpret_cast<const char*> (data->Bytes()), data->Length());
    if (! parseBuffer (text.c_str(), text.size()))
    {
        Clear();
        return false;
    }
    return afterOpenRead();
}

bool VXMLFileIOTinyXml::LoadFile (const char* path) { return OpenFileForRead (path); }

bool VXMLFileIOTinyXml::ParseData (const char* data, size_t length)
{
    Clear();
    if (data == nullptr || length == 0)
        return false;
    std::string copy;
    const char* text = data;
    if (data[length - 1] != '\0')
    {
        copy.assign (data, length);
        text = copy.c_str();
    }
    if (! parseBuffer (text, std::strlen (text)))
    {
        Clear();
        return false;
    }
    return afterOpenRead();
}

bool VXMLFileIOTinyXml::ReadFileFromString (VString& source)
{
    Clear();
    m_path = "inmemory";
    if (! parseBuffer (source.CString(), source.Length()))
    {
        Clear();
        return false;
    }
    return afterOpenRead();
}

bool VXMLFileIOTinyXml::OpenFileForWrite (const char* path)
{
    Clear();
    m_path = path != nullptr ? path : "";
    m_mode = kModeWrite;
    m_current = m_document;
    return true;
}

bool VXMLFileIOTinyXml::WriteFileToString (VString& target)
{
    Clear();
    m_stringTarget = &target;
    m_mode = kModeWrite;
    m_current = m_document;
    return true;
}

bool VXMLFileIOTinyXml::SaveFile (const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    // Print into memory first; the file is replaced only when the whole text
    // was written.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
    for (const TiXmlNode* node = m_document->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        std::FILE* mem = nullptr;
        char* buffer = nullptr;
        size_t size = 0;
        mem = ::open_memstream (&buffer, &size);
        if (mem == nullptr)
            return false;
        node->Print (mem, 0);
        std::fclose (mem);
        text.append (buffer, size);
        std::free (buffer);
        text += "\n";
    }
    return VFileManager::WriteWholeFileAtomically (path, text.data(), text.size());
}

bool VXMLFileIOTinyXml::CloseFile()
{
    if (m_current == nullptr)
        return false;
    bool result = true;
    if (m_mode == kModeWrite)
    {
        if (m_stringTarget != nullptr)
        {
            std::string text;
            text << *m_document;
            *m_stringTarget = text.c_str();
        }
        else
            result = SaveFile (m_path.c_str());
    }
    Clear();
    return result;
}

//==============================================================================
void VXMLFileIOTinyXml::MoveDown (TiXmlNode* child)
{
    m_current = child;
    ++m_level;
}

void VXMLFileIOTinyXml::MoveUp()
{
    if (m_current != nullptr && m_current->Parent() != nullptr)
    {
        m_current = m_current->Parent();
        --m_level;
    }
}

bool VXMLFileIOTinyXml::OpenChildren()
{
    m_childrenPending = true;
    return true;
}

bool VXMLFileIOTinyXml::CloseChildren()
{
    if (m_childrenPending)
    {
        m_childrenPending = false;
        return true;
    }
    return CloseChild();
}

bool VXMLFileIOTinyXml::OpenFirstChild()
{
    if (m_current == nullptr || m_current->FirstChild() == nullptr)
        return false;
    MoveDown (m_current->FirstChild());
    return true;
}

bool VXMLFileIOTinyXml::OpenNextSibling()
{
    if (m_current == nullptr)
        return false;
    if (m_childrenPending)
    {
        const bool ok = OpenFirstChild();
        if (ok)
            m_childrenPending = false;
        return ok;
    }
    if (m_current->NextSibling() == nullptr)
        return false;
    m_current = m_current->NextSibling();
    return true;
}

const char* VXMLFileIOTinyXml::GetNodeName() const { return m_current != nullptr ? m_current->Value() : ""; }

int VXMLFileIOTinyXml::GetNodeType() { return m_current != nullptr ? m_current->Type() : 3; }

bool VXMLFileIOTinyXml::OpenFirstChildElement (const char* name, const char* attributes)
{
    if (m_current == nullptr)
        return false;
    if (m_mode == kModeRead)
    {
        for (TiXmlNode* child = m_current->FirstChild(); child != nullptr; child = child->NextSibling())
            if (child->Type() == TiXmlNode::TINYXML_ELEMENT
                && (name == nullptr || SString::stricmp (child->Value(), name) == 0))
            {
                MoveDown (child);
                return true;
            }
        return false;
    }
    if (m_mode != kModeWrite)
        return false;
    auto* element = new TiXmlElement (name != nullptr ? name : "");
    if (attributes != nullptr)
    {
        VStringTokenizer pairs (attributes, ';');
        SString pair;
        while (pairs.GetNextToken (pair))
        {
            VStringTokenizer kv (pair, '=');
            if (kv.GetNumberOfTokens() != 2)
                continue;
            kv.ResetIterator();
            SString key, value;
            kv.GetNextToken (key);
            kv.GetNextToken (value);
            element->SetAttribute (key.CString(), value.CString());
        }
    }
    MoveDown (m_current->LinkEndChild (element));
    return true;
}

bool VXMLFileIOTinyXml::OpenNextSiblingElement (const char* name)
{
    if (m_current == nullptr)
        return false;
    if (m_childrenPending)
    {
        const bool ok = OpenFirstChildElement (name, nullptr);
        if (ok)
            m_childrenPending = false;
        return ok;
    }
    if (m_mode == kModeRead)
    {
        for (TiXmlNode* sib = m_current->NextSibling(); sib != nullptr; sib = sib->NextSibling())
            if (sib->Type() == TiXmlNode::TINYXML_ELEMENT
                && (name == nullptr || SString::stricmp (sib->Value(), name) == 0))
            {
                m_current = sib;
                return true;
            }
        return false;
    }
    if (m_mode != kModeWrite)
        return false;
    CloseChild();
    MoveDown (m_current->LinkEndChild (new TiXmlElement (name != nullptr ? name : "")));
    return true;
}

bool VXMLFileIOTinyXml::OpenFirstChildText()
{
    if (m_current == nullptr)
        return false;
    if (m_mode == kModeRead)
    {
        for (TiXmlNode* child = m_current->FirstChild(); child != nullptr; child = child->NextSibling())
            if (child->Type() == TiXmlNode::TINYXML_TEXT)
            {
                MoveDown (child);
                return true;
            }
        return false;
    }
    if (m_mode != kModeWrite)
        return false;
    MoveDown (m_current->LinkEndChild (new TiXmlText ("")));
    return true;
}

bool VXMLFileIOTinyXml::OpenNextSiblingText()
{
    if (m_current == nullptr)
        return false;
    if (m_childrenPending)
    {
        const bool ok = OpenFirstChildText();
        if (ok)
            m_childrenPending = false;
        return ok;
    }
    if (m_mode == kModeRead)
    {
        for (TiXmlNode* sib = m_current->NextSibling(); sib != nullptr; sib = sib->NextSibling())
            if (sib->Type() == TiXmlNode::TINYXML_TEXT)
            {
                m_current = sib;
                return true;
            }
        return false;
    }
    if (m_mode != kModeWrite)
        return false;
    CloseChild();
    MoveDown (m_current->LinkEndChild (new TiXmlText ("")));
    return true;
}

bool VXMLFileIOTinyXml::CloseChild()
{
    if (m_current == nullptr || m_current->Parent() == nullptr)
        return false;
    MoveUp();
    return true;
}

TiXmlElement* VXMLFileIOTinyXml::CurrentElement() const
{
    return m_current != nullptr ? m_current->ToElement() : nullptr;
}

bool VXMLFileIOTinyXml::WriteAttribute (const char* name, const char* value)
{
    auto* element = CurrentElement();
    if (element == nullptr || name == nullptr || value == nullptr)
        return false;
    element->SetAttribute (name, value);
    return true;
}

const char* VXMLFileIOTinyXml::ReadAttribute (const char* name) const
{
    auto* element = CurrentElement();
    if (element == nullptr || name == nullptr)
        return nullptr;
    return element->Attribute (name);
}

bool VXMLFileIOTinyXml::ReadText (const char*& text)
{
    if (m_current == nullptr || m_current->Type() != TiXmlNode::TINYXML_TEXT)
        return false;
    text = m_current->Value();
    return text != nullptr;
}

bool VXMLFileIOTinyXml::WriteText (const char* text)
{
    if (m_current == nullptr || m_current->Type() != TiXmlNode::TINYXML_TEXT)
        return false;
    m_current->SetValue (text != nullptr ? text : "");
    return true;
}
} // namespace VFoundation
