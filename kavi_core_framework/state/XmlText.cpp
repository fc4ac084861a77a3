#include "kavi_core_framework/state/XmlText.h"

#include "kavi_core_framework/state/Base64Text.h"

#include <cstring>
#include <limits>
#include <vector>

namespace kavi::XmlText
{
namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!", the framework's binary XML

std::unique_ptr<juce::XmlElement> dropMalformedBase64 (std::unique_ptr<juce::XmlElement> root, const juce::String& what)
{
    if (root == nullptr)
        return root;
    // Without recursion: outside documents can nest deeply.
    std::vector<juce::XmlElement*> pending { root.get() };
    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();
        for (int i = element->getNumAttributes(); --i >= 0;)
        {
            const auto name = element->getAttributeName (i);
            if (name.startsWith ("base64:") && ! Base64Text::isWellFormed (element->getAttributeValue (i)))
            {
                juce::Logger::writeToLog (what + ": the attribute " + name + " of <" + element->getTagName()
                                          + "> is not well-formed base64; it is left out");
                element->removeAttribute (juce::Identifier (name));
            }
        }
        for (auto* child = element->getFirstChildElement(); child != nullptr; child = child->getNextElement())
            pending.push_back (child);
    }
    return root;
}
/** UTF-8 bytes as text, up to the first NUL: each byte of a sequence that
    is broken or runs past the end becomes U+FFFD. JUCE's own decoding trusts each lead
    byte and reads past the end of the bytes on a broken sequence. */
juce::String textFromUtf8 (const char* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    size_t end = 0;
    while (end < size && bytes[end] != 0)
        ++end;
    if (juce::CharPointer_UTF8::isValidString (data, (int) juce::jmin (end, (size_t) std::numeric_limits<int>::max())))
        return juce::String::fromUTF8 (data, (int) end);

    std::vector<juce::juce_wchar> characters;
    characters.reserve (end + 1);
    for (size_t i = 0; i < end;)
    {
        const auto lead = bytes[i];
        const int extra = lead < 0x80 ? 0 : (lead >= 0xc2 && lead < 0xe0) ? 1 : (lead >= 0xe0 && lead < 0xf0) ? 2 : (lead >= 0xf0 && lead < 0xf5) ? 3 : -1;
        juce::juce_wchar c = extra == 0 ? lead : extra == 1 ? (lead & 0x1f) : extra == 2 ? (lead & 0x0f) : (lead & 0x07);
        bool ok = extra >= 0 && i + (size_t) extra < end;
        for (int k = 1; ok && k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];
            ok = (next & 0xc0) == 0x80;
            c = (c << 6) | (next & 0x3f);
        }
        ok = ok && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff) && (extra < 2 || c >= (extra == 2 ? 0x800u : 0x10000u));
        characters.push_back (ok ? c : (juce::juce_wchar) 0xfffd);
        i += ok ? (size_t) extra + 1 : 1;
    }
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}
} // namespace

bool hasInstructionInsideDocument (const juce::String& text)
{
    // The document element starts at the first '<' that opens a name; the
    // prolog before it (declaration, comments, doctype) is left to JUCE.
    auto p = text.getCharPointer();
    int index = 0;
    for (;; ++p, ++index)
    {
        const auto c = *p;
        if (c == 0)
            return false;
        if (c == '<')
        {
            const auto next = p[1];
            if (next != '?' && next != '!' && next != '/' && ! juce::CharacterFunctions::isWhitespace (next) && next != 0)
                break;
        }
    }
    return text.indexOf (index, "<?") >= 0;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const juce::String& what, bool onlyOuterElement)
{
    // Each byte of a broken sequence becomes U+FFFD before anything walks
    // the text; the rest reads as it is.
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);
    const auto valid = juce::CharPointer_UTF8::isValidString (bytes, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    const auto repaired = valid ? text : textFromUtf8 (bytes, size);

    if (hasInstructionInsideDocument (repaired))
    {
        juce::Logger::writeToLog (what + ": refused: a processing instruction inside the document");
        return nullptr;
    }
    return dropMalformedBase64 (juce::XmlDocument (repaired).getDocumentElement (onlyOuterElement), what);
}

std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t size, const juce::String& what)
{
    if (data == nullptr)
        return nullptr;
    return parse (textFromUtf8 (static_cast<const char*> (data), size), what);
}

std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes, const juce::String& what)
{
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4));
    if (length <= 0)
        return nullptr;
    return parse (textFromUtf8 (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length)), what);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool onlyOuterElement)
{
    // JUCE's own file reading takes a file of two bytes or fewer as empty.
    if (! file.existsAsFile() || file.getSize() <= 2)
        return nullptr;
    return parse (file.loadFileAsString(), file.getFullPathName(), onlyOuterElement);
}
} // namespace kavi::XmlText
