#pragma once

#include "foundation/VString.h"

#include <cstddef>
#include <string>

class TiXmlDocument;
class TiXmlNode;
class TiXmlElement;

namespace VFoundation
{
/** Cursor interface of an XML parser backend. */
class IXMLFileIO
{
public:
    enum eMode
    {
        kModeNone = 0,
        kModeRead = 1,
        kModeWrite = 2
    };

    virtual ~IXMLFileIO() = default;
};

/** The TinyXML backend: one document and a cursor on one of its nodes. Files
    are written in the file form (declaration, empty line, four-space indent),
    strings in the compact form. */
class VXMLFileIOTinyXml : public IXMLFileIO
{
public:
    VXMLFileIOTinyXml();
    ~VXMLFileIOTinyXml() override;

    VXMLFileIOTinyXml (const VXMLFileIOTinyXml&) = delete;
    VXMLFileIOTinyXml& operator= (const VXMLFileIOTinyXml&) = delete;

    virtual bool Clear();
    virtual bool OpenFileForRead (const char* path);
    virtual bool LoadFile (const char* path);
    virtual bool SaveFile (const char* path);
    virtual bool ParseData (const char* data, size_t length);
    virtual bool OpenFileForWrite (const char* path);
    virtual bool WriteFileToString (VString& target);
    virtual bool ReadFileFromString (VString& source);
    virtual bool CloseFile();
    virtual bool OpenChildren();
    virtual bool CloseChildren();
    virtual bool OpenFirstChild();
    virtual bool OpenNextSibling();
    virtual const char* GetNodeName() const;
    virtual bool OpenFirstChildElement (const char* name, const char* attributes);
    virtual bool OpenNextSiblingElement (const char* name);
    virtual bool OpenFirstChildText();
    virtual bool OpenNextSiblingText();
    virtual bool CloseChild();
    virtual bool WriteAttribute (const char* name, const char* value);
    virtual bool ReadText (const char*& text);
    virtual bool WriteText (const char* text);
    virtual int GetLevel() const { return m_level; }
    virtual int GetMode() const { return m_mode; }
    virtual bool IsValid() const { return m_current != nullptr; }
    virtual int GetNodeType();

    /** The attribute `name` (exact) of the cursor element, or null. */
    const char* ReadAttribute (const char* name) const;
    /** The cursor node as an element, or null. */
    TiXmlElement* CurrentElement() const;
    TiXmlNode* Current() const { return m_current; }
    /** Moves the cursor to `node` (a child of the cursor, or the cursor's
        parent), adjusting the level. */
    void MoveDown (TiXmlNode* child);
    void MoveUp();
    /** Puts the cursor back on a node saved earlier, with its level. */
    void SetCursor (TiXmlNode* node, int level)
    {
        m_current = node;
        m_level = level;
    }

    /** Inputs nested deeper than this are refused before parsing. */
    static constexpr int kMaxNestingDepth = 512;
    /** True when the text's element nesting stays within kMaxNestingDepth. */
    static bool NestingIsBounded (const char* data, size_t length);
    /** The text up to its first zero byte, followed by kParsePadding zero
        bytes: the parser's UTF-8 decoding may step a few bytes past a
        truncated multi-byte sequence, and must only ever find zeros there. */
    static std::string PaddedText (const char* data, size_t length);
    static constexpr size_t kParsePadding = 16;
    /** Sets the parser's process-wide options (once). */
    static void ConfigureParser();

private:
    bool parseBuffer (const char* text, size_t length);
    bool afterOpenRead();

    TiXmlDocument* m_document = nullptr;
    TiXmlNode* m_current = nullptr;
    int m_mode = kModeNone;
    int m_level = 0;
    bool m_childrenPending = false;
    std::string m_path;
    VString* m_stringTarget = nullptr;
};
} // namespace VFoundation
