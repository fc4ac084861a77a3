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

//==============================================================================
PresetList::PresetScroller::PresetScroller (DataSource& source, Setter set, Getter get)
    : dataSource (source), setter (std::move (set)), getter (std::move (get))
{
}

void PresetList::PresetScroller::setNextOrPreviousPreset (bool next)
{
    // Every group's items in order, as one list.
    std::vector<const Preset*> list;
    for (const auto& group : dataSource.getData().groups)
        for (const auto& item : group.items)
            list.push_back (&item.preset);
    if (list.empty() || ! setter)
        return;

    const auto current = getter ? getter() : Preset {};
    const auto count = (int) list.size();
    int index = -1;
    if (current.uid.isNotEmpty())
        for (int i = 0; i < count; ++i)
            if (list[(size_t) i]->uid.equalsIgnoreCase (current.uid))
            {
                index = i;
                break;
            }

    int target;
    if (index < 0)
        target = next ? 0 : count - 1;
    else
        target = (index + (next ? 1 : count - 1)) % count;

    // A copy: the setter may rebuild the list it came from.
    const auto preset = *list[(size_t) target];
    setter (preset);
}
} // namespace kavi
