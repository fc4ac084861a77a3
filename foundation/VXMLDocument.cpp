#ifndef TIXML_USE_STL
 #define TIXML_USE_STL
#endif
#include "foundation/VXMLDocument.h"

#include "foundation/VData.h"
#include "foundation/VFile.h"
#include "foundation/VXMLFileIO.h"

#include <cstring>
#include <tinyxml.h>

namespace VFoundation
{
V_IMPLEMENT_CLASS (VXMLNode, VObject)

VXMLNode::VXMLNode (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VXMLNode::VXMLNode (NodeType type, VXMLElement* parent) : VObject (TheClass()), m_type (type), m_parent (parent) {}

VXMLElement* VXMLNodeRef::Element() const
{
    auto* n = get();
    return n != nullptr && n->m_type == VXMLNode::kElement ? static_cast<VXMLElement*> (n) : nullptr;
}

VXMLText* VXMLNodeRef::Text() const
{
    auto* n = get();
    return n != nullptr && n->m_type == VXMLNode::kText ? static_cast<VXMLText*> (n) : nullptr;
}

VXMLAttribute::VXMLAttribute (const char* name, const char* value, VXMLElement* parent)
    : VXMLNode (kAttribute, parent), m_name (name != nullptr ? name : ""), m_value (value != nullptr ? value : "")
{
}

VXMLText::VXMLText (const char* text, VXMLElement* parent)
    : VXMLNode (kText, parent), m_text (text != nullptr ? text : "")
{
}

VXMLComment::VXMLComment (const char* text, VXMLElement* parent)
    : VXMLNode (kComment, parent), m_text (text != nullptr ? text : "")
{
}

VXMLDeclaration::VXMLDeclaration (const char* version, const char* encoding, const char* standalone,
                                  VXMLElement* parent)
    : VXMLNode (kDeclaration, parent),
      m_version (version != nullptr ? version : ""),
      m_encoding (encoding != nullptr ? encoding : ""),
      m_standalone (standalone != nullptr ? standalone : "")
{
}

//==============================================================================
VXMLElement::VXMLElement (const char* name, VXMLElement* parent)
    : VXMLNode (kElement, parent), m_name (name != nullptr ? name : "")
{
}

VXMLElement::~VXMLElement() { Clear(); }

void VXMLElement::Clear()
{
    for (auto& child : m_children)
        if (child)
            child->m_parent = nullptr;
    m_children.clear();
    m_attributes.clear();
    m_name = "";
}

namespace
{
template <class T>
T* appendNode (VXMLNodeList& list, T* node)
{
    VXMLNodeRef ref;
    ref.adopt (node);
    list.push_back (ref);
    return node;
}
} // namespace

VXMLAttribute* VXMLElement::NewChildAttribute (const char* name, const char* value)
{
    return appendNode (m_attributes, new VXMLAttribute (name, value, this));
}
VXMLElement* VXMLElement::NewChildElement (const char* name) { return appendNode (m_children, new VXMLElement (name, this)); }
VXMLText* VXMLElement::NewChildText (const char* text) { return appendNode (m_children, new VXMLText (text, this)); }
VXMLComment* VXMLElement::NewChildComment (const char* text)
{
    return appendNode (m_children, new VXMLComment (text, this));
}
VXMLDeclaration* VXMLElement::NewChildDeclaration (const char* version, const char* encoding, const char* standalone)
{
    return appendNode (m_children, new VXMLDeclaration (version, encoding, standalone, this));
}

VXMLAttribute* VXMLElement::FindAttribute (const char* name) const
{
    for (auto& a : m_attributes)
    {
        auto* attr = static_cast<VXMLAttribute*> (a.get());
        if (attr != nullptr && attr->m_name == (name != nullptr ? name : ""))
            return attr;
    }
    return nullptr;
}

void VXMLElement::SetAttribute (const char* name, const char* value)
{
    if (auto* attr = FindAttribute (name))
        attr->m_value = value != nullptr ? value : "";
    else
        NewChildAttribute (name, value);
}

bool VXMLElement::GetNthTextNode (int n, VXMLNodeRef& out) const
{
    int index = 0;
    for (auto& child : m_children)
        if (child.Text() != nullptr && index++ == n)
        {
            out = child;
            return true;
        }
    return false;
}

VXMLElement& VXMLElement::operator= (const VXMLElement& other)
{
    if (this == &other)
        return *this;
    Clear();
    m_name = other.m_name;
    for (auto& a : other.m_attributes)
    {
        auto* attr = static_cast<VXMLAttribute*> (a.get());
        NewChildAttribute (attr->m_name, attr->m_value);
    }
    for (auto& c : other.m_children)
    {
        switch (c->m_type)
        {
            case kElement: *NewChildElement ("") = *static_cast<VXMLElement*> (c.get()); break;
            case kText: NewChildText (static_cast<VXMLText*> (c.get())->m_text); break;
            case kComment: NewChildComment (static_cast<VXMLComment*> (c.get())->m_text); break;
            case kDeclaration:
            {
                auto* d = static_cast<VXMLDeclaration*> (c.get());
                NewChildDeclaration (d->m_version, d->m_encoding, d->m_standalone);
                break;
            }
            default: break;
        }
    }
    return *this;
}

//==============================================================================
void VXMLElement::GetFlatElementList (VXMLNodeList& out, const char* selector, bool clear, bool recursive)
{
    if (selector == nullptr)
    {
        GetFlatElementList (out, nullptr, nullptr, nullptr, clear, recursive);
        return;
    }
    std::string s (selector);
    const auto open = s.find ('[');
    if (open == std::string::npos)
    {
        GetFlatElementList (out, s.c_str(), nullptr, nullptr, clear, recursive);
        return;
    }
    const auto close = s.find (']', open);
    if (close == std::string::npos)
        return;
    const std::string name = s.substr (0, open);
    const std::string inside = s.substr (open + 1, close - open - 1);
    std::string attrName, value;
    bool hasAttr = false, hasValue = false;
    const auto colon = inside.find (':');
    if (colon == std::string::npos)
    {
        attrName = inside;
        hasAttr = true;
    }
    else
    {
        attrName = inside.substr (0, colon);
        hasAttr = colon > 0;
        value = inside.substr (colon + 1);
        hasValue = true;
    }
    GetFlatElementList (out, open > 0 ? name.c_str() : nullptr, hasAttr ? attrName.c_str() : nullptr,
                        hasValue ? value.c_str() : nullptr, clear, recursive);
}

void VXMLElement::GetFlatElementList (VXMLNodeList& out, const char* name, const char* attrName,
                                      const char* attrValue, bool clear, bool recursive)
{
    if (clear && ! out.empty())
        out.clear();
    for (auto& child : m_children)
    {
        VXMLElement* e = child.Element();
        if (e == nullptr)
            continue;
        bool pass = name == nullptr || e->m_name == name;
        if (pass && (attrName != nullptr || attrValue != nullptr))
        {
            VXMLAttribute* tested = nullptr;
            if (! e->m_attributes.empty())
                tested = attrName != nullptr ? e->FindAttribute (attrName)
                                             : static_cast<VXMLAttribute*> (e->m_attributes.front().get());
            pass = tested != nullptr && (attrValue == nullptr || tested->m_value == attrValue);
        }
        if (pass)
            out.push_back (child);
        if (recursive)
            e->GetFlatElementList (out, name, attrName, attrValue, false, true);
    }
}

//==============================================================================
void VXMLElement::MakeChildElementFromCSSAttribute (const char* name, bool recursive)
{
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it)
    {
        auto* attr = static_cast<VXMLAttribute*> (it->get());
        if (attr->m_name != name)
            continue;
        VXMLElement* child = NewChildElement (name);
        const std::string css (attr->m_value.CString());
        size_t start = 0;
        while (start < css.size())
        {
            auto end = css.find (';', start);
            if (end == std::string::npos)
                end = css.size();
            const std::string piece = css.substr (start, end - start);
            if (piece.empty())
                break;
            const auto colon = piece.find (':');
            std::string key = colon == std::string::npos ? piece : piece.substr (0, colon);
            const std::string value = colon == std::string::npos ? std::string() : piece.substr (colon + 1);
            if (! key.empty() && key[0] == '-')
                key = "MINUS" + key;
            child->NewChildAttribute (key.c_str(), value.c_str());
            start = end + 1;
        }
        m_attributes.erase (it);
        break;
    }
    if (recursive)
        for (size_t i = 0; i < m_children.size(); ++i)
            if (VXMLElement* e = m_children[i].Element())
                e->MakeChildElementFromCSSAttribute (name, true);
}

void VXMLElement::MakeCSSAttributeFromChildElement (const char* name, bool recursive)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
    {
        VXMLElement* e = it->Element();
        if (e == nullptr)
            continue;
        if (e->m_name == name)
        {
            std::string css;
            for (size_t i = 0; i < e->m_attributes.size(); ++i)
            {
                auto* attr = static_cast<VXMLAttribute*> (e->m_attributes[i].get());
                std::string key (attr->m_name.CString());
                if (key.rfind ("MINUS-", 0) == 0)
                    key = key.substr (5);
                if (i > 0)
                    css += ";";
                css += key + ":" + attr->m_value.CString();
            }
            NewChildAttribute (name, css.c_str());
            e->m_parent = nullptr;
            m_children.erase (it);
            return;
        }
        if (recursive)
            e->MakeCSSAttributeFromChildElement (name, true);
    }
}

//==============================================================================
bool VXMLElement::Read (const void* nodePtr)
{
    const auto* node = static_cast<const TiXmlNode*> (nodePtr);
    if (node == nullptr)
        return false;
    if (const TiXmlElement* element = node->ToElement())
    {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            NewChildAttribute (a->Name(), a->Value());
    }
    else if (SString::stricmp (m_name.CString(), "ROOT") != 0)
        return false;

    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    {
        switch (child->Type())
        {
            case TiXmlNode::TINYXML_ELEMENT:
                if (! NewChildElement (child->Value())->Read (child))
                    return false;
                break;
            case TiXmlNode::TINYXML_COMMENT: NewChildComment (child->Value()); break;
            case TiXmlNode::TINYXML_TEXT: NewChildText (child->Value()); break;
            case TiXmlNode::TINYXML_DECLARATION:
            {
                const auto* d = child->ToDeclaration();
                NewChildDeclaration (d->Version(), d->Encoding(), d->Standalone());
                break;
            }
            default: return false;
        }
    }
    return true;
}

//==============================================================================
V_IMPLEMENT_CLASS (VXMLDocument, VObject)

VXMLDocument::VXMLDocument (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_root ("root") {}

VXMLDocument& VXMLDocument::operator= (const VXMLDocument& other)
{
    if (this != &other)
        m_root = other.m_root;
    return *this;
}

bool VXMLDocument::ReadFromFile (const VString& path)
{
    try
    {
        auto data = VFileManager::ContentsAtPath (path.CString());
        if (! data)
            return false;
        const std::string text (reinterpret_cast<const char*> (data->Bytes()), data->Length());
        if (! VXMLFileIOTinyXml::NestingIsBounded (text.c_str(), text.size()))
            return false;
        VXMLFileIOTinyXml::ConfigureParser();
        TiXmlDocument document;
        document.Parse (VXMLFileIOTinyXml::PaddedText (text.c_str(), text.size()).c_str(), nullptr,
                        TIXML_ENCODING_UTF8);
        if (document.Error())
            return false;
        m_root.Clear();
        m_root.m_name = "ROOT";
        return m_root.Read (&document);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace VFoundation
