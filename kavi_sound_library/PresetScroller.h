#pragma once

// Steps through a preset list: the preset toggler's previous and next
// buttons and the keyboard shortcuts use it.

#include "kavi_sound_library/PresetListDataSource.h"

#include <functional>

namespace kavi::PresetList
{
/** Steps through a data source's list: the getter names the current preset,
    the setter makes another one current. */
class PresetScroller
{
public:
    using Setter = std::function<void (const Preset&)>;
    using Getter = std::function<Preset()>;

    PresetScroller (DataSource& dataSource, Setter setter, Getter getter);

    /** Hands the setter the preset after (or before) the current one in the
        list as last rebuilt, wrapping around at either end. A current preset
        that is not in the list counts as sitting just before the first entry
        (next: the first, previous: the last). An empty list changes nothing. */
    void setNextOrPreviousPreset (bool next);

private:
    DataSource& dataSource;
    Setter setter;
    Getter getter;

    JUCE_DECLARE_NON_COPYABLE (PresetScroller)
};
} // namespace kavi::PresetList
