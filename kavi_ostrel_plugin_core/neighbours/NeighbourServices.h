#pragma once

// The services the processor core uses of its neighbours, in one include:
// the analytics facade, the controller-hardware client, the sound library,
// the engine's drum-kit interface, the MIDI effects, the scale table and the
// cards' preset scroller.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_khwd_client/DeviceManager.h"
#include "kavi_khwd_client/KHWDClient.h"
#include "kavi_khwd_client/KHWDProtocol.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_nexlo_api/AnalyticsConsent.h"
#include "kavi_nexlo_api/ProfileSource.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "kavi_sound_library/PresetLocations.h"
#include "kavi_sound_library/PresetParser.h"
#include "kavi_sound_library/PresetVersion.h"
#include "kavi_harmony/Scales.h"
#include "kavi_midi_effects/MidiEffectBases.h"
#include "synth_engine/BrimselSynth.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_sound_library/Soundpack.h"
#include "kavi_ostrel_plugin_cards/PresetScroller.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavi
{
//==============================================================================
namespace PresetHelpers
{
/** Type set, name and uid not empty, and its file exists and is not a folder. */
bool isUsable (const Preset& preset);
} // namespace PresetHelpers

} // namespace kavi

