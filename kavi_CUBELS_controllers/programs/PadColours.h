#pragma once

// The colours in which the device programs show the drum pads.

#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace kavi::CubelPadColours
{
using PartColourFunction = std::function<juce::Colour (DrumPad::PartKind)>;

/** The colour of parts without a known kind, and of every part until the
    editor's part colours are handed over. */
inline const juce::Colour unknownPartColour { 0xff4a5063 };

/** Installs the part colours (the drum pad view's); an empty function
    restores the default. Message thread. */
void setPartColourFunction (PartColourFunction function);
juce::Colour getPartColour (DrumPad::PartKind kind);

/** The selected pad in DrumColours::selectedPad, any other in its part's
    colour; a pad outside the state gives the unknown-part colour. */
juce::Colour getPadColour (const DrumPad::State& state, int pad);

/** The grid cell (row 0 at the top) that shows pad 0 to 15: pad 0 bottom left. */
constexpr int getGridCell (int pad) noexcept { return (3 - pad / 4) * 4 + pad % 4; }
} // namespace kavi::CubelPadColours
