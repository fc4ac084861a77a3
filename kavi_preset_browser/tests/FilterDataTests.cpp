#include "kavi_preset_browser/FilterData.h"

#include <gtest/gtest.h>

namespace kavi::PresetBrowser
{
namespace
{
using Names = std::vector<juce::String>;

struct Recorder
{
    explicit Recorder (FilterData::Group& g)
        : selection (g.selectionChanged.connect ([this] (const Names& n) { selections.push_back (n); })),
          items (g.itemsChanged.connect ([this] { ++itemChanges; }))
    {
    }

    ScopedConnection selection, items;
    std::vector<Names> selections;
    int itemChanges = 0;
};

std::vector<FilterData::Item> items (std::initializer_list<const char*> names)
{
    std::vector<FilterData::Item> result;
    for (auto* n : names)
        result.emplace_back (n, juce::String ("tip ") + n);
    return result;
}
} // namespace

TEST (FilterData, GroupsInOrderWithTheirDisplayNames)
{
    FilterData data;
    const FilterData::Group* groups[] = { &data.location, &data.engine, &data.instrument, &data.source, &data.soundpack, &data.soundType };
    const char* names[] = { "Location", "Engine", "Instrument", "Source", "Soundpack", "Sound Type" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (groups[i]->getName(), names[i]);
}

TEST (FilterData, ItemsKeepDuplicatesAndDropTheSelectionSilently)
{
    FilterData::Group group ("Instrument");
    Recorder recorder (group);

    group.setItems (items ({ "Kick", "Snare", "Kick" }));
    EXPECT_EQ (group.getItems().size(), 3u);
    EXPECT_EQ (recorder.itemChanges, 1);
    group.setSelected (Names { "Kick" });
    EXPECT_EQ (group.getSelected(), Names { "Kick" });

    group.setItems (items ({ "Kick", "Snare" }));
    EXPECT_TRUE (group.getSelected().empty());
    EXPECT_EQ (recorder.selections.size(), 1u); // only the setSelected above
}

TEST (FilterData, SelectionOperationsAlwaysSignalAndMatchExactly)
{
    FilterData::Group group ("Instrument");
    group.setItems (items ({ "Kick", "Snare", "Tom", "Cymbal", "MPE" }));
    Recorder recorder (group);

    group.setSelected (Names { "Tom", "Kick", "Nothing" });
    ASSERT_EQ (recorder.selections.size(), 1u);
    EXPECT_EQ (recorder.selections.back(), (Names { "Kick", "Tom" }));

    group.toggleItem ("mpe"); // case differs: nothing changes, still fires
    EXPECT_EQ (recorder.selections.size(), 2u);
    EXPECT_EQ (recorder.selections.back(), (Names { "Kick", "Tom" }));

    group.toggleItem ("Snare");
    group.toggleItem ("Snare");
    EXPECT_EQ (recorder.selections.back(), (Names { "Kick", "Tom" }));

    group.setSelected (std::set<juce::String> { "Snare", "Cymbal", "Kick" });
    EXPECT_EQ (group.getSelected(), (Names { "Cymbal", "Kick", "Snare" })); // name order, not item order

    group.setSelected (Names {});
    EXPECT_TRUE (recorder.selections.back().empty());
    const auto before = recorder.selections.size();
    group.clearSelection();
    EXPECT_EQ (recorder.selections.size(), before + 1);
    EXPECT_TRUE (recorder.selections.back().empty());
}

TEST (FilterData, EmptyGroupAnswersEveryOperation)
{
    FilterData::Group group ("Source");
    Recorder recorder (group);
    group.toggleItem ("Analog");
    group.clearSelection();
    EXPECT_EQ (recorder.selections.size(), 2u);
    EXPECT_TRUE (group.getSelected().empty());
}
} // namespace kavi::PresetBrowser
