#pragma once

// Parsing XML text that comes from outside (files, host states). JUCE's
// parser never returns from a processing instruction ("<?...?>") followed by
// text inside an element: it skips the instruction, finds no markup, steps
// back to the instruction and starts again. The text is checked for one
// before the parser sees it; no document this system writes holds one.
// Its character pointers also trust every UTF-8 lead byte and step over the
// end of the text on a broken sequence: text that is not valid UTF-8 is
// read with U+FFFD for each byte of a broken sequence (valid text stays as
// it is) before parsing.
// An attribute named "base64:..." becomes a block of bytes in
// juce::ValueTree::fromXml, sized from its length prefix alone: one whose
// text is not well formed (see Base64Text.h) is dropped from the parsed
// document, logged.

#include <juce_core/juce_core.h>

#include <memory>

namespace kavi::XmlText
{
/** True when a processing instruction follows the start of the document
    element (anything before it, the XML declaration among them, is fine). */
bool hasInstructionInsideDocument (const juce::String& text);

/** The document element of the text (only its tag and attributes when
    `onlyOuterElement`); null when it does not parse or holds a processing
    instruction inside the document (logged, headed by `what`). */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const juce::String& what = "XML", bool onlyOuterElement = false);

/** XML text given as bytes (e.g. decoded from base64), read within them. */
std::unique_ptr<juce::XmlElement> parseBytes (const void* data, size_t size, const juce::String& what = "XML");

/** The framework's binary form of XML (a magic number, the text's length,
    the text), as juce::AudioProcessor::copyXmlToBinary writes it, parsed as
    above; null for anything else. */
std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes, const juce::String& what = "XML");

/** The same for a file's text; null for a file that cannot be read. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool onlyOuterElement = false);
} // namespace kavi::XmlText
