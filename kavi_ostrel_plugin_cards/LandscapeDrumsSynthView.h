#pragma once

// The drums card: the sixteen drum pads in their card, the part editor with the
// selected pad's header, the macro card and the kit and part preset togglers.

#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_ostrel_plugin_cards/DrumpadView.h"
#include "kavi_cubels_gui/CubelDragTarget.h"
#include "kavi_preset_browser/BrowserView.h"
#include "kavi_gui/Background.h"
#include "kavi_gui/Label.h"

#include <array>

namespace kavi
{
/** The card of the selected part's three macros. */
class MacroCard : public PluginCardContainer
{
public:
    static constexpr int numMacros = 3;

    MacroCard();

    std::array<juce::Slider, numMacros> macroSliders;

private:
    struct SliderArea : juce::Component
    {
        explicit SliderArea (MacroCard& owner) : card (owner) {}
        void resized() override;
        MacroCard& card;
    };
    SliderArea sliderArea { *this };
};

/** A themed frame that keeps its content square and centred. */
class SelectedBackground : public gui::ThemeHoldingComponent
{
public:
    explicit SelectedBackground (juce::Component& content);

    /** The largest square centred in the frame's bounds. */
    juce::Rectangle<int> getSquare() const;
    void resized() override;

private:
    juce::Component& content;
    gui::Background background;
};

/** The card of the sixteen drum pads. */
class DrumpadCard : public PluginCardContainer
{
public:
    DrumpadCard();

    DrumpadView drumpadView;
    SelectedBackground frame { drumpadView };
};

/** The part editor: a header with the selected pad and the part's name. */
class PartEditorView : public gui::ThemeHoldingComponent
{
public:
    struct Header : gui::ThemeHoldingComponent
    {
        Header();
        void resized() override;

        Drumpad drumpad;
        gui::Label partName;
        gui::Background background { gui::BackgroundKind::cardHeader, this };
    };

    PartEditorView();
    void resized() override;

    Header header;

private:
    gui::Background background { gui::BackgroundKind::card, this };
};

/** The drums card. It is the drop target of unit drags over it. */
class LandscapeDrumsSynthView : public gui::ThemeHoldingComponent,
                                public CubelDragBroadcaster
{
public:
    LandscapeDrumsSynthView();

    void resized() override;

    DrumpadView& getDrumpadView() noexcept { return drumpadCard.drumpadView; }

    MacroCard macroCard;
    DrumpadCard drumpadCard;
    PartEditorView partEditor;
    PresetBrowser::PresetTogglerView kitPresetToggler;
    PresetBrowser::PresetTogglerView partPresetToggler;

    /** Row and column gap of the card's grid, set by the main view. */
    float gridGap = 0.0f;
};
} // namespace kavi
