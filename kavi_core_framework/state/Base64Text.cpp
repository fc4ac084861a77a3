#include "kavi_core_framework/state/Base64Text.h"

namespace kavi::Base64Text
{
bool isWellFormed (juce::StringRef text)
{
    auto p = text.text;
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    // Every character after the dot carries six bits at most.
    juce::uint64 bytes = 0;
    int digits = 0;
    for (; *p != '.'; ++p, ++digits)
    {
        const auto c = *p;
        if (c < '0' || c > '9' || digits >= 10)
            return false;
        bytes = bytes * 10 + (juce::uint64) (c - '0');
    }
    if (digits == 0)
        return false;

    const auto characters = (juce::uint64) (p + 1).length();
    return bytes <= (juce::uint64) std::numeric_limits<int>::max() && bytes * 8 <= characters * 6;
}

std::optional<juce::MemoryBlock> decode (juce::StringRef text)
{
    juce::MemoryBlock block;
    if (! isWellFormed (text) || ! block.fromBase64Encoding (text))
        return std::nullopt;
    return block;
}
} // namespace kavi::Base64Text
