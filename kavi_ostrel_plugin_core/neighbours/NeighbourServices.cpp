#include "kavi_ostrel_plugin_core/neighbours/NeighbourServices.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/ProductFolders.h"

#include <string>

namespace kavi
{

bool PresetHelpers::isUsable (const Preset& preset)
{
    return preset.type != PluginType::None && preset.name.isNotEmpty() && preset.uid.isNotEmpty()
           && preset.file != juce::File() && preset.file.existsAsFile();
}

} // namespace kavi
