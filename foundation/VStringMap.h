#pragma once

#include "foundation/VObjectArray.h"
#include "foundation/VValue.h"

namespace VFoundation
{
class VStringMap;

/** One key/value pair of a VStringMap; the value is a string or a nested map. */
class VStringKeyValue : public VObject
{
    V_DECLARE_CLASS (VStringKeyValue)

    VStringKeyValue (VClass* cls = nullptr);
    VStringKeyValue (const char* key, const char* value, VClass* cls = nullptr);
    VStringKeyValue (const char* key, VStringMap* map, VClass* cls = nullptr);

    VString m_key;
    SValue m_value;
};

/** A named list of key/value pairs with case-insensitive keys; pairs keep
    their insertion order and lookups take the first matching key. */
class VStringMap : public VObject
{
    V_DECLARE_CLASS (VStringMap)

    explicit VStringMap (const char* name = nullptr, VClass* cls = nullptr);
    void SerializeAsXML (VXMLFile& file) override;

    bool Add (const char* key, const char* value);
    bool Add (const VString& key, VStringMap* map);
    bool Replace (const char* key, const char* value);
    void RemoveAllItems();
    bool GetValueForKey (const VString& key, VString& out) const;
    bool GetValueForKey (const VString& key, SValue& out) const;

    const VString& Name() const { return m_name; }
    void SetName (const char* name) { m_name = name; }
    const VObjectArrayTmpl<VStringKeyValue>& Items() const { return m_items; }
    int Count() const { return m_items.Count(); }

private:
    VStringKeyValue* FindFirst (const char* key) const;

    VString m_name;
    VObjectArrayTmpl<VStringKeyValue> m_items;
};

/** Splits a text at separator bytes. Tokens may be empty; a separator as the
    last byte adds no empty token. */
class VStringTokenizer
{
public:
    explicit VStringTokenizer (const char* text);
    VStringTokenizer (const char* text, char separator);
    VStringTokenizer (const SString& text, char separator);
    VStringTokenizer (const SString& text, const SString& separators);
    virtual ~VStringTokenizer() = default;

    void SetTokenizationCharacter (char separator);
    void ResetIterator() { m_position = 0; }
    bool HasMoreTokens() const;
    virtual SString GetNextToken (bool keepQuotes = false);
    bool GetNextToken (SString& out, bool keepQuotes = false);
    int GetNumberOfTokens();

private:
    bool isSeparator (char c) const;
    void init (const char* text, const char* separators, size_t separatorCount);

    int m_tokenCount = 0;
    int m_position = 0;
    unsigned m_tokenLength = 0;
    VObjectRef<VString> m_string;
    VObjectRef<VString> m_separators;
};
} // namespace VFoundation
