#pragma once

#include "kavi_gui/Background.h"
#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"
#include "kavi_ostrel_plugin_gui/settings/AdvancedSettingsView.h"
#include "kavi_ostrel_plugin_gui/settings/AudioSettings.h"

#include <array>

namespace kavi
{
/** The settings overlay's main page: the account box and a column of five
    list buttons separated by thin lines. Passive. */
class SettingsMainView : public juce::Component,
                         public gui::DesiredSize
{
public:
    class AccountInfo : public gui::ThemeHoldingComponent,
                        public gui::DesiredSize
    {
    public:
        AccountInfo();

        void paintOverChildren (juce::Graphics&) override;
        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;

        /** Where the avatar circle is drawn. */
        juce::Rectangle<int> getAvatarBounds() const;

        gui::Background background;
        juce::Image avatar;
        gui::Label nameLabel;
        gui::Button profileButton;
    };

    class Divider : public gui::ThemeHoldingComponent
    {
    public:
        void paint (juce::Graphics&) override;
    };

    SettingsMainView();

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    AccountInfo accountInfo;
    std::array<Divider, 4> dividers;
    gui::Button& profileButton;
    gui::Button deviceSettingsButton;
    gui::Button forumButton;
    gui::Button storeButton;
    gui::Button advancedSettingsButton;
    gui::Button welcomeScreensButton;

    /** The five buttons in row order. */
    std::array<gui::Button*, 5> getButtons() noexcept;
    std::array<const gui::Button*, 5> getButtons() const noexcept;
};

/** The sub-page frame: a header with a back arrow and the page title above a
    slot holding one sub-page. */
class SettingsSubView : public juce::Component
{
public:
    class Header : public juce::Component,
                   public gui::DesiredSize
    {
    public:
        Header();

        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;

        gui::Background background;
        gui::Button backButton;
        gui::Label title;
    };

    SettingsSubView();

    void resized() override;

    /** Puts the page (not owned) into the slot and shows the title. */
    void setContent (const juce::String& title, juce::Component& page);

    Header header;
    gui::ContentComponent<juce::Component> content { nullptr, false, false, false };
};

/** The settings overlay's content: the main page and the sub-page frame in
    the same rectangle, one of them visible at a time. */
class SettingsView : public gui::OverlayContentView,
                     private gui::DesiredSize::SizeListener
{
public:
    enum class ViewType : std::int32_t
    {
        main = 0,
        audioAndMidi = 1,
        advanced = 2
    };

    SettingsView();
    ~SettingsView() override;

    void setViewType (ViewType type);
    ViewType getViewType() const noexcept { return viewType; }

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    /** The overlay's panel behind everything; built first, destroyed last. */
    gui::Background background { gui::BackgroundKind (1), this };
    SettingsMainView mainView;
    SettingsSubView subView;
    DeviceSettingsView deviceSettingsView;
    AdvancedSettingsView advancedSettingsView;

private:
    void desiredSizeChanged (gui::DesiredSize&) override { notifyDesiredSizeChanged(); }

    ViewType viewType = ViewType::main;

    JUCE_DECLARE_NON_COPYABLE (SettingsView)
};
} // namespace kavi
