#include "kavi_CUBELS_controllers/programs/PadColours.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi::CubelPadColours
{
namespace
{
PartColourFunction& getFunction()
{
    static PartColourFunction function;
    return function;
}
} // namespace

void setPartColourFunction (PartColourFunction function)
{
    getFunction() = std::move (function);
}

juce::Colour getPartColour (DrumPad::PartKind kind)
{
    if (auto& function = getFunction())
        return function (kind);
    return unknownPartColour;
}

juce::Colour getPadColour (const DrumPad::State& state, int pad)
{
    if (pad < 0 || pad >= (int) state.pads.size())
        return unknownPartColour;
    if (pad == state.selectedPad)
        return DrumColours::selectedPad;
    return getPartColour (state.pads[(size_t) pad].kind);
}
} // namespace kavi::CubelPadColours
