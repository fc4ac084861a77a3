#pragma once

#include "kavi_gui/ListItem.h"
#include "kavi_gui/lists/ListPanel.h"
#include "kavi_preset_browser/AnalyticsTrackers.h"
#include "kavi_preset_browser/FilterTagData.h"
#include "kavi_sound_library/PresetListDataSource.h"

#include <map>
#include <optional>

namespace kavi::PresetList
{
/** One preset row: name, optional tag chip and a favourite heart. */
class ListItem : public gui::ListItem,
                 public gui::DesiredFlexItem
{
public:
    enum class TagKind : std::int32_t
    {
        sourceType = 0,
        instrumentType = 1,
        dimensions = 2
    };

    explicit ListItem (const Preset& preset);

    /** Sets or clears the chip. */
    void setTagKind (std::optional<TagKind> kind);
    juce::FlexItem getFlexItem() const override;
    /** The chip's text for a kind. */
    juce::String getChipText (TagKind kind) const;

    Preset preset;
    bool is5D = false;
};

/** One section of the list: optional engine logo and name, then its rows. */
class Group : public gui::ThemeHoldingComponent,
              public gui::DesiredFlexItem,
              public gui::DesiredSize
{
public:
    Group (const juce::String& name, std::optional<juce::Image> logo);

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;
    juce::FlexItem getFlexItem() const override;

    gui::Label label;
    std::optional<juce::Image> logo;
    std::vector<std::unique_ptr<ListItem>> items;

private:
    int getHeaderHeight() const;
};

/** The scrolling list of sections with single selection of rows. */
class ListView : public juce::Component,
                 private gui::SelectionTracker<ListItem>::Listener
{
public:
    ListView();
    ~ListView() override;

    void clearAllItems();
    void ensureItemIsVisible (gui::SelectableItem& row);
    void resized() override;

    gui::ListPanel<Group> listPanel { gui::ListPanelAxis::vertical };
    gui::SelectionTracker<ListItem> tracker { gui::SelectionType::single };

private:
    void singleItemModeSelectionChanged (gui::SelectionTracker<ListItem>&, int index) override;

    juce::WeakReference<gui::SelectableItem, juce::ReferenceCountedObject> pendingVisibleItem;
};

/** Fills a ListView from a data source, keeps the current preset and hands
    a chosen preset to its owner. */
class ListController : private DataSource::Listener,
                       private gui::SelectionTracker<ListItem>::Listener,
                       private juce::MouseListener
{
public:
    ListController (DataSource& dataSource,
                    Analytics& analytics,
                    ListView& listView,
                    std::function<void (const Preset&)> onPresetSelected,
                    const juce::String& analyticsPrefix,
                    const juce::String& favouriteTooltip);
    ~ListController() override;

    /** Brings the sections and rows in line with the data. Rows of presets
        that stay are kept (not rebuilt); others are added or removed. */
    void updateList (const Data& data);
    void selectPreset (const Preset& preset);
    void updateSelectedPreset (const Preset& preset, juce::NotificationType notification);
    void setTagKind (std::optional<ListItem::TagKind> kind);

    const Preset& getCurrentPreset() const noexcept { return currentPreset; }
    const Preset& getPreviousPreset() const noexcept { return previousPreset; }

    void presetListDataUpdated() override;
    /** Logs the selection event for a release over a row. */
    void mouseUp (const juce::MouseEvent&) override;
    /** The analytics tracker of a row's heart button. */
    PresetBrowser::Tracking::Tracker* getHeartTracker (ListItem& row) const
    {
        auto it = heartTrackers.find (&row);
        return it != heartTrackers.end() ? it->second.get() : nullptr;
    }

private:
    void singleItemModeSelectionChanged (gui::SelectionTracker<ListItem>&, int index) override;

    std::unique_ptr<ListItem> makeRow (const Data::Item& item);
    void refreshRow (ListItem& row, const Data::Item& item);

    DataSource& dataSource;
    Analytics& analytics;
    ListView& listView;
    std::function<void (const Preset&)> onPresetSelected;
    juce::String analyticsPrefix;
    juce::String favouriteTooltip;
    Preset previousPreset;
    Preset currentPreset;
    std::optional<ListItem::TagKind> tagKind;
    PresetBrowser::Tracking::Bundle trackers;
    std::map<ListItem*, std::unique_ptr<PresetBrowser::Tracking::Tracker>> heartTrackers;
};
} // namespace kavi::PresetList
