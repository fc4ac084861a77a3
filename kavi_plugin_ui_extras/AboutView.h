#pragma once

// The about card: logo, product name, version with a copy action, credits,
// a thank-you note with a link to the support forum, over a picture.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_ostrel_plugin_cards/MaskedImageComponent.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_ostrel_gui_framework/PageFrame.h"
#include "kavi_plugin_ui_extras/UrlLauncher.h"

namespace kavi
{
/** The product name in two styles: the prefix large, the suffix in a softer
    colour. */
class BigAppName : public juce::Component,
                   public gui::DesiredSize
{
public:
    BigAppName();

    /** What follows the prefix in the product name, the prefix matched
        ignoring case. */
    static juce::String getAppNameSuffix (const juce::String& productName = "Kavi Kelvane Rodev");

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Label prefixLabel, suffixLabel;
};

/** The version and build labels, with a copy button that fades in over them
    while the pointer is there. */
class VersionInfoComponent : public juce::Component,
                             public gui::DesiredSize
{
public:
    VersionInfoComponent();
    ~VersionInfoComponent() override;

    /** "Kavi Kelvane Rodev <version>, <build>". */
    static juce::String getCopyText();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    /** Starts a fade from the value reached towards a target. */
    void fadeTo (float target);
    void applyFade (float value);

    gui::Label versionLabel, buildLabel;
    gui::Button copyButton;
    gui::Timeline fade;
};

class AboutView : public gui::OverlayContentView
{
public:
    class BgImageComponent : public juce::Component
    {
    public:
        BgImageComponent();
        void paint (juce::Graphics&) override;
        juce::Image image;
    };

    class CreatedByItems : public gui::ThemeHoldingComponent,
                           public gui::DesiredSize
    {
    public:
        CreatedByItems();
        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;

        gui::Label createdWithLabel, rightsLabel;
        gui::Button juceButton;
    };

    AboutView();
    ~AboutView() override;

    void resized() override;
    juce::Rectangle<int> getShadowBounds() const override;
    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 470.0f, 364.0f }; }

    gui::Background background;
    BgImageComponent bgImage;
    CreatedByItems createdByItems;
    gui::MaskedImageComponent logo;
    BigAppName appName;
    gui::Label messageLabel, forumLabel, periodLabel, signOffLabel;
    gui::Button forumLinkButton;
    VersionInfoComponent versionInfo;
};

/** Opens the two links of the about card and logs each page that opened. */
class AboutController : public gui::OverlayContentController
{
public:
    static const juce::String forumUrl;
    static const juce::String juceUrl;

    AboutController (AboutView& view, Analytics& analytics, UrlLauncher& launcher = UrlLauncher::get());
    ~AboutController() override;

    /** Opens the address; logs "web_redirect" with ("url", address) when it opened. */
    bool launchWebsite (const juce::String& url);

private:
    Analytics& analytics;
    AboutView& view;
    UrlLauncher& launcher;
};
} // namespace kavi
