#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"

#include <array>

namespace kavi
{
/** The advanced settings page: a column of option rows, each a caption, an
    explaining sentence and a switch, with a faint line above every visible
    row. Passive: the settings controller binds the switches and picks the
    visible rows. */
class AdvancedSettingsView : public juce::Component,
                             public gui::DesiredSize
{
public:
    class Item : public gui::ThemeHoldingComponent,
                 public gui::DesiredSize
    {
    public:
        Item (juce::String caption, juce::String description);

        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;

        gui::Label title;
        gui::Label description;
        gui::Switch toggle { juce::String() };

        static constexpr float width = 260.0f;
    };

    class Divider : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    AdvancedSettingsView();

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    Item synthEnabledItem;
    Item hostSyncItem;
    Item autoFilterItem;
    Item analyticsItem;
    std::array<Divider, 4> dividers;

    /** The rows in screen order, paired with the dividers by position. */
    std::array<Item*, 4> getItems() noexcept { return { &synthEnabledItem, &hostSyncItem, &autoFilterItem, &analyticsItem }; }
    std::array<const Item*, 4> getItems() const noexcept { return { &synthEnabledItem, &hostSyncItem, &autoFilterItem, &analyticsItem }; }

private:
    JUCE_DECLARE_NON_COPYABLE (AdvancedSettingsView)
};
} // namespace kavi
