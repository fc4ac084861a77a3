#pragma once

// The welcome screens: four pages with a picture, a title, a text, a page
// number and Back / Next buttons; the last page's "Start Playing" closes them
// for good.

#include "kavi_ostrel_plugin_core/state/SharedStates.h"
#include "kavi_plugin_ui_extras/AboutView.h"

#include <vector>

namespace kavi
{
class OnboardingView : public gui::OverlayContentView
{
public:
    /** The upper-cased "Welcome to" above the big product name. */
    class OnboardingAppName : public juce::Component,
                              public gui::DesiredSize
    {
    public:
        OnboardingAppName();
        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;

        gui::Label welcomeLabel;
        BigAppName bigAppName;
    };

    OnboardingView();
    ~OnboardingView() override;

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 500.0f, 250.0f }; }

    gui::Background background;
    gui::MaskedImageComponent image;
    OnboardingAppName appName;
    gui::Label titleLabel, bodyLabel;
    gui::Button backButton, forwardButton;
    gui::Label pageLabel;
};

class OnboardingController : public gui::OverlayContentController
{
public:
    struct Screen
    {
        juce::String title;
        juce::String body;
        juce::Colour colour;
        const void* imageData = nullptr;
        int imageSize = 0;
    };

    /** The product's four screens, built on first use. */
    static const std::vector<Screen>& getScreens();

    OnboardingController (OnboardingView& view, OnboardingOverlayState& state);
    ~OnboardingController() override;

    /** Shows the current screen's texts, colour and picture. */
    void updateUnconditionalViewContents();
    /** Visibility of the name, title and Back; the forward button's text; layout. */
    void updateConditionalViewContents();

    void back();
    void forward();

    OnboardingView& view;
    OnboardingOverlayState& state;
    size_t current = 0;
};
} // namespace kavi
