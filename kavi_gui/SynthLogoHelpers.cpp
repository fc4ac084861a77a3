#include "kavi_gui/SynthLogoHelpers.h"

namespace kavi::gui
{
const std::array<SynthLogoData, 5>& SynthLogoHelpers::getAllSynthLogosData()
{
    using namespace SynthLogoBinaryData;
    using namespace SynthBgBinaryData;
    static const std::array<SynthLogoData, 5> table {
        SynthLogoData { "Halvern", juce::Colour (0xff31b2ff), temp_logo_binary_data_3, temp_logo_binary_data_3Size, temp1, temp1Size },
        SynthLogoData { "Velmar2", juce::Colour (0xffe8b500), temp_logo_binary_data_2, temp_logo_binary_data_2Size, temp2, temp2Size },
        SynthLogoData { "Quorin2", juce::Colour (0xff49976a), temp_logo_binary_data_1, temp_logo_binary_data_1Size, temp3, temp3Size },
        SynthLogoData { "TAVEM", juce::Colour (0xff343641), temp_logo_binary_data_0, temp_logo_binary_data_0Size, temp_binary_data_3, temp_binary_data_3Size },
        SynthLogoData { "Ombrelith", juce::Colour (0xff9850e6), temp_binary_data_1, temp_binary_data_1Size, temp3, temp3Size },
    };
    return table;
}

SynthLogoData SynthLogoHelpers::getDataForSynth (const juce::String& name)
{
    for (const auto& row : getAllSynthLogosData())
        if (row.name == name)
            return row;
    return {};
}
} // namespace kavi::gui
