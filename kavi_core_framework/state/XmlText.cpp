#include "kavi_core_framework/state/XmlText.h"

#include "kavi_core_framework/state/Base64Text.h"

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
    if (hasInstructionInsideDocument (text))
    {
        juce::Logger::writeToLog (what + ": refused: a processing instruction inside the document");
        return nullptr;
    }
    const auto* bytes = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) text.getNumBytesAsUTF8()))
    {
        // Decoding stops each broken sequence at the first byte that does
        // not continue it; encoding again gives well-formed UTF-8.
        const juce::String repaired (text.toUTF32());
        return dropMalformedBase64 (juce::XmlDocument (repaired).getDocumentElement (onlyOuterElement), what);
    }
    return dropMalformedBase64 (juce::XmlDocument (text).getDocumentElement (onlyOuterElement), what);
}

std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes, const juce::String& what)
{
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return nullptr;
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4));
    if (length <= 0)
        return nullptr;
    return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length)), what);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool onlyOuterElement)
{
    // JUCE's own file reading takes a file of two bytes or fewer as empty.
    if (! file.existsAsFile() || file.getSize() <= 2)
        return nullptr;
    return parse (file.loadFileAsString(), file.getFullPathName(), onlyOuterElement);
}
} // namespace kavi::XmlText
