#include "kavi_preset_browser/FilterControllers.h"

namespace kavi::PresetBrowser
{
FilterListAnalyticsTracker::FilterListAnalyticsTracker (Analytics& analytics, FilterData::Group& g, const juce::String& type)
    : Tracking::Tracker (Tracking::Configuration { analytics, {}, {} }), group (g), viewType (type)
{
}

void FilterListAnalyticsTracker::logFiltered()
{
    const auto g = group.getName().toLowerCase();
    const auto selected = group.getSelected();
    juce::StringArray names;
    for (auto& n : selected)
        names.add (n);

    std::vector<Tracking::NameValuePair> parameters {
        Tracking::makePair ("preset_browser_" + g + "_selected", names.isEmpty() ? juce::String ("none") : names.joinIntoString ("|"))
    };
    if (viewType.isNotEmpty())
        parameters.push_back (Tracking::makePair ("browser_view_type", viewType));
    logEvent ("preset_browser_" + g + "_filtered", parameters);
}

//==============================================================================
FilterController::FilterController (FilterData::Group& g, Analytics& analytics, FilterView& v, ItemFactory factory, juce::String viewType)
    : view (v), group (g), itemFactory (std::move (factory)), analyticsTracker (analytics, g, viewType)
{
    connectToItem (view);
    clearClickedConnection = view.clearClicked.connect ([this] { group.clearSelection(); });
    selectionChangedConnection = group.selectionChanged.connect ([this] (const std::vector<juce::String>& names) { view.setSelected (names); });
    itemsChangedConnection = group.itemsChanged.connect ([this] { resetList(); });
    resetList();
}

FilterController::~FilterController() = default;

void FilterController::connectToItem (FilterView& v)
{
    itemClickedConnection = v.itemClicked.connect ([this] (const juce::String& name) {
        group.toggleItem (name);
        analyticsTracker.logFiltered();
    });
}

void FilterController::resetList()
{
    if (itemFactory)
    {
        view.clearItemComponents();
        for (auto& item : group.getItems())
            if (auto component = itemFactory (item))
                view.addItem (std::move (component));
        view.resized();
        view.refreshLayout();
    }
    view.setSelected (group.getSelected());
}

//==============================================================================
PluginTypeFilterController::PluginTypeFilterController (FilterData::Group& g, Analytics& analytics, FilterView& v, juce::String viewType)
    : FilterController (g, analytics, v, nullptr, std::move (viewType))
{
    itemFactory = [this] (const FilterData::Item& item) { return makeItem (item); };
    resetList();
}

PluginTypeFilterController::~PluginTypeFilterController()
{
    view.clearItemComponents();
    onFindOutMore = nullptr;
}

std::unique_ptr<FilterItem> PluginTypeFilterController::makeItem (const FilterData::Item& item)
{
    const auto record = gui::SynthLogoHelpers::getDataForSynth (item.name);
    auto result = std::make_unique<CustomFilterItems::PluginType> (record, item.tooltip);
    result->setFindOutMoreHighlighted (false);
    result->findOutMoreButton.setTooltip ("Click here to find out more about " + record.name);
    const auto groupItemName = item.name;
    result->findOutMoreButton.onClick = [this, groupItemName] {
        if (onFindOutMore)
            onFindOutMore (groupItemName);
    };
    return result;
}

//==============================================================================
FiltersPanelController::FiltersPanelController (FilterData& data, Analytics& analytics, FiltersPanelView& v) : view (v)
{
    engineController = std::make_unique<PluginTypeFilterController> (data.engine, analytics, view.engineView, "expanded");
    instrumentController = std::make_unique<FilterController> (data.instrument, analytics, view.instrumentView, CustomFilterItems::makeTagItem, "expanded");
    scrollableInstrumentController =
        std::make_unique<FilterController> (data.instrument, analytics, view.scrollableInstrumentView, CustomFilterItems::makeTagItem, "expanded");
    sourceController = std::make_unique<FilterController> (data.source, analytics, view.sourceView, CustomFilterItems::makeTagItem, "expanded");
    soundpackController = std::make_unique<FilterController> (data.soundpack, analytics, view.soundpackView, CustomFilterItems::makeSoundpackItem, "expanded");
}

FiltersPanelController::~FiltersPanelController()
{
    soundpackController.reset();
    sourceController.reset();
    scrollableInstrumentController.reset();
    instrumentController.reset();
    engineController.reset();
}
} // namespace kavi::PresetBrowser
