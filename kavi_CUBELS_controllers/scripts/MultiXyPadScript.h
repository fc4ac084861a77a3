#pragma once

// The device script of the multi-XY-pad program: it paints the four effect
// slots' XY pads (or one of them close up) from a 32-byte heap that the
// program writes.

#include <juce_core/juce_core.h>

namespace kavi::MultiXyPadScript
{
/** The name the script is loaded under. */
inline const juce::String scriptName { "KelvaneMultiXyPadScript" };

/** Heap layout, byte offsets (colours are 16-bit 5-6-5 at bit offset * 8 + 16 * index). */
namespace Heap
{
constexpr int size = 32;
constexpr int bgColours1 = 0;  ///< first colour of slot 0 to 3
constexpr int bgColours2 = 8;  ///< second colour of slot 0 to 3
constexpr int trailColour = 16;
constexpr int xValues = 18;
constexpr int yValues = 22;    ///< counted downwards from the top
constexpr int zValues = 26;
constexpr int pageView = 30;   ///< 0 four-pad view, else close-up
constexpr int selectedPad = 31;
} // namespace Heap

/** The script text, built once per process. */
const juce::String& getProgram();

/** A colour as the heap holds it: red >> 3 in bits 0-4, green >> 2 in 5-10,
    blue >> 3 in 11-15. */
juce::uint32 toHeapColour (juce::uint32 argb) noexcept;
} // namespace kavi::MultiXyPadScript
