#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/lists/ListPanel.h"
#include "kavi_preset_browser/FilterItems.h"

namespace kavi::PresetBrowser
{
enum class FilterViewType : std::int32_t
{
    withHeader = 0,
    chipOnly = 1
};

/** The count of selected names with a round clear button. */
class SummaryChip : public gui::ThemeHoldingComponent,
                    public gui::DesiredSize
{
public:
    class DiscardButton : public juce::Component,
                          public juce::SettableTooltipClient,
                          private gui::ThemeHolder
    {
    public:
        DiscardButton();
        void paint (juce::Graphics&) override;

        gui::Icon icon;
        PolicyMulticallback<detail::NoLockingPolicy> clicked;
    };

    SummaryChip();
    ~SummaryChip() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;
    void setTooltip (const juce::String& newTooltip) override;

    gui::Label countLabel;
    DiscardButton discardButton;
    std::optional<juce::Colour> fillColour;
};

/** Shows one filter group's items and reports clicks; holds no filter state. */
class FilterView : public gui::ThemeHoldingComponent,
                   public gui::DesiredSize
{
public:
    explicit FilterView (const juce::String& title);
    ~FilterView() override;

    virtual void addItem (std::unique_ptr<FilterItem> item) = 0;
    virtual void clearItemComponents() = 0;
    virtual void refreshLayout() {}
    virtual void updateSelectedItems (const std::vector<juce::String>& names) = 0;

    /** Shows how many of the names an item carries, then marks the items. */
    void setSelected (const std::vector<juce::String>& names);
    /** Whether one of the view's items has exactly this name. */
    virtual bool carriesItem (const juce::String& itemName) const = 0;

    gui::Label titleLabel;
    SummaryChip summaryChip;
    gui::ContentComponent<gui::Button> headerButton { nullptr, false, true, false };
    PolicyMulticallback<detail::NoLockingPolicy, const juce::String&> itemClicked;
    PolicyMulticallback<detail::NoLockingPolicy> clearClicked;
    bool showsHeader = true;
    float margin = 3.0f;

protected:
    /** The tallest desired height of title, chip and button slot. */
    float getHeaderElementsHeight() const;
    void prepareItem (FilterItem& item);
    static void applySelection (FilterItem& item, const std::vector<juce::String>& names);

private:
    ScopedConnection discardConnection;
};

/** Items in a grid of equal cells with a fixed number of rows. */
class SimpleFilterView : public FilterView
{
public:
    SimpleFilterView (const juce::String& title, int numRows);
    ~SimpleFilterView() override;

    void addItem (std::unique_ptr<FilterItem> item) override;
    void clearItemComponents() override;
    void updateSelectedItems (const std::vector<juce::String>& names) override;
    bool carriesItem (const juce::String& itemName) const override;
    juce::Rectangle<float> getDesiredSize() const override;
    void resized() override;

    std::vector<std::unique_ptr<FilterItem>> items;
    int numRows;
    int padding = 0;
    int gap = 0;
};

/** Items side by side in a horizontally scrolling list. */
class ScrollableFilterView : public FilterView
{
public:
    class FlexFilterItem : public juce::Component,
                           public gui::DesiredFlexItem
    {
    public:
        FlexFilterItem (ScrollableFilterView& ownerView, std::unique_ptr<FilterItem> itemToWrap);
        void resized() override;
        juce::FlexItem getFlexItem() const override;

        ScrollableFilterView& owner;
        std::unique_ptr<FilterItem> item;
        float itemHeight = 0.0f;
    };

    ScrollableFilterView (const juce::String& title, FilterViewType type);
    ~ScrollableFilterView() override;

    void addItem (std::unique_ptr<FilterItem> item) override;
    void clearItemComponents() override;
    void refreshLayout() override;
    void updateSelectedItems (const std::vector<juce::String>& names) override;
    bool carriesItem (const juce::String& itemName) const override;
    juce::Rectangle<float> getDesiredSize() const override;
    void resized() override;

    gui::ListPanel<FlexFilterItem> listPanel { gui::ListPanelAxis::horizontal };
    FilterViewType type;
};

/** The expanded filters panel: engines, sources, instruments (two forms)
    and soundpacks. */
class FiltersPanelView : public juce::Component
{
public:
    FiltersPanelView();

    void resized() override;

    SimpleFilterView engineView { "Engines", 1 };
    SimpleFilterView sourceView { "Sources", 1 };
    SimpleFilterView instrumentView { "Instruments", 4 };
    ScrollableFilterView scrollableInstrumentView { "Instruments", FilterViewType::withHeader };
    ScrollableFilterView soundpackView { "Soundpacks", FilterViewType::withHeader };
    gui::Button getMoreSoundsButton { gui::ButtonKind::contained, "Get more Sounds", std::nullopt, juce::String() };
};
} // namespace kavi::PresetBrowser
