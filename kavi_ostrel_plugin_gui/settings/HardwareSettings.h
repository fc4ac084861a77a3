#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"
#include "kavi_ostrel_gui_framework/PageFrame.h"

#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsController.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsView.h"

namespace kavi
{
/** The "Note Configuration" overlay: a heading with a close button above
    the controllers' MIDI note settings. 300 pixels wide. */
class HardwareSettingsView : public gui::OverlayContentView,
                             private gui::DesiredSize::SizeListener
{
public:
    HardwareSettingsView();
    ~HardwareSettingsView() override;

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Background background { gui::BackgroundKind (1), this };
    gui::Label title;
    gui::Button closeButton;
    CubelMidiNoteSettingsView noteSettingsView;

private:
    void desiredSizeChanged (gui::DesiredSize&) override { notifyDesiredSizeChanged(); }

    JUCE_DECLARE_NON_COPYABLE (HardwareSettingsView)
};

/** Owns the note settings controller and closes the overlay from the close
    button. */
class HardwareSettingsController : public gui::OverlayContentController
{
public:
    HardwareSettingsController (HardwareSettingsView& view, MPEConfigurationState& mpeConfiguration, KeyboardState& keyboardState,
                                CubelsAssignmentState& assignments, Analytics& analytics);
    ~HardwareSettingsController() override;

private:
    HardwareSettingsView& view;
    CubelMidiNoteSettingsController noteSettingsController;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HardwareSettingsController)
    JUCE_DECLARE_NON_COPYABLE (HardwareSettingsController)
};
} // namespace kavi
