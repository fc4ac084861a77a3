#pragma once

// The effects card's controller: binds each slot's XY pads to its effect
// rack's X and Y parameters, the view tabs and show buttons to the effect
// section's GUI state, the latch toggles to the slots' latches, and the
// preset buttons to the racks' presets.

#include "kavi_nexlo_api/Analytics.h"
#include "kavi_ostrel_plugin_cards/VodivCard.h"
#include "kavi_ostrel_plugin_core/state/VodivStates.h"
#include "kavi_sound_library/PresetListDataSource.h"

#include <array>
#include <memory>
#include <vector>

namespace kavi
{
class XYPadAttachment;

/** One XY pad of a slot: its two-axis binding to the slot's X and Y
    parameters, and the slot's switch held on while the pad is touched. */
class PresetComboPadController
{
public:
    PresetComboPadController (XYPad& pad, params::Vodiv::Instance& slot);
    ~PresetComboPadController();

private:
    void touched (XYPad::InteractionKind kind);

    params::Vodiv::Instance& slot;
    std::unique_ptr<XYPadAttachment> attachment;
    ScopedConnection connection;
    bool touching = false;
};

class VodivViewController : private PresetList::DataSource::Listener
{
public:
    /** The parameter group is taken by reference: the slots' hold counts are
        shared with every other holder of the slots' switches. */
    VodivViewController (VodivGUIState& guiState, MultiVodivManager& manager, params::Vodiv& parameters,
                         PresetList::DataSource& dataSource, VodivCard& card, Analytics& analytics);
    ~VodivViewController() override;

    /** Loads a preset into a slot's rack (what choosing it from the slot's
        preset menu does). */
    void choosePreset (int slot, const Preset& preset);

    /** The name shown for a slot's current preset ("" when unknown). */
    juce::String getPresetName (int slot) const;

private:
    void presetListDataUpdated() override;
    void showMode();
    void showIndex();
    void showLatch (int slot, bool on);
    void showPresetNames();
    void openPresetMenu (int slot, juce::Component& target);

    VodivGUIState& guiState;
    MultiVodivManager& manager;
    params::Vodiv& parameters;
    PresetList::DataSource& dataSource;
    VodivCard& card;

    std::vector<std::unique_ptr<PresetComboPadController>> padControllers;
    /** The latch state each slot's hold was last taken or given up for. */
    std::array<bool, VodivLayout::numSlots> latchHeld {};
    std::vector<ScopedConnection> connections;
    /** Expires with the controller, so a menu closing later does nothing. */
    std::shared_ptr<bool> menuAlive;
};
} // namespace kavi
