#pragma once

// The content of the hardware assignment overlay: a title row with a close
// button, the controller selector (placed in by the controller) and, for the
// role that plays the synth, the controller MIDI settings page.

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsView.h"

namespace kavi
{
class HardwareAssignmentView : public gui::OverlayContentView,
                               public gui::DesiredSize::SizeListener
{
public:
    enum class Type : int
    {
        plain = 0,
        withMidiSettings = 1
    };

    HardwareAssignmentView();
    ~HardwareAssignmentView() override;

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;
    /** The MIDI settings page changed its height: the overlay re-sizes. */
    void desiredSizeChanged (gui::DesiredSize&) override;

    gui::Background background;
    gui::Label title;
    gui::Button closeButton;
    CubelMidiNoteSettingsView midiSettings;
    juce::Component* selectorSlot = nullptr;
    Type type = Type::plain;
};
} // namespace kavi
