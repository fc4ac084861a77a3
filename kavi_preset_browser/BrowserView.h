#pragma once

#include "kavi_gui/TextEditor.h"
#include "kavi_preset_browser/FilterViews.h"
#include "kavi_preset_browser/PresetList.h"

namespace kavi::PresetBrowser
{
/** A rounded frame around one component (not owned). */
class Panel : public gui::ThemeHoldingComponent,
              public gui::DesiredSize
{
public:
    explicit Panel (juce::Component* content);

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::ContentComponent<juce::Component> content;
    int padding = 3;
    gui::ColourKind colourKind = gui::ColourKind::well;
};

/** The list header: dice, search, favourites, the "Filter" selector and two
    optional inline filter rows. */
class PresetListHeaderContent : public gui::ThemeHoldingComponent,
                                public gui::DesiredSize
{
public:
    /** The "Filter" button that opens the quick-filter overlay. Its click
        action is juce::Button::onClick. */
    class FilterSelector : public juce::Button,
                           public gui::DesiredSize,
                           public gui::ThemeHolder
    {
    public:
        enum class Mode : std::int32_t
        {
            closed = 0,
            open = 1
        };

        FilterSelector();

        void setMode (Mode newMode);
        Mode getMode() const noexcept { return mode; }
        void paint (juce::Graphics&) override;
        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;
        /** The square the arrow is drawn in. */
        juce::Rectangle<float> getIconArea() const;

        gui::Label label;
        gui::Icon icon;

    protected:
        void paintButton (juce::Graphics&, bool, bool) override {}

    private:
        Mode mode = Mode::closed;
    };

    PresetListHeaderContent();

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Button randomiseButton;
    gui::TextEditor searchEditor;
    gui::Button favouritesButton;
    SimpleFilterView locationFilterView { juce::String(), 1 };
    SimpleFilterView dimensionsFilterView { juce::String(), 1 };
    FilterSelector filterSelector;
};

/** Shown instead of the list when no preset matches. */
class NoPresetsView : public juce::Component
{
public:
    NoPresetsView();

    void resized() override;

    std::unique_ptr<juce::Drawable> picture;
    gui::Label titleLabel;
    gui::Label messageLabel;
    gui::Button clearAllButton;
};

/** The list column: header, optional soundpack strip and the list. */
class PresetListWithHeader : public juce::Component
{
public:
    PresetListWithHeader();

    void resized() override;

    PresetListHeaderContent header;
    ScrollableFilterView soundpackFilterView { juce::String(), FilterViewType::chipOnly };
    PresetList::ListView listView;
    NoPresetsView noPresetsView;
    Panel headerPanel { &header };
    Panel soundpackPanel { &soundpackFilterView };
    Panel listPanel { &listView };
};

/** The whole browser: filters panel and list column. */
class BrowserView : public gui::ThemeHoldingComponent
{
public:
    enum class Kind : std::int32_t
    {
        listOnly = 0,
        listAndFilters = 1
    };

    struct ControlRefs
    {
        gui::Button& randomiseButton;
        gui::Button& favouritesButton;
        gui::Button& clearAllButton;
        gui::TextEditor& searchEditor;
        PresetListHeaderContent::FilterSelector& filterSelector;
        ScrollableFilterView& soundpackFilterView;
        SimpleFilterView& engineView;
        SimpleFilterView& locationFilterView;
        SimpleFilterView& dimensionsFilterView;
        PresetList::ListView& listView;
        gui::Button& getMoreSoundsButton;
    };

    BrowserView();

    void setKind (Kind newKind);
    Kind getKind() const noexcept { return kind; }
    /** Re-applies the visibility rules after a flag changed. */
    void applyVisibility();
    void resized() override;

    FiltersPanelView filtersPanel;
    ControlRefs controls;
    PresetListWithHeader listWithHeader;
    Panel filtersPanelFrame { &filtersPanel };

    bool alwaysShowLocations = false;
    bool showSoundpacks = false;
    bool showFilterSelector = true;
    bool showLocations = false;

private:
    Kind kind = Kind::listOnly;
};

/** The pill that shows the current kit or part with previous/next arrows. */
class PresetTogglerView : public gui::ThemeHoldingComponent,
                          public gui::DesiredSize
{
public:
    PresetTogglerView();

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Label nameLabel;
    std::unique_ptr<juce::Component> tagIcon;
    gui::Button previousButton;
    gui::Button nextButton;
};
} // namespace kavi::PresetBrowser
