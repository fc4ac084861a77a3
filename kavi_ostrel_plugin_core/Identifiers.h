#pragma once

// Process-wide names of the core's value-tree types and properties, the
// editor's tooltip texts, a few colours and the host-parameter ranges. They are
// created when the plug-in's code loads and shared by every instance.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <map>

#include "kavi_khwd_client/KHWDProtocol.h" // KHWDProtocol::IDs
#include "kavi_plugin_chain/PluginChain.h" // ids::PluginGraph

namespace kavi
{
namespace ids
{
inline const juce::Identifier KaviKelvaneOstrel { "KaviKelvaneOstrel" };
inline const juce::Identifier version { "version" };
inline const juce::Identifier ParameterState { "ParameterState" };

namespace OstrelState
{
inline const juce::Identifier typeId { "GUIState" };
}

namespace GUIState
{
inline const juce::Identifier windowSize { "windowSize" };
inline const juce::Identifier overlayIsActive { "overlayIsActive" };
inline const juce::Identifier activeOverlayAdjacentBounds { "activeOverlayAdjacentBounds" };
} // namespace GUIState

namespace KeyboardState
{
inline const juce::Identifier typeId { "keyboardState" };
inline const juce::Identifier hardwareOctave { "hardwareOctave" };
inline const juce::Identifier autoConnectToKaviSw { "autoConnect" };
} // namespace KeyboardState

namespace CubelsConnectivityState
{
inline const juce::Identifier typeId { "cubelsConnectivityState" };
inline const juce::Identifier enabled { "enabled" };
} // namespace CubelsConnectivityState

namespace MPEConfigurationState
{
inline const juce::Identifier typeId { "MPEConfiguration" };
}
} // namespace ids

namespace gui::ids::GUIState
{
inline const juce::Identifier typeId { "GUIState" };
}

// KHWDProtocol::IDs: the hardware-driver protocol's table, included above.

namespace MPEConfigurationValueTreeState::IDs
{
inline const juce::Identifier mpeEnabled { "MPEEnabled" };
inline const juce::Identifier mpeUpperZoneSelected { "MPEUpperZoneSelected" };
inline const juce::Identifier legacyFirstChannel { "LegacyFirstChannel" };
inline const juce::Identifier legacyLastChannel { "LegacyLastChannel" };
inline const juce::Identifier legacyPitchBendRange { "LegacyPitchBendRange" };
inline const juce::Identifier mpeNumNoteChannels { "MPENumNoteChannels" };
inline const juce::Identifier mpePerNotePitchBendRange { "MPEPerNotePitchBendRange" };
inline const juce::Identifier mpeMasterPitchBendRange { "MPEMasterPitchBendRange" };
} // namespace MPEConfigurationValueTreeState::IDs

namespace params
{
inline const juce::NormalisableRange<float> volumeRange { 0.0f, 1.0f, 0.0f, 1.0f };
inline const juce::NormalisableRange<float> bpmRange { 20.0f, 200.0f, 0.1f, 1.0f };
inline const juce::NormalisableRange<float> macroRange { 0.0f, 100.0f, 1.0f, 1.0f };
inline const juce::NormalisableRange<float> arpSwingRange { 0.0f, 1.0f, 0.01f, 1.0f };
} // namespace params

namespace AppNameLabels
{
inline const juce::String appNamePrefix { juce::String ("KAVI Kelvane").toUpperCase() };
}

namespace EffectColours
{
inline const juce::Colour chord { 0xFFF65FE7 };
inline const juce::Colour arp { 0xFFFFB41E };
inline const juce::Colour vodiv { 0xFFFF673C };
inline const juce::Colour grooveGen { 0xFFA18DFF };
} // namespace EffectColours
namespace LiveCubelColours
{
inline const juce::Colour offColour { 0xFFFFFFFF };
}
namespace DrumColours
{
inline const juce::Colour selectedPad { 0xFFFFFFFF };
}
namespace ScriptColours
{
inline const juce::Colour disabled { 0xFF515151 };
}
namespace BrisantColours
{
inline const juce::Colour pressed { 0xFFFFFFFF };
inline const juce::Colour chord { 0xFFBD10E0 };
inline const juce::Colour arp { 0xFFFFB41E };
} // namespace BrisantColours
// LiveCubelProgram::dimmingColour belongs to the live unit's program
// (kavi_CUBELS_controllers/programs/LiveCubelProgram.h).

/** The tooltip texts of the editor's controls. */
namespace OstrelTooltipCopy
{
inline const juce::String synthToggle { "Disable the synth engine if you wish to use the plug-in as just a MIDI effect" };
inline const juce::String synthMacroSlider { "Adjust the macro parameter for the selected part" };
inline const juce::String synthAssign { "Select here to assign Cubels to control the preset's macros or select the part to control" };
inline const juce::String bpmSpinner { "Select the global tempo" };
inline const juce::String bpmToggle { "Sync the plug-in's tempo to the host or disable to set the internal BPM" };
inline const juce::String transportToggle { "Disable for independent control of the Groove Engine's transport" };
inline const juce::String autoFilterToggle { "Filter presets automatically based on what KAVI Hardware you have connected" };
inline const juce::String vodivToggle { "Enable or disable the Audio Effects section" };
inline const juce::String vodivViewTabs { "Toggle between viewing all effects slots or finer control of a single slot " };
inline const juce::String vodivAssign { "Select here to assign Cubels to control the Audio effects section" };
inline const juce::String vodivXYPad { "Adjust two macro parameters simultaneously for the selected preset using the XY-pad" };
inline const juce::String vodivPresetSelector { "Select the effects preset for this slot" };
inline const juce::String vodivLatch { "Enable to allow the effect to stay active when control is released or disable for effects to be bypassed once released" };
inline const juce::String vodivShow { "Select the effects slot to control" };
inline const juce::String midiPanic { "Tap here to cancel any held notes" };
inline const juce::String audition { "Tap here to enable auditioning parts from the on-screen drum pad" };
inline const juce::String partToggle { "Cycle through the currently filtered part selection" };
inline const juce::String globalAssign { "Select here to view connected Cubels and assign them to different areas such as Kit Selector or Audio Effect Pads" };
inline const juce::String settingsButton { "Select here to find quick links to your account settings, Audio/MIDI settings and support pages" };
inline const juce::String goToProfile { "Click here to open up Nexlo to view and edit your profile" };
inline const juce::String deviceSettingsButton { "Click here to change your audio device and its settings, as well as select what MIDI devices are connected" };
inline const juce::String autoConnect { "Enable this to make sure KAVI Hardware always auto-connects to Kavi Kelvane Rodev when opened" };
inline const juce::String aboutButton { "Click here to view the version number and details of the build you have installed" };
inline const juce::String masterVolume { "Adjust the master volume of the plugin" };
inline const juce::String kitsBrowser { "Explore kits" };
inline const juce::String partsBrowser { "Explore and filter individual parts" };
inline const juce::String hardwareControl { "Enables full CUBELS integration inside Kavi Kelvane Rodev. Turn off to allow your devices to be integrated with other applications" };
inline const juce::String drumpad { "View incoming MIDI notes, including those from MIDI effects, or trigger notes on-screen" };
inline const juce::String hardwareSettingsButton { "Select here to adjust the MIDI settings of any connected Cubels" };
inline const juce::String hardwareUseMPE { "Select between MPE Mode, or single channel mode for any Cubels connected" };
inline const juce::String hardwareGlobalChannel { "Select between the lower or upper channel being the global channel " };
inline const juce::String hardwareNumChannels { "Select the MPE note channel range for your connected hardware" };
inline const juce::String hardwareSingleChannel { "Select the MIDI channel used for your connected hardware" };
inline const juce::String hardwareHideMode { "Optionally hide notes that fall outside the global scale on a connect Cubel" };
inline const juce::String browserFilterEngine { "Filter by the different Synth Engines included in Kavi Kelvane Ostrel" };
inline const juce::String browserFilterInstrument { "Filter by specific instrument types" };
inline const juce::String browserFilterSource { "Filter by specific source types" };
inline const juce::String browserFilterSoundpack { "Filter by specific installed soundpacks" };
inline const juce::String browserClearAllFilters { "Click here to remove all active filtering" };
inline const juce::String triadryAdaptiveVoicing { "Toggle on or off the automatic inversion and voicing of chords for more natural sounding chord progressions" };
inline const juce::String arpHoldButton { "Enable to allow notes to continue playing after them have been released" };
} // namespace OstrelTooltipCopy
} // namespace kavi
