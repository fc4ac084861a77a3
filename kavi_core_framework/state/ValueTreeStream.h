#pragma once

// Reading a value tree from its binary stream form (juce::ValueTree::
// writeToStream) when the bytes come from outside: a host's saved state, a
// file. JUCE's reader trusts every count it meets: a damaged or hostile
// stream can make it loop for minutes over a property count of two billion,
// reserve gigabytes for children or a binary value, or recurse until the
// stack runs out. The check walks the stream exactly as that reader will,
// building nothing, and refuses it before the reader sees it.

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace kavi::ValueTreeStream
{
/** Deepest nesting of trees and array values the check lets through. */
constexpr int maxDepth = 128;

/** True when JUCE's reader can read the stream without running past its end:
    every property, child and array-item count and every value length fits
    in the bytes left, and nesting stays within maxDepth. Otherwise false,
    with the reason in `problem` when it is given. A stream a valid tree
    wrote always passes. */
bool isReadable (const void* data, std::size_t size, juce::String* problem = nullptr);

/** The tree in the stream, or an invalid tree when the stream is empty or
    fails the check (the reason is logged, headed by `what`). */
juce::ValueTree read (const void* data, std::size_t size, const juce::String& what);
} // namespace kavi::ValueTreeStream
