#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>

namespace SynthLogoBinaryData
{
extern const unsigned char temp_logo_binary_data_0[];
extern const std::size_t temp_logo_binary_data_0Size;
extern const unsigned char temp_logo_binary_data_1[];
extern const std::size_t temp_logo_binary_data_1Size;
extern const unsigned char temp_logo_binary_data_2[];
extern const std::size_t temp_logo_binary_data_2Size;
extern const unsigned char temp_logo_binary_data_3[];
extern const std::size_t temp_logo_binary_data_3Size;
extern const unsigned char temp_binary_data_1[];
extern const std::size_t temp_binary_data_1Size;
} // namespace SynthLogoBinaryData

namespace SynthBgBinaryData
{
extern const unsigned char temp1[];
extern const std::size_t temp1Size;
extern const unsigned char temp2[];
extern const std::size_t temp2Size;
extern const unsigned char temp3[];
extern const std::size_t temp3Size;
extern const unsigned char temp_binary_data_3[];
extern const std::size_t temp_binary_data_3Size;
} // namespace SynthBgBinaryData

namespace kavi::gui
{
/** An engine's display name, colour, logo and background picture. */
struct SynthLogoData
{
    juce::String name;
    juce::Colour colour;
    const void* logoData = nullptr;
    std::size_t logoSize = 0;
    const void* backgroundData = nullptr;
    std::size_t backgroundSize = 0;
};

struct SynthLogoHelpers
{
    static const std::array<SynthLogoData, 5>& getAllSynthLogosData();
    /** The row whose name equals the given one exactly, or an empty record. */
    static SynthLogoData getDataForSynth (const juce::String& name);
};
} // namespace kavi::gui
