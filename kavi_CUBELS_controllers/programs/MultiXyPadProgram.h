#pragma once

// A touch-pad unit as XY pads for the four effect racks: a four-pad view and
// a close-up view of the selected slot under four slot buttons, following
// the editor's effect-section GUI state.

#include "kavi_CUBELS_controllers/programs/BaseProgram.h"
#include "kavi_CUBELS_controllers/programs/CubelTouchControls.h"
#include "kavi_CUBELS_controllers/scripts/MultiXyPadScript.h"
#include "kavi_CUBELS_controllers/scripts/ScriptLoader.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"

#include <array>

namespace kavi
{
/** The colours of the presets loaded in the four effect slots, with a change
    signal: the first two colours of each slot's preset as the preset list
    knows it, both 0 while the preset is not listed (library still loading). */
class VodivSlotColours : private PresetList::DataSource::Listener
{
public:
    using Colours = std::pair<juce::Colour, juce::Colour>;

    VodivSlotColours (MultiVodivManager& manager, PresetList::DataSource& dataSource);
    ~VodivSlotColours() override;

    Colours getColours (int slot) const;

    PolicyMulticallback<detail::NoLockingPolicy, VodivSlotColours&> onChanged;

private:
    void presetListDataUpdated() override { onChanged (*this); }

    MultiVodivManager& manager;
    PresetList::DataSource& dataSource;
    ScopedConnection presetConnection;
};

class MultiXyPadProgram : public BaseProgram
{
public:
    static constexpr int numSlots = 4;

    struct PadInfo
    {
        CubelParameterXYPad pad;
        juce::Colour colours[2];
    };

    MultiXyPadProgram (KHWDClient& client, unsigned long long uid, Analytics& analytics, params::Vodiv& vodivParameters, CubelsAssignmentState& assignmentState);
    ~MultiXyPadProgram() override;

    /** The areas of the four-pad view's pads, in surface units. */
    static juce::Rectangle<float> getPadArea (int slot);
    static const juce::Rectangle<float> singlePadArea;

    /** A slot index limited to the four racks. */
    static int limitSlot (int slot) noexcept { return juce::jlimit (0, numSlots - 1, slot); }

    /** Changing the view or the slot releases every pad first. */
    void setMultiPadView (bool shouldShowFourPads);
    void setSelectedPadIndex (int slot);
    bool isMultiPadView() const noexcept { return multiPadView; }
    int getSelectedPadIndex() const noexcept { return selectedPadIndex; }

    void setColours (int slot, VodivSlotColours::Colours colours);
    void clearAllPads();

    /** Fired with the slot (0 to 3) of a slot button touched in the close-up view. */
    PolicyMulticallback<detail::NoLockingPolicy, int> slotButtonPressed;

    void logCubelInteraction (int slot);

protected:
    void pushToHeap() override;
    void makeAttachments() override;
    void onTouchChanged (const CubelSurface::Touch& touch) override;
    void onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event) override;

private:
    CubelParameterXYPad makeVodivPad (juce::Rectangle<float> area, std::function<int()> getSlot);
    params::Vodiv::Instance& getInstance (int slot);

    Analytics& analytics;
    params::Vodiv& vodivParameters;
    std::array<PadInfo, numSlots> pads;
    CubelParameterXYPad singlePad;
    int selectedPadIndex = 0;
    bool multiPadView = true;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    CycleButtonManager cycleButtonManager;
};

/** Owns the XY-pad program of one unit and keeps it in line with the
    effect section's GUI state and the slots' preset colours. */
class MultiXyPadProgramController
{
public:
    MultiXyPadProgramController (CubelsAssignmentState& assignmentState,
                                 VodivGUIState& guiState,
                                 params::Vodiv& vodivParameters,
                                 MultiVodivManager& manager,
                                 PresetList::DataSource& dataSource,
                                 KHWDClient& client,
                                 Analytics& analytics,
                                 unsigned long long uid);
    ~MultiXyPadProgramController();

    void updateModeFromState();
    void updateIndexFromState();

    MultiXyPadProgram& getProgram() noexcept { return program; }

private:
    void updateColours();

    VodivGUIState& guiState;
    Analytics& analytics;
    VodivSlotColours presetMetadata;
    MultiXyPadProgram program;
    ScopedConnection modeConnection, indexConnection, coloursConnection;
};
} // namespace kavi
