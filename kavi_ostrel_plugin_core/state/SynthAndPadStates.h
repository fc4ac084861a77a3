#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_plugin_chain/SynthChainArranger.h"

#include <unordered_map>

namespace kavi
{
/** The instrument preset of the chain: loads presets into the chain's synth
    node and turns the arranger's reports into a signal with the whole preset. */
class SynthState : public SynthChainArranger::Listener
{
public:
    SynthState (KadiZeruvChainArranger& arranger, SoundLibrary& soundLibrary);
    ~SynthState() override;

    void setSynthPreset (const Preset& preset);
    void synthPresetChanged (const juce::String& presetUid) override;
    /** The uid of the chain's synth preset (empty when it has none). */
    juce::String getSynthPresetUid() const { return arranger.getSynthPresetUid(); }
    /** The library's preset of that uid (an empty preset when it has none). */
    Preset getSynthPreset() const { return soundLibrary.getPresetWithUid (getSynthPresetUid()); }

    PolicyMulticallback<detail::NoLockingPolicy, const Preset&> onPresetChanged;

private:
    KadiZeruvChainArranger& arranger;
    SoundLibrary& soundLibrary;
};

namespace DrumPad
{
enum class PartKind : int
{
    none = 0,
    kick = 1,
    snare = 2,
    hiHat = 3,
    cymbal = 4,
    tom = 5,
    perc = 6,
    fx = 7
};

/** Lower-case part names to kinds. */
const std::unordered_map<juce::String, PartKind>& getNameKindPairs();

/** What each of the sixteen pads holds, and which pad is selected. */
class State
{
public:
    struct PadData
    {
        params::DrumsSynth::Part& macros;
        Preset preset;
        PartKind kind = PartKind::none;
        int noteNumber = 36;
        int index = 0;
    };

    explicit State (std::array<params::DrumsSynth::Part, 16>& macros);

    void setPadPreset (int pad, const Preset& preset);
    /** Selects the pad (0 to 15) unless it is already selected. */
    void selectPad (int pad);

    std::vector<PadData> pads;
    int selectedPad = 0;

    PolicyMulticallback<detail::NoLockingPolicy> onSelectedPadChanged;
    PolicyMulticallback<detail::NoLockingPolicy, int, const Preset&> onPadPresetChanged;
    PolicyMulticallback<detail::NoLockingPolicy, const Preset&> onSelectedPadPresetChanged;
};
} // namespace DrumPad
} // namespace kavi
