#pragma once

#include "kavi_preset_browser/AnalyticsTrackers.h"
#include "kavi_preset_browser/FilterViews.h"

namespace kavi::PresetBrowser
{
/** Logs "preset_browser_<group>_filtered" with the group's selection. */
class FilterListAnalyticsTracker : public Tracking::Tracker
{
public:
    FilterListAnalyticsTracker (Analytics& analytics, FilterData::Group& group, const juce::String& viewType);

    /** Logs the event for the group's current selection. */
    void logFiltered();

    FilterData::Group& group;
    juce::String viewType;
};

/** Ties one filter group to one filter view. */
class FilterController
{
public:
    using ItemFactory = std::function<std::unique_ptr<FilterItem> (const FilterData::Item&)>;

    FilterController (FilterData::Group& group, Analytics& analytics, FilterView& view, ItemFactory itemFactory, juce::String viewType);
    virtual ~FilterController();

    /** Rebuilds the view's items from the group and re-applies the selection. */
    void resetList();

protected:
    FilterView& view;
    FilterData::Group& group;
    ItemFactory itemFactory;

private:
    void connectToItem (FilterView& view);

    ScopedConnection itemClickedConnection, clearClickedConnection, selectionChangedConnection, itemsChangedConnection;
    FilterListAnalyticsTracker analyticsTracker;

    JUCE_DECLARE_NON_COPYABLE (FilterController)
};

/** The engine group's controller: its items carry a "Find out more" button. */
class PluginTypeFilterController : public FilterController
{
public:
    PluginTypeFilterController (FilterData::Group& group, Analytics& analytics, FilterView& view, juce::String viewType);
    ~PluginTypeFilterController() override;

    std::unique_ptr<FilterItem> makeItem (const FilterData::Item& item);

    std::function<void (const juce::String&)> onFindOutMore;
};

/** The five controllers of the filters panel. */
class FiltersPanelController
{
public:
    FiltersPanelController (FilterData& filterData, Analytics& analytics, FiltersPanelView& view);
    ~FiltersPanelController();

    FiltersPanelView& view;
    std::unique_ptr<PluginTypeFilterController> engineController;
    std::unique_ptr<FilterController> instrumentController;
    std::unique_ptr<FilterController> scrollableInstrumentController;
    std::unique_ptr<FilterController> sourceController;
    std::unique_ptr<FilterController> soundpackController;
};
} // namespace kavi::PresetBrowser
