#pragma once

#include "foundation/VString.h"

#include <vector>

namespace VFoundation
{
class VXMLElement;

/** A node of the in-memory XML document model. */
class VXMLNode : public VObject
{
    V_DECLARE_CLASS (VXMLNode)

    enum NodeType
    {
        kNone = 0,
        kElement = 1,
        kAttribute = 2,
        kText = 3,
        kComment = 4,
        kDeclaration = 5
    };

    VXMLNode (VClass* cls = nullptr);
    VXMLNode (NodeType type, VXMLElement* parent);

    NodeType Type() const { return m_type; }
    VXMLElement* Parent() const { return m_parent; }

    NodeType m_type = kNone;
    VXMLElement* m_parent = nullptr;
};

/** One counted reference to a node. */
class VXMLNodeRef : public VObjectRef<VXMLNode>
{
public:
    using VObjectRef<VXMLNode>::VObjectRef;
    using VObjectRef<VXMLNode>::operator=;

    VXMLElement* Element() const;
    class VXMLText* Text() const;
};

using VXMLNodeList = std::vector<VXMLNodeRef>;

class VXMLAttribute : public VXMLNode
{
public:
    VXMLAttribute (const char* name, const char* value, VXMLElement* parent);
    VString m_name;
    VString m_value;
};

class VXMLText : public VXMLNode
{
public:
    VXMLText (const char* text, VXMLElement* parent);
    VString m_text;
};

class VXMLComment : public VXMLNode
{
public:
    VXMLComment (const char* text, VXMLElement* parent);
    VString m_text;
};

class VXMLDeclaration : public VXMLNode
{
public:
    VXMLDeclaration (const char* version, const char* encoding, const char* standalone, VXMLElement* parent);
    VString m_version;
    VString m_encoding;
    VString m_standalone;
};

class VXMLElement : public VXMLNode
{
public:
    explicit VXMLElement (const char* name = "", VXMLElement* parent = nullptr);
    ~VXMLElement() override;

    VXMLElement& operator= (const VXMLElement& other);

    VXMLAttribute* NewChildAttribute (const char* name, const char* value);
    VXMLElement* NewChildElement (const char* name);
    VXMLText* NewChildText (const char* text);
    VXMLComment* NewChildComment (const char* text);
    VXMLDeclaration* NewChildDeclaration (const char* version, const char* encoding, const char* standalone);

    void SetAttribute (const char* name, const char* value);
    /** The first attribute of that exact name, or null. */
    VXMLAttribute* FindAttribute (const char* name) const;
    bool GetNthTextNode (int n, VXMLNodeRef& out) const;

    void GetFlatElementList (VXMLNodeList& out, const char* selector, bool clear, bool recursive);
    void GetFlatElementList (VXMLNodeList& out, const char* name, const char* attrName, const char* attrValue,
                             bool clear, bool recursive);

    void MakeChildElementFromCSSAttribute (const char* name, bool recursive);
    void MakeCSSAttributeFromChildElement (const char* name, bool recursive);

    void Clear();
    /** Converts a parsed TinyXML node (element or document) into this element. */
    bool Read (const void* tinyXmlNode);

    VString m_name;
    VXMLNodeList m_attributes;
    VXMLNodeList m_children;
};

/** A document: one root element. */
class VXMLDocument : public VObject
{
    V_DECLARE_CLASS (VXMLDocument)

    VXMLDocument (VClass* cls = nullptr);
    VXMLDocument& operator= (const VXMLDocument& other);

    /** Reads the file; the root is then named "ROOT" and holds the file's
        top-level nodes. False (document unchanged) when it cannot be parsed. */
    bool ReadFromFile (const VString& path);

    VXMLElement m_root;
};
} // namespace VFoundation
