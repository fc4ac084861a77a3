#pragma once

// Length-prefixed base64 text as juce::MemoryBlock writes it ("<bytes>.<chars>")
// when it comes from outside. JUCE sizes the block from the prefix alone before
// it decodes a character: a negative prefix becomes a request for almost 2^64
// bytes (an allocation failure thrown out of the reader, or a crash), and a
// large one a block of gigabytes for a few characters of text.

#include <juce_core/juce_core.h>

#include <optional>

namespace kavi::Base64Text
{
/** True when the text has the prefix (digits only, after leading white
    space) and the characters after the dot can hold the bytes it gives. */
bool isWellFormed (juce::StringRef text);

/** The decoded bytes; nothing when the text is not well formed. */
std::optional<juce::MemoryBlock> decode (juce::StringRef text);
} // namespace kavi::Base64Text
