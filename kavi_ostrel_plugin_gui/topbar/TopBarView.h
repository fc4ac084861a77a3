#pragma once

// The strip across the top of the main view: the logo (about button) and the
// product name on the left; the hardware-control toggle, the connected
// controllers button, the master volume with its meter, the tempo, undo and
// redo and the settings button on the right. Passive: the top bar controller
// binds every control.

#include "kavi_ostrel_gui_framework/View.h"
#include "kavi_ostrel_plugin_gui/topbar/VolumeControl.h"

#include "kavi_gui/Button.h"
#include "kavi_gui/FaderWithLabel.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/Separator.h"
#include "kavi_gui/ValueSpinner.h"

#include <array>

namespace kavi
{
/** The number of connected controller units on a pill with a down arrow. */
class ConnectedCubelsButtonView : public juce::Button,
                                  public gui::ThemeHolder,
                                  public gui::DesiredSize
{
public:
    ConnectedCubelsButtonView();
    ~ConnectedCubelsButtonView() override;

    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paintButton (juce::Graphics&, bool, bool) override;
    juce::Rectangle<float> getDesiredSize() const override;

    /** The text shown for a count: the number below 10, else "9+". */
    static juce::String getCountText (int count);

    void drawBackground (juce::Graphics& g, juce::Rectangle<float> bounds, const gui::ColourScheme& scheme) const;

    int connectedCount = 0;
    gui::Icon arrowIcon;
};

/** The product name: the emphasised prefix and the rest of the name. */
class AppNameLabelsComponent : public juce::Component,
                               public gui::DesiredSize
{
public:
    AppNameLabelsComponent();
    ~AppNameLabelsComponent() override;

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    /** What follows the prefix in the product name (found ignoring case),
        upper-cased: " RODEV". Empty when the name lacks the prefix. */
    static juce::String getAppNameSuffix (const juce::String& productName = "Kavi Kelvane Rodev");

    gui::Label prefixLabel;
    gui::Label suffixLabel;
};

class TopBarView : public gui::TopBarBase
{
public:
    TopBarView();
    ~TopBarView() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    /** The tallest desired height of the visible controls (volume control and
        separators excluded). */
    float getMaxContentDesiredHeight() const;

    /** Colours the volume control's border and its fader. */
    void updateVolumeTheme();

    ConnectedCubelsButtonView connectedCubelsButton;
    gui::Button hardwareControlButton;
    AppNameLabelsComponent appNameLabels;
    gui::Button aboutButton;
    gui::Button undoButton;
    gui::Button redoButton;
    gui::Button settingsButton;
    VolumeControl volumeControl;
    gui::Label bpmLabel;
    gui::ValueSpinner bpmSpinner;
    std::array<gui::Separator, 4> separators;
};
} // namespace kavi
