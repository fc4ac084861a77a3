#pragma once

#include "kavi_gui/Background.h"
#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"
#include "kavi_ostrel_gui_framework/PageFrame.h"
#include "kavi_preset_browser/AnalyticsTrackers.h"
#include "kavi_preset_browser/FilterDataSynchroniser.h"
#include "kavi_preset_browser/FilterTagData.h"

namespace kavi
{
/** The quick-filter overlay's content: groups of big tag tiles and a
    "Clear Filters" button, shown in the editor's overlay frame. */
class FilterSelectorView : public gui::OverlayContentView
{
public:
    class FilterGroup : public gui::ThemeHoldingComponent,
                        public gui::DesiredSize
    {
    public:
        enum class LayoutKind : std::int32_t
        {
            squareItems = 0,
            itemDesiredHeight = 1
        };

        class Item : public gui::ThemeHoldingComponent,
                     public gui::DesiredSize
        {
        public:
            explicit Item (const juce::String& itemName);

            void mouseUp (const juce::MouseEvent&) override;
            void paint (juce::Graphics&) override;
            virtual void drawContents (juce::Graphics&, const juce::Rectangle<float>&) = 0;

            juce::String name;
            std::function<void (const juce::String&, bool)> onToggle;
            juce::Colour selectedColour;
            std::optional<gui::ColourKind> unselectedColourKind;
            bool selected = false;
        };

        class TextAndIconItem : public Item
        {
        public:
            TextAndIconItem (const juce::String& itemName, gui::Icon itemIcon);

            void drawContents (juce::Graphics&, const juce::Rectangle<float>&) override;
            juce::Rectangle<float> getDesiredSize() const override { return {}; }

            gui::Icon icon;
            gui::Typeface typeface;
        };

        static constexpr int gridGap = 4;

        FilterGroup (const juce::String& title, LayoutKind layoutKind, int maxColumns);

        /** Adds an item of type ItemType built from the name and the arguments. */
        template <typename ItemType>
        ItemType& addItem (const juce::String& itemName, gui::Icon icon, juce::Colour colour, const juce::String& tooltip)
        {
            auto item = std::make_unique<ItemType> (itemName, std::move (icon));
            item->selectedColour = colour;
            item->unselectedColourKind = gui::ColourKind::item;
            item->setTooltip (tooltip);
            item->onToggle = [this] (const juce::String& n, bool) {
                if (onItemClicked)
                    onItemClicked (n);
            };
            auto& ref = *item;
            addAndMakeVisible (ref);
            items.push_back (std::move (item));
            return ref;
        }

        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;
        int getNumColumns() const;
        int getNumRows() const;

        gui::Label titleLabel;
        std::vector<std::unique_ptr<Item>> items;
        std::function<void (juce::StringRef)> onItemClicked;
        LayoutKind layoutKind;
        int maxColumns;
        std::optional<float> width;
        std::optional<float> spacing;
        std::optional<int> gap;
    };

    FilterSelectorView();

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Background background;
    std::vector<std::unique_ptr<FilterGroup>> groups;
    gui::Button clearButton;
};

/** Drives the quick-filter overlay with its own filter model bound to the
    preset list's filters. */
class FilterSelectorController : public gui::OverlayContentController
{
public:
    FilterSelectorController (FilterSelectorView& view,
                              SoundLibrary& library,
                              Analytics& analytics,
                              PresetList::DataSource& dataSource,
                              std::optional<float> width,
                              const juce::String& analyticsPrefix);
    ~FilterSelectorController() override;

    FilterSelectorView& view;
    PresetBrowser::FilterData filterData;
    PresetBrowser::FilterDataSynchroniser synchroniser;
    juce::String analyticsPrefix;
    std::vector<ScopedConnection> connections;

private:
    template <typename Factory>
    FilterSelectorView::FilterGroup* addGroup (Analytics& analytics, PresetBrowser::FilterData::Group& group, const juce::String& tooltip,
                                               Factory factory, FilterSelectorView::FilterGroup::LayoutKind layoutKind, int maxColumns);
    void addBigTagGroup (Analytics& analytics, PresetBrowser::FilterData::Group& group, juce::String tooltip, int maxColumns);
};
} // namespace kavi
