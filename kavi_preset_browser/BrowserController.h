#pragma once

#include "kavi_preset_browser/BrowserView.h"
#include "kavi_preset_browser/FilterControllers.h"
#include "kavi_preset_browser/FilterDataSynchroniser.h"

namespace kavi::PresetBrowser
{
/** Whether the user allows usage analytics (and so the typed search text)
    to be sent; false where no consent setting exists. */
bool isSearchTextAnalyticsAllowed (Analytics& analytics);

/** Logs the search text 600 ms after the last edit. The text itself is only
    sent while the user allows analytics; otherwise the event carries none. */
class TextEditorTextChanged : public Tracking::ValueChangeTracker,
                              private juce::TextEditor::Listener,
                              private juce::Timer
{
public:
    TextEditorTextChanged (Tracking::Configuration config, const juce::String& eventName, const juce::String& parameterName,
                           juce::TextEditor& editor);
    ~TextEditorTextChanged() override;

    /** Decides whether the text may be sent; by default the consent setting. */
    std::function<bool()> isTextAllowed = [this] { return isSearchTextAnalyticsAllowed (config.analytics); };

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void timerCallback() override;

    juce::TextEditor& editor;
};

/** Binds the search field to a data source's search text. */
class TextSearchEditorController
{
public:
    TextSearchEditorController (juce::TextEditor& editor, juce::Value& searchValue, Analytics& analytics,
                                const juce::String& eventName, const juce::String& parameterName);
    ~TextSearchEditorController();

    juce::TextEditor& editor;
    juce::Value& searchValue;
    std::unique_ptr<TextEditorTextChanged> tracker;
};

/** Brings one browser view to life over one preset-list data source. */
class BrowserController : private PresetList::DataSource::Listener
{
public:
    enum class ShowSoundpacks : std::int32_t
    {
        no = 0,
        yes = 1
    };

    struct BrowserToolTips
    {
        juce::String searchTooltip;
        juce::String randomiseTooltip;
    };

    BrowserController (SoundLibrary& library,
                       PresetList::DataSource& dataSource,
                       BrowserView& view,
                       Analytics& analytics,
                       ShowSoundpacks showSoundpacks,
                       BrowserToolTips toolTips,
                       const juce::String& presetKindName,
                       const std::function<void (const Preset&)>& onPresetSelected,
                       const juce::String& analyticsPrefix);
    ~BrowserController() override;

    void presetListDataUpdated() override;
    /** The dice: a random preset of the filtered list other than the current one. */
    void selectRandomPreset();

    SoundLibrary& library;
    PresetList::DataSource& dataSource;
    BrowserView& view;
    juce::String analyticsPrefix;
    FilterData filterData;
    FilterDataSynchroniser synchroniser;
    FiltersPanelController panelController;
    FilterController soundpackFilterController;
    FilterController locationFilterController;
    FilterController soundTypeFilterController;
    TextSearchEditorController searchController;
    PresetList::ListController listController;
    Tracking::Bundle trackers;
    std::vector<ScopedConnection> connections;
    ShowSoundpacks showSoundpacks;

private:
    void updateSoundpackVisibility();
    void updateLocationsVisibility();
    void setListContent (juce::Component& content);
};
} // namespace kavi::PresetBrowser
