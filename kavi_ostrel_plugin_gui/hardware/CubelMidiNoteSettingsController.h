#pragma once

// Binds the controller MIDI settings page to the instance's MPE
// configuration, keyboard state and controller assignments.

#include "kavi_ostrel_gui_framework/AnalyticsTrackers.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsView.h"

namespace kavi
{
class CubelMidiNoteSettingsController
{
public:
    CubelMidiNoteSettingsController (MPEConfigurationState& mpeState, KeyboardState& keyboardState,
                                     CubelsAssignmentState& assignmentState, Analytics& analytics,
                                     CubelMidiNoteSettingsView& view);
    ~CubelMidiNoteSettingsController();

    /** Fills the combo boxes and shows the current configuration. */
    void initialiseView();
    /** Shows a configuration, setting every widget without notification. */
    void updateView (const MPEConfiguration& config);

private:
    void updateHideModeEnablement();

    MPEConfigurationState& mpeState;
    CubelsAssignmentState& assignmentState;
    CubelMidiNoteSettingsView& view;
    AnalyticsTrackers::Bundle trackers;
    ScopedConnection assignmentConnection;
    ScopedConnection configurationConnection;

    JUCE_DECLARE_NON_COPYABLE (CubelMidiNoteSettingsController)
};
} // namespace kavi
