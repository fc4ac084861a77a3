#include "kavi_sound_library/PresetScroller.h"

namespace kavi::PresetList
{
PresetScroller::PresetScroller (DataSource& source, Setter set, Getter get)
    : dataSource (source), setter (std::move (set)), getter (std::move (get))
{
}

void PresetScroller::setNextOrPreviousPreset (bool next)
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

    const int target = index < 0 ? (next ? 0 : count - 1) : (index + (next ? 1 : count - 1)) % count;

    // A copy: the setter may rebuild the list it came from.
    const auto preset = *list[(size_t) target];
    setter (preset);
}
} // namespace kavi::PresetList
