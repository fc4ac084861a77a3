#include "kavi_core_framework/state/XmlText.h"

namespace kavi::XmlText
{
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
        return juce::XmlDocument (repaired).getDocumentElement (onlyOuterElement);
    }
    return juce::XmlDocument (text).getDocumentElement (onlyOuterElement);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool onlyOuterElement)
{
    // JUCE's own file reading takes a file of two bytes or fewer as empty.
    if (! file.existsAsFile() || file.getSize() <= 2)
        return nullptr;
    return parse (file.loadFileAsString(), file.getFullPathName(), onlyOuterElement);
}
} // namespace kavi::XmlText
