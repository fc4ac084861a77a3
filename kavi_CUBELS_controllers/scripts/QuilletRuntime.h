#pragma once

// What the device scripts may rely on in the units' scripting runtime: the
// entry points a script defines, the built-in functions it calls, the heap
// directive and the heap the plug-in's writes fill. The runtime itself is the
// units' firmware; here scripts are checked as text against it.

#include "kavi_khwd_client/HeapImage.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace kavi::quillet
{
/** initialise, repaint, touchStart/Move/End, keyStrike/Press/Lift,
    handleButtonDown, handleMessage. */
const juce::StringArray& getEntryPoints();
/** The runtime's built-in functions. */
const juce::StringArray& getBuiltInFunctions();

/** The size of "#heap: N" at the head of a script, if it declares one. */
std::optional<int> getDeclaredHeapSize (const juce::String& script);
/** Names of the functions the script defines, in order. */
juce::StringArray getDefinedFunctions (const juce::String& script);
/** Names the script calls that it neither defines nor finds among the
    built-ins, each once: empty for a script the runtime can link. */
juce::StringArray getUnresolvedCalls (const juce::String& script);

/** The heap of a script as the runtime gives it: the declared size, zeroed. */
HeapImage makeHeapFor (const juce::String& script);
} // namespace kavi::quillet
