#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_khwd_client/DeviceManager.h"
#include "kavi_khwd_client/KHWDClient.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_core_framework/state/ConstValueTreeView.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/state/GUIState.h"
#include "kavi_ostrel_plugin_core/state/SharedStates.h"
#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"
#include "kavi_ostrel_plugin_core/state/VodivStates.h"
#include "kavi_plugin_chain/SynthChainArranger.h"

namespace kavi
{
/** The settings of hardware keyboard controllers: octave, hide mode, the
    auto-connect switch for the maker's MIDI devices, and the union of the
    note ranges the connected keyboards cover. Message thread. */
class KeyboardState : private juce::Value::Listener, private juce::ChangeListener, private juce::AsyncUpdater
{
public:
    /** An int limited to [minimum, maximum]; every set notifies, changed or not. */
    class RangedValueSource : public juce::Value::ValueSource
    {
    public:
        RangedValueSource (int min, int max, int initial) : minimum (min), maximum (max), value (initial) {}
        juce::var getValue() const override { return value; }
        void setValue (const juce::var& newValue) override
        {
            value = juce::jlimit (minimum, maximum, static_cast<int> (newValue));
            sendChangeMessage (true);
        }

        const int minimum, maximum;
        int value;
    };

    explicit KeyboardState (DeviceManager& deviceManager);
    ~KeyboardState() override;

    juce::Value hardwareOctave { new RangedValueSource (0, 8, 4) };
    juce::Value hideMode { juce::var (false) };
    juce::Value autoConnect { juce::var (true) };

    void addHardwareKeyboardRange (HardwareKeyboardRange& range);
    void removeHardwareKeyboardRange (HardwareKeyboardRange& range);

    PolicyMulticallback<detail::NoLockingPolicy, juce::Range<int>> keyboardRangeChanged;
    juce::Range<int> getCombinedRange() const noexcept { return combinedRange; }

private:
    void valueChanged (juce::Value& value) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    DeviceManager& deviceManager;
    juce::Array<HardwareKeyboardRange*> hardwareKeyboardRanges;
    juce::Range<int> combinedRange;
};

/** The instance's MPE settings: five of them are host parameters, the three
    pitch-bend ranges plain members. Every change is announced once, later, on
    the message thread. */
class OstrelMPEConfigurationState : public MPEConfigurationState, private juce::AsyncUpdater
{
public:
    explicit OstrelMPEConfigurationState (params::Global& global);
    ~OstrelMPEConfigurationState() override;

    MPEConfiguration getCurrentConfig() const override;
    void setMPEEnabled (bool enabled) override;
    void setMPEZoneType (MPEConfiguration::ZoneType type) override;
    void setLegacyFirstAndLastChannel (int first, int last) override;
    void setLegacyFirstChannel (int first) override;
    void setLegacyLastChannel (int last) override;
    void setMPENumChannels (int numChannels) override;
    void setPitchBendRange (PitchBendRangeType type, int semitones) override;
    void resetToDefault() override;

private:
    void handleAsyncUpdate() override { configurationChanged (getCurrentConfig()); }
    void attachToParam (juce::RangedAudioParameter& parameter);

    params::Global& mpeParameters;
    int legacyPitchBendRange = 48, mpePerNotePitchBendRange = 48, mpeMasterPitchBendRange = 48;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
};

/** Every state object of one instance outside the processing chain. */
class OstrelState
{
public:
    OstrelState (juce::AudioProcessor& processor,
                 DeviceManager& deviceManager,
                 KadiZeruvChainArranger& arranger,
                 KHWDClient& client,
                 juce::UndoManager& undoManager,
                 SoundLibrary& soundLibrary);

    SynthState synthState;
    OstrelPluginParameters parameters;
    GUIState guiState;
    VodivGUIState vodivGUIState;
    OstrelMPEConfigurationState mpeConfigurationState;
    KeyboardState keyboardState;
    CubelsConnectivityState connectivityState;
    CubelsAssignmentState assignmentState;
    CubelStateManager<LiveCubelMode> liveCubelModes;
    SharedInstanceState sharedInstanceState;

    struct ModeMembers
    {
        ModeMembers (std::array<params::DrumsSynth::Part, 16>& macros, gui::GUIState& guiState)
            : padState (macros), presetBrowserGUIState (guiState) {}
        DrumPad::State padState;
        PresetBrowserGUIState presetBrowserGUIState;
    };
    ModeMembers modeMembers;

private:
    JUCE_DECLARE_NON_COPYABLE (OstrelState)
};
} // namespace kavi
