#pragma once

// The services the processor core uses of its neighbours in one include: the
// stand-ins of subsystems not built yet (analytics, controller hardware, the
// editor's preset scroller below) and the real interfaces of the sound
// library, the engine's drum-kit interface, the MIDI effects and the scale
// table. Each stand-in has the interface the core calls, with its final
// signature; the subsystem that owns it replaces it.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/neighbours/AnalyticsStandIn.h"
#include "kavi_ostrel_plugin_core/neighbours/HardwareStandIns.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "kavi_sound_library/PresetLocations.h"
#include "kavi_sound_library/PresetParser.h"
#include "kavi_sound_library/PresetVersion.h"
#include "kavi_harmony/Scales.h"
#include "kavi_midi_effects/MidiEffectBases.h"
#include "synth_engine/BrimselSynth.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_sound_library/Soundpack.h"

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

//==============================================================================
namespace PresetList
{
/** Steps through a data source's list: the getter names the current preset,
    the setter makes another one current. */
class PresetScroller
{
public:
    using Setter = std::function<void (const Preset&)>;
    using Getter = std::function<Preset()>;

    PresetScroller (DataSource& dataSource, Setter setter, Getter getter);

    /** Hands the setter the preset after (or before) the current one in the
        list as last rebuilt, wrapping around at either end. A current preset
        that is not in the list counts as sitting just before the first entry
        (next: the first, previous: the last). An empty list changes nothing. */
    void setNextOrPreviousPreset (bool next);

private:
    DataSource& dataSource;
    Setter setter;
    Getter getter;

    JUCE_DECLARE_NON_COPYABLE (PresetScroller)
};
} // namespace PresetList
} // namespace kavi

