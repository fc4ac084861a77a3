#pragma once

// The controller of the hardware assignment overlay: shows the editor's
// controller selector for one role, gives a chosen unit the role, clears a
// unit's role from its clear badge, keeps the role marks and the accent
// colour current, and binds the controller MIDI settings page for the role
// that plays the synth. It asks for the overlay to close when a unit has been
// chosen, when a drag starts and from the close button.

#include "kavi_ostrel_gui_framework/PageFrame.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsController.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelsSelector.h"
#include "kavi_ostrel_plugin_gui/hardware/HardwareAssignmentView.h"

namespace kavi
{
class HardwareAssignmentController : public gui::OverlayContentController
{
public:
    using Role = CubelsAssignmentState::AssignmentType;

    /** The unit types whose pictures carry a lock badge. */
    static const juce::Array<Cubel::Type> lockableTypes;

    HardwareAssignmentController (HardwareAssignmentView& view,
                                  MPEConfigurationState& mpeState,
                                  KeyboardState& keyboardState,
                                  KHWDClient& client,
                                  CubelsAssignmentState& assignmentState,
                                  Analytics& analytics,
                                  Role role,
                                  CubelsTopologyInteractionType interaction,
                                  HardwareAssignmentView::Type viewType,
                                  CubelsSelectorView& selectorView,
                                  OstrelGUIColours& colours);
    ~HardwareAssignmentController() override;

    /** The role marks of every unit that has one of the roles with a mark. */
    juce::Array<CubelsTopologyAssignment> getAssignments() const;
    /** The role's picture (owned by a table that lives as long as the
        program), or null. */
    static juce::Drawable* getImageForAssignment (Role role);
    /** The colour a role highlights and marks units in. */
    static juce::Colour getRoleColour (const OstrelGUIColours& colours, Role role);
    /** Draws the overlay's accent in the instance's first main colour. */
    void updateColours();

    Role getRole() const noexcept { return role; }
    CubelsSelectorController& getSelectorController() noexcept { return selectorController; }

private:
    /** Asks the overlay to close (it does so later, not inside this call). */
    void dismiss();
    void unitChosen (std::optional<unsigned long long> uid);
    void clearRequested (unsigned long long uid);

    CubelsAssignmentState& assignmentState;
    OstrelGUIColours& colours;
    HardwareAssignmentView& view;
    Role role;
    CubelsSelectorController selectorController;
    CubelMidiNoteSettingsController midiSettingsController;
    ScopedConnection coloursConnection;
    ScopedConnection assignmentConnection;

    JUCE_DECLARE_NON_COPYABLE (HardwareAssignmentController)
};
} // namespace kavi
