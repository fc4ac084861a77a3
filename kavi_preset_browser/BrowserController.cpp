#include "kavi_preset_browser/BrowserController.h"

#if KAVI_HAS_ANALYTICS_CONSENT
 #include "kavi_nexlo_api/AnalyticsConsent.h"
#endif

namespace kavi::PresetBrowser
{
bool isSearchTextAnalyticsAllowed ([[maybe_unused]] Analytics& analytics)
{
#if KAVI_HAS_ANALYTICS_CONSENT
    return analytics.isAllowedToSend();
#else
    return false; // no consent setting: typed text stays on this machine
#endif
}

//==============================================================================
TextEditorTextChanged::TextEditorTextChanged (Tracking::Configuration config, const juce::String& eventName, const juce::String& parameterName,
                                              juce::TextEditor& e)
    : Tracking::ValueChangeTracker (std::move (config), eventName, parameterName), editor (e)
{
    editor.addListener (this);
}

TextEditorTextChanged::~TextEditorTextChanged()
{
    editor.removeListener (this);
    stopTimer();
}

void TextEditorTextChanged::textEditorTextChanged (juce::TextEditor&) { startTimer (600); }

void TextEditorTextChanged::timerCallback()
{
    stopTimer();
    if (isTextAllowed != nullptr && isTextAllowed())
        logValueChange (editor.getText());
    else
        logEvent (eventName, {}); // the search happened; what was typed is not sent
}

//==============================================================================
TextSearchEditorController::TextSearchEditorController (juce::TextEditor& e, juce::Value& value, Analytics& analytics,
                                                        const juce::String& eventName, const juce::String& parameterName)
    : editor (e), searchValue (value)
{
    tracker = std::make_unique<TextEditorTextChanged> (Tracking::Configuration { analytics, {}, {} }, eventName, parameterName, editor);
    editor.getTextValue() = editor.getText();
    editor.getTextValue().referTo (searchValue);
}

TextSearchEditorController::~TextSearchEditorController()
{
    searchValue = editor.getText();
    editor.getTextValue().referTo (juce::Value());
    tracker.reset();
}

//==============================================================================
namespace
{
int countPresets (const PresetList::Data& data)
{
    int n = 0;
    for (auto& g : data.groups)
        n += (int) g.items.size();
    return n;
}
} // namespace

BrowserController::BrowserController (SoundLibrary& l,
                                      PresetList::DataSource& ds,
                                      BrowserView& v,
                                      Analytics& analytics,
                                      ShowSoundpacks show,
                                      BrowserToolTips toolTips,
                                      const juce::String& presetKindName,
                                      const std::function<void (const Preset&)>& onPresetSelected,
                                      const juce::String& prefix)
    : library (l),
      dataSource (ds),
      view (v),
      analyticsPrefix (prefix),
      synchroniser (l, ds, filterData),
      panelController (filterData, analytics, v.filtersPanel),
      soundpackFilterController (filterData.soundpack, analytics, v.controls.soundpackFilterView, CustomFilterItems::makeSoundpackItem, "minimised"),
      locationFilterController (filterData.location, analytics, v.controls.locationFilterView, CustomFilterItems::makeLocationItem, {}),
      soundTypeFilterController (filterData.soundType, analytics, v.controls.dimensionsFilterView, CustomFilterItems::makeDimensionItem, {}),
      searchController (v.controls.searchEditor.editor, ds.getSearchText(), analytics, prefix + "_browser_searched", "preset_browser_search_text"),
      listController (ds, analytics, v.controls.listView, onPresetSelected, prefix, "Add or remove this " + presetKindName + " from your favourites list"),
      trackers (analytics),
      showSoundpacks (show)
{
    auto& controls = view.controls;
    controls.searchEditor.editor.setTextToShowWhenEmpty ("Search", [&controls] {
        if (auto colours = controls.searchEditor.getScheme<gui::ColourScheme>())
            return colours->get (gui::ColourKind::placeholder);
        return juce::Colours::white;
    }());
    controls.searchEditor.setTooltip (toolTips.searchTooltip);

    auto& favourite = dataSource.getFilter<PresetList::Filters::Favourite>();
    controls.favouritesButton.onClick = [this, &favourite] {
        favourite.setFavouritesOnly (view.controls.favouritesButton.getToggleState());
    };
    controls.randomiseButton.onClick = [this] { selectRandomPreset(); };
    controls.randomiseButton.setTooltip (toolTips.randomiseTooltip);
    controls.clearAllButton.onClick = [this] { dataSource.clearAllFilters(); };

    connections.emplace_back (dataSource.getFilter<PresetList::Filters::Locations>().changed.connect ([this] { updateSoundpackVisibility(); }));
    connections.emplace_back (filterData.location.itemsChanged.connect ([this] { updateLocationsVisibility(); }));
    connections.emplace_back (dataSource.getFilter<PresetList::Filters::Whitelist>().changed.connect ([this] { updateSoundpackVisibility(); }));
    connections.emplace_back (favourite.changed.connect ([this, &favourite] {
        view.controls.favouritesButton.setToggleState (favourite.isFavouritesOnly(), juce::dontSendNotification);
    }));

    trackers.trackButtonClicked (controls.randomiseButton, analyticsPrefix + "_browser_randomised");
    trackers.trackButtonToggledOn (controls.favouritesButton, "preset_browser_favourite_listed");

    updateSoundpackVisibility();
    updateLocationsVisibility();
    controls.favouritesButton.setToggleState (favourite.isFavouritesOnly(), juce::dontSendNotification);
    presetListDataUpdated();
    listController.updateList (dataSource.getData());
    listController.selectPreset (listController.getCurrentPreset());

    dataSource.addListener (this);
}

BrowserController::~BrowserController()
{
    dataSource.removeListener (this);
    view.controls.randomiseButton.onClick = nullptr;
    view.controls.favouritesButton.onClick = nullptr;
    view.controls.clearAllButton.onClick = nullptr;
    while (! connections.empty())
        connections.pop_back();
    trackers.clear();
}

void BrowserController::setListContent (juce::Component& content)
{
    auto& holder = view.listWithHeader.listPanel.content;
    holder.setContent (&content, false, true, true);
    view.listWithHeader.resized();
}

void BrowserController::presetListDataUpdated()
{
    auto& column = view.listWithHeader;
    if (countPresets (dataSource.getData()) != 0)
    {
        setListContent (column.listView);
        return;
    }

    const bool nothingToLoad = ! library.hasLocations();
    if (nothingToLoad || library.isLoading())
        setListContent (column.listView);
    else
        setListContent (column.noPresetsView);
}

void BrowserController::selectRandomPreset()
{
    const auto current = listController.getCurrentPreset();
    const auto& data = dataSource.getData();
    const int n = countPresets (data);

    Preset choice;
    if (n > 0)
    {
        int c = -1, index = 0;
        for (auto& g : data.groups)
        {
            for (auto& item : g.items)
            {
                if (c < 0 && item.preset.uidHigh == current.uidHigh && item.preset.uidLow == current.uidLow)
                    c = index;
                ++index;
            }
        }

        if (n == 1 && c == 0)
        {
            choice = current;
        }
        else
        {
            juce::Random random;
            random.setSeedRandomly();
            int r = random.nextInt (n);
            while (r == c)
                r = random.nextInt (n);
            for (auto& g : data.groups)
            {
                if (r < (int) g.items.size())
                {
                    choice = g.items[(size_t) r].preset;
                    break;
                }
                r -= (int) g.items.size();
            }
        }
    }

    if (choice.type != PluginType::None && choice.name.isNotEmpty() && choice.uid.isNotEmpty() && choice.file.existsAsFile())
        listController.selectPreset (choice);
}

void BrowserController::updateSoundpackVisibility()
{
    const auto locations = dataSource.getFilter<PresetList::Filters::Locations>().getLocations();
    const bool offered = (locations.empty() || locations.count (PresetList::Filters::Locations::soundpacks) != 0)
                         && ! dataSource.getAllowedSoundpacks().empty() && showSoundpacks == ShowSoundpacks::yes;
    view.showSoundpacks = offered;

    auto& panel = view.filtersPanel;
    panel.soundpackView.setVisible (offered);
    panel.scrollableInstrumentView.setVisible (offered);
    panel.instrumentView.setVisible (! offered);
    panel.resized();

    view.listWithHeader.soundpackPanel.setVisible (offered && view.getKind() == BrowserView::Kind::listOnly);
    view.listWithHeader.resized();
}

void BrowserController::updateLocationsVisibility()
{
    view.showLocations = filterData.location.getItems().size() > 1;
    const bool show = (view.getKind() == BrowserView::Kind::listAndFilters && view.showLocations) || view.alwaysShowLocations;
    view.controls.locationFilterView.setVisible (show);
    view.listWithHeader.resized();
}
} // namespace kavi::PresetBrowser
