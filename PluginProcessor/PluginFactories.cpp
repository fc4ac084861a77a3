#include "PluginProcessor/PluginFactories.h"

#include "kavi_CUBELS_controllers/CubelsAttachments.h"
#include "kavi_CUBELS_controllers/programs/PadColours.h"
#include "kavi_ostrel_plugin_cards/DrumpadView.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"

namespace kavi
{
std::unique_ptr<ControllerPrograms> KelvanePluginFactories::createControllerPrograms (CoreDependencyManager& core) const
{
    auto& state = core.state;
    auto programs = std::make_unique<CubelsAttachments> (
        core.hardwareClient,
        core.midiHooks,
        core.multiVodivManager,
        state.parameters,
        state.synthState,
        state.guiState,
        state.vodivGUIState,
        CubelsAttachments::ModeRefs { state.modeMembers.padState, state.modeMembers.presetBrowserGUIState, core.padPresetScroller },
        state.keyboardState,
        state.assignmentState,
        state.liveCubelModes,
        state.mpeConfigurationState,
        core.vodivDataSource,
        core.synthPresetScroller,
        core.soundLibrary.getFavourites(),
        core.analytics);
    // The device programs light the pads in the same part colours as the editor.
    CubelPadColours::setPartColourFunction (&DrumPad::getColour);
    return programs;
}

juce::AudioProcessorEditor* KelvanePluginFactories::createEditor (juce::AudioProcessor& processor, CoreDependencyManager& core) const
{
    return new OstrelPluginEditor (processor, core);
}

const OstrelPluginFactories& getPluginFactories()
{
    static const KelvanePluginFactories factories;
    return factories;
}
} // namespace kavi
