#include "kavi_CUBELS_controllers/scripts/CubelOstrelConfigSynchroniser.h"

#include "kavi_CUBELS_controllers/scripts/QuilletLibrary.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"

namespace kavi
{
CubelOstrelConfigSynchroniser::CubelOstrelConfigSynchroniser (KHWDClient& c,
                                                              KeyboardState& keyboard,
                                                              MPEConfigurationState& mpe,
                                                              params::Global& global,
                                                              unsigned long long unit,
                                                              Type kind)
    : client (c), keyboardState (keyboard), mpeState (mpe), globalParameters (global), uid (unit), type (kind)
{
    octaveValue.referTo (keyboardState.hardwareOctave);
    hideModeValue.referTo (keyboardState.hideMode);
    mpeConnection = mpeState.configurationChanged.connect ([this] (MPEConfiguration) {
        if (ready)
            sendMidiSettingsUpdate();
    });
    client.addListener (this);
    octaveValue.addListener (this);
    hideModeValue.addListener (this);
}

CubelOstrelConfigSynchroniser::~CubelOstrelConfigSynchroniser()
{
    attachments.clear();
    keyboardState.removeHardwareKeyboardRange (keyboardRange);
    octaveValue.removeListener (this);
    hideModeValue.removeListener (this);
    client.removeListener (this);
    mpeConnection = ScopedConnection();
}

int CubelOstrelConfigSynchroniser::getHardwareOctave() const { return static_cast<int> (octaveValue.getValue()); }

int CubelOstrelConfigSynchroniser::getRoot() const
{
    return globalParameters.root != nullptr ? globalParameters.root->getIndex() : 0;
}

int CubelOstrelConfigSynchroniser::getScaleType() const
{
    return globalParameters.scale != nullptr ? globalParameters.scale->getIndex() : 0;
}

void CubelOstrelConfigSynchroniser::send (int item, int value)
{
    client.setConfigMetaData (uid, item, value);
}

void CubelOstrelConfigSynchroniser::becomeReady()
{
    if (ready)
        return;
    updateKeyboardMidiRange();
    sendInitialUpdate();
    initAttachments();
}

void CubelOstrelConfigSynchroniser::sendMidiSettingsUpdate()
{
    const auto config = mpeState.getCurrentConfig();
    const bool lower = config.zoneType == MPEConfiguration::ZoneType::lower;
    const int members = config.mpeNumNoteChannels;

    send (ConfigId::midiUseMPE, config.mpeEnabled ? 1 : 0);
    send (ConfigId::MPEZone, lower ? 0 : 1);
    send (ConfigId::midiChannelRange, members);
    if (config.mpeEnabled)
    {
        send (ConfigId::midiStartChannel, lower ? 2 : 15);
        send (ConfigId::midiEndChannel, lower ? members + 1 : 16 - members);
        send (ConfigId::pitchBendRange, config.mpePerNotePitchBendRange);
    }
    else
    {
        send (ConfigId::midiStartChannel, config.legacyChannelRange.getStart());
        send (ConfigId::midiEndChannel, config.legacyChannelRange.getEnd() - 1);
        send (ConfigId::pitchBendRange, config.legacyPitchBendRange);
    }
}

void CubelOstrelConfigSynchroniser::sendInitialUpdate()
{
    sendMidiSettingsUpdate();
    send (ConfigId::octave, getHardwareOctave() - 4);
    send (ConfigId::hideMode, static_cast<bool> (hideModeValue.getValue()) ? 1 : 0);
    if (type != Type::keyboard)
    {
        send (ConfigId::transpose, getRoot());
        send (ConfigId::scale, getScaleType());
    }
}

void CubelOstrelConfigSynchroniser::initAttachments()
{
    if (type != Type::keyboard && attachments.empty() && globalParameters.root != nullptr && globalParameters.scale != nullptr)
    {
        attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
            *globalParameters.root,
            [this] (float root) {
                send (ConfigId::transpose, juce::roundToInt (root));
                updateKeyboardMidiRange (juce::roundToInt (root));
            },
            SendInitialUpdate::no));
        attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
            *globalParameters.scale,
            [this] (float scale) {
                send (ConfigId::scale, juce::roundToInt (scale));
                updateKeyboardMidiRange();
            },
            SendInitialUpdate::no));
    }
    keyboardState.addHardwareKeyboardRange (keyboardRange);
    // The last of the three steps a program takes once its script is loaded:
    // from now on every change is sent.
    ready = true;
}

void CubelOstrelConfigSynchroniser::updateKeyboardMidiRange (std::optional<int> root)
{
    // The unit's lowest key plays C of the octave the unit is set to (octave
    // 0 starts at note 48), raised by the root on a touch-pad grid. Its keys
    // are chromatic on a keyboard and in hide mode step through the scale.
    const int octave = getHardwareOctave() - 4;
    int lowest = 48 + 12 * octave + (type == Type::grid ? root.value_or (getRoot()) : 0);
    int span = juce::jmax (0, keyCount - 1);

    if (type != Type::keyboard && static_cast<bool> (hideModeValue.getValue()) && keyCount > 0)
    {
        const auto& intervals = Scales::getIntervals (static_cast<Scales::Type> (getScaleType()));
        if (! intervals.empty())
        {
            const int count = (int) intervals.size();
            const int last = keyCount - 1;
            span = (last / count) * 12 + intervals[(size_t) (last % count)];
        }
    }

    lowest = juce::jlimit (0, 127, lowest);
    keyboardRange.setNotes (lowest, juce::jlimit (0, 127, lowest + span));
}

void CubelOstrelConfigSynchroniser::receivedConfigVariableChange (unsigned long long unit, const ConfigMetaData& item)
{
    if (! ready || unit != uid || item.index != (uint32_t) ConfigId::octave)
        return;
    octaveValue = item.value + 4;
}

void CubelOstrelConfigSynchroniser::handleProgramEvent (unsigned long long unit, const Cubel::ProgramEventMessage& event)
{
    if (unit != uid || event.values[0] != keyCountEvent)
        return;
    keyCount = event.values[1];
    updateKeyboardMidiRange();
}

void CubelOstrelConfigSynchroniser::valueChanged (juce::Value&)
{
    if (! ready)
        return;
    send (ConfigId::hideMode, static_cast<bool> (hideModeValue.getValue()) ? 1 : 0);
    send (ConfigId::octave, getHardwareOctave() - 4);
    updateKeyboardMidiRange();
}
} // namespace kavi
