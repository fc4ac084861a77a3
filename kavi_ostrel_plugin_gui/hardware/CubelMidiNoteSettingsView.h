#pragma once

// The page on which the user chooses how connected Cubels and this instance
// exchange notes: MPE (global channel, number of note channels) or one MIDI
// channel. Passive: its controller fills, binds and reacts.

#include "kavi_gui/Background.h"
#include "kavi_gui/Button.h"
#include "kavi_gui/ComboBox.h"
#include "kavi_gui/Label.h"

namespace kavi
{
class CubelMidiNoteSettingsView : public gui::ThemeHoldingComponent,
                                  public gui::DesiredSize
{
public:
    /** One row: a label at the left, the widget at the right, an optional
        separator line along the bottom. */
    template <typename Widget>
    class Item : public juce::Component,
                 public gui::DesiredSize,
                 public juce::SettableTooltipClient
    {
    public:
        Item (juce::String text, const juce::String& tooltip, bool separator);

        void paint (juce::Graphics&) override;
        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;

        gui::Label label;
        Widget widget;
        bool hasSeparator;
    };

    /** The group of visible rows on its own panel. */
    class MidiSettings : public gui::ThemeHoldingComponent,
                         public gui::DesiredSize
    {
    public:
        MidiSettings();

        void resized() override;
        juce::Rectangle<float> getDesiredSize() const override;

        gui::Background background;
        gui::Button singleChannelButton, mpeButton;
        Item<gui::ComboBox> globalChannel, numChannels, channel, perNotePitchbend, masterPitchbend, pitchbend;
        gui::Button resetButton;

        /** Rows 2 to 7 in order. */
        std::array<Item<gui::ComboBox>*, 6> getRows();
        std::array<const Item<gui::ComboBox>*, 6> getRows() const;
    };

    CubelMidiNoteSettingsView();
    ~CubelMidiNoteSettingsView() override;

    /** Shows the rows of the mode the "MPE mode" button is in, tells the size
        listeners and lays the view out again. */
    void updateVisibleItems();

    juce::Rectangle<float> getDesiredSize() const override;
    void resized() override;

    MidiSettings midiSettings;
    std::unique_ptr<Item<gui::Switch>> hideModeItem;

    gui::Button& singleChannelButton;
    gui::Button& mpeButton;
    gui::Switch& hideModeSwitch;
    gui::Label& hideModeLabel;
    gui::ComboBox& globalChannelBox;
    gui::ComboBox& numChannelsBox;
    gui::ComboBox& channelBox;
    gui::ComboBox& perNotePitchbendBox;
    gui::ComboBox& masterPitchbendBox;
    gui::ComboBox& pitchbendBox;
    gui::Button& resetButton;

    static constexpr int modeRadioGroup = 4329;

    JUCE_DECLARE_NON_COPYABLE (CubelMidiNoteSettingsView)
};
} // namespace kavi
