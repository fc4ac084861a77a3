#pragma once

// A touch-pad unit as the drum-part macro controller: three faders for the
// selected pad's macros, or a 4 x 4 map of the pads to choose that pad; the
// page follows the preset browser's tab.

#include "kavi_CUBELS_controllers/programs/BaseProgram.h"
#include "kavi_CUBELS_controllers/programs/CubelTouchControls.h"
#include "kavi_CUBELS_controllers/scripts/ScriptLoader.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"

#include <array>

namespace kavi
{
class DrumPartMacrosScript : public BaseProgram
{
public:
    static constexpr int heapSize = 80;
    static constexpr int viewOffset = 79;
    static constexpr int faderValuesOffset = 12;
    static constexpr int faderColoursOffset = 0;
    static constexpr int padColoursOffset = 15;

    /** The config-node property that records whether the faders show. */
    static const juce::Identifier faderViewShowingId;

    DrumPartMacrosScript (CubelsAssignmentState& assignmentState,
                          PresetBrowserGUIState& browserState,
                          KHWDClient& client,
                          Analytics& analytics,
                          unsigned long long uid,
                          BoolParameter& synthEnabled,
                          DrumPad::State& padState);
    ~DrumPartMacrosScript() override;

    static const juce::String& getQuilletScript();

    /** The pad under a touch on the pad page, 0 to 15. */
    static int getPadAt (float surfaceX, float surfaceY);

    const std::array<CubelParameterSlider, 3>& getSliders() const noexcept { return sliders; }

protected:
    void pushToHeap() override;
    void makeAttachments() override;
    void onTouchChanged (const CubelSurface::Touch& touch) override;
    void onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event) override;

private:
    template <size_t... Index>
    std::array<CubelParameterSlider, 3> makeCubelSliders (std::index_sequence<Index...>);
    std::array<CubelParameterSlider, 3> makeCubelSliders() { return makeCubelSliders (std::make_index_sequence<3>()); }

    juce::RangedAudioParameter& getMacro (int macro) const;
    void rebuildSliders();
    void logCubelInteraction (const juce::String& name);
    void browserChanged();

    PresetBrowserGUIState& browserState;
    Analytics& analytics;
    BoolParameter& synthEnabled;
    DrumPad::State& padState;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    ScopedConnection browserConnection, selectedPadConnection, padPresetConnection;
    CycleButtonManager cycleButtonManager;
    std::array<CubelParameterSlider, 3> sliders;
};
} // namespace kavi
