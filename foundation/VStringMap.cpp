#include "foundation/VStringMap.h"

#include <cstring>
#include <strings.h>

namespace VFoundation
{
V_IMPLEMENT_CLASS (VStringKeyValue, VObject)

VStringKeyValue::VStringKeyValue (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VStringKeyValue::VStringKeyValue (const char* key, const char* value, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()), m_key (key)
{
    m_value.SetValueToString (value != nullptr ? value : "");
}

VStringKeyValue::VStringKeyValue (const char* key, VStringMap* map, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass()), m_key (key)
{
    m_value.SetValueToObject (map);
}

//==============================================================================
V_IMPLEMENT_CLASS (VStringMap, VObject)

VStringMap::VStringMap (const char* name, VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_name (name) {}

bool VStringMap::Add (const char* key, const char* value)
{
    auto* pair = new VStringKeyValue (key, value);
    const bool ok = m_items.AddObject (pair);
    pair->Release();
    return ok;
}

bool VStringMap::Add (const VString& key, VStringMap* map)
{
    auto* pair = new VStringKeyValue (key.CString(), map);
    const bool ok = m_items.AddObject (pair);
    pair->Release();
    return ok;
}

VStringKeyValue* VStringMap::FindFirst (const char* key) const
{
    for (int i = 0; i < m_items.Count(); ++i)
        if (auto* pair = m_items.TypedObjectAtIndex (i))
            if (::strcasecmp (pair->m_key.CString(), key != nullptr ? key : "") == 0)
                return pair;
    return nullptr;
}

bool VStringMap::Replace (const char* key, const char* value)
{
    if (auto* pair = FindFirst (key))
    {
        pair->m_value.SetValueFromString (VString (value));
        return true;
    }
    return Add (key, value);
}

void VStringMap::RemoveAllItems() { m_items.RemoveAllObjects(); }

bool VStringMap::GetValueForKey (const VString& key, VString& out) const
{
    auto* pair = FindFirst (key.CString());
    if (pair == nullptr || pair->m_value.Type() != SValue::kString)
        return false;
    pair->m_value.ValueAsString (out);
    return true;
}

bool VStringMap::GetValueForKey (const VString& key, SValue& out) const
{
    auto* pair = FindFirst (key.CString());
    if (pair == nullptr)
        return false;
    out = pair->m_value;
    return true;
}

//==============================================================================
VStringTokenizer::VStringTokenizer (const char* text) { init (text, ",", 1); }
VStringTokenizer::VStringTokenizer (const char* text, char separator) { init (text, &separator, 1); }
VStringTokenizer::VStringTokenizer (const SString& text, char separator) { init (text.CString(), &separator, 1); }
VStringTokenizer::VStringTokenizer (const SString& text, const SString& separators)
{
    init (text.CString(), separators.CString(), separators.Length());
}

void VStringTokenizer::init (const char* text, const char* separators, size_t separatorCount)
{
    m_string.adopt (new VString (text));
    auto* seps = new VString();
    for (size_t i = 0; i < separatorCount; ++i)
        seps->Append (separators[i]);
    m_separators.adopt (seps);
}

void VStringTokenizer::SetTokenizationCharacter (char separator)
{
    auto* seps = new VString();
    seps->Append (separator);
    m_separators.adopt (seps);
}

bool VStringTokenizer::isSeparator (char c) const
{
    const VString& s = *m_separators;
    for (unsigned i = 0; i < s.Length(); ++i)
        if (s.GetCharAtIndex (i) == c)
            return true;
    return false;
}

bool VStringTokenizer::HasMoreTokens() const
{
    return m_position >= 0 && static_cast<size_t> (m_position) < std::strlen (m_string->CString());
}

bool VStringTokenizer::GetNextToken (SString& out, bool)
{
    if (! HasMoreTokens())
        return false;
    const char* text = m_string->CString();
    const size_t length = std::strlen (text);
    size_t end = static_cast<size_t> (m_position);
    while (end < length && ! isSeparator (text[end]))
        ++end;
    m_tokenLength = static_cast<unsigned> (end - static_cast<size_t> (m_position));
    out.Set (text + m_position, m_tokenLength);
    m_position = static_cast<int> (end < length ? end + 1 : end);
    return true;
}

SString VStringTokenizer::GetNextToken (bool keepQuotes)
{
    SString token;
    GetNextToken (token, keepQuotes);
    return token;
}

int VStringTokenizer::GetNumberOfTokens()
{
    const char* text = m_string->CString();
    const size_t length = std::strlen (text);
    int count = 0;
    size_t pos = 0;
    while (pos < length)
    {
        ++count;
        while (pos < length && ! isSeparator (text[pos]))
            ++pos;
        if (pos < length)
            ++pos;
    }
    m_tokenCount = count;
    return count;
}
} // namespace VFoundation
