#include "kavi_ostrel_plugin_core/state/OstrelState.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
gui::GUIState::GUIState (juce::UndoManager& um) : state (gui::ids::GUIState::typeId), undoManager (&um)
{
    state.addListener (this);
}

gui::GUIState::~GUIState()
{
    state.removeListener (this);
}

void gui::GUIState::addPropertyListener (Listener* listener, const juce::Identifier& property)
{
    if (listener != nullptr)
        propertyListeners[property].add (listener);
}

void gui::GUIState::removePropertyListener (Listener* listener, const juce::Identifier& property)
{
    propertyListeners[property].remove (listener);
}

void gui::GUIState::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    auto& listeners = propertyListeners[property];
    const auto value = tree.getProperty (property);
    listeners.call ([&] (Listener& l) { l.guiStatePropertyChanged (property, value); });
}

GUIState::GUIState (juce::UndoManager& um) : gui::GUIState (um)
{
    juce::ValueTree initial (gui::ids::GUIState::typeId);
    initial.setProperty (kavi::ids::GUIState::windowSize, juce::Rectangle<int>().toString(), nullptr);
    initial.setProperty (kavi::ids::GUIState::activeOverlayAdjacentBounds, juce::Rectangle<int>().toString(), nullptr);
    initial.setProperty (kavi::ids::GUIState::overlayIsActive, false, nullptr);
    state.copyPropertiesFrom (initial, nullptr);
}

void GUIState::applyNewState (juce::ValueTree newState)
{
    if (! newState.isValid() || ! newState.hasType (gui::ids::GUIState::typeId))
        return;
    state.copyPropertiesFrom (newState, nullptr);
}

juce::ValueTree GUIState::getSnapshot() const
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return state.createCopy();
    return view.getSnapshot();
}

KeyboardState::KeyboardState (DeviceManager& dm) : deviceManager (dm)
{
    autoConnect = deviceManager.getAutoConnect();
    autoConnect.addListener (this);
}

KeyboardState::~KeyboardState()
{
    cancelPendingUpdate();
    autoConnect.removeListener (this);
}

void KeyboardState::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (autoConnect))
        deviceManager.setAutoConnect (static_cast<bool> (value.getValue()));
}

void KeyboardState::addHardwareKeyboardRange (HardwareKeyboardRange& range)
{
    hardwareKeyboardRanges.addIfNotAlreadyThere (&range);
    range.addChangeListener (this);
    triggerAsyncUpdate();
}

void KeyboardState::removeHardwareKeyboardRange (HardwareKeyboardRange& range)
{
    hardwareKeyboardRanges.removeAllInstancesOf (&range);
    range.removeChangeListener (this);
    triggerAsyncUpdate();
}

void KeyboardState::handleAsyncUpdate()
{
    int lowest = 128, highest = 0;
    for (auto* range : hardwareKeyboardRanges)
    {
        lowest = juce::jmin (lowest, range->getRange().getStart());
        highest = juce::jmax (highest, range->getRange().getEnd());
    }
    combinedRange = { lowest, juce::jmax (lowest, highest) };
    keyboardRangeChanged (combinedRange);
}

//==============================================================================
OstrelMPEConfigurationState::OstrelMPEConfigurationState (params::Global& global) : mpeParameters (global)
{
    attachToParam (*mpeParameters.mpeEnabled);
    attachToParam (*mpeParameters.mpeZoneType);
    attachToParam (*mpeParameters.mpeNumberOfChannels);
    attachToParam (*mpeParameters.midiFirstChannel);
    attachToParam (*mpeParameters.midiLastChannel);
}

OstrelMPEConfigurationState::~OstrelMPEConfigurationState()
{
    while (! attachments.empty())
        attachments.pop_back();
    cancelPendingUpdate();
}

void OstrelMPEConfigurationState::attachToParam (juce::RangedAudioParameter& parameter)
{
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
        parameter, [this] (float) { triggerAsyncUpdate(); }, SendInitialUpdate::yes));
}

namespace
{
int readRounded (const juce::RangedAudioParameter& p) { return juce::roundToInt (p.convertFrom0to1 (p.getValue())); }
int readTruncated (const juce::RangedAudioParameter& p) { return static_cast<int> (p.convertFrom0to1 (p.getValue())); }
float readExact (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

void setParameter (juce::RangedAudioParameter& p, float value)
{
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}
} // namespace

MPEConfiguration OstrelMPEConfigurationState::getCurrentConfig() const
{
    MPEConfiguration config;
    config.mpeEnabled = readRounded (*mpeParameters.mpeEnabled) != 0;
    config.zoneType = static_cast<MPEConfiguration::ZoneType> (readRounded (*mpeParameters.mpeZoneType));
    config.mpeNumNoteChannels = readTruncated (*mpeParameters.mpeNumberOfChannels);
    config.mpePerNotePitchBendRange = mpePerNotePitchBendRange;
    config.mpeMasterPitchBendRange = mpeMasterPitchBendRange;
    config.legacyPitchBendRange = legacyPitchBendRange;
    const int first = readTruncated (*mpeParameters.midiFirstChannel);
    config.legacyChannelRange = { first, juce::jmax (readTruncated (*mpeParameters.midiLastChannel) + 1, first) };
    return config;
}

void OstrelMPEConfigurationState::setMPEEnabled (bool enabled)
{
    if (readRounded (*mpeParameters.mpeEnabled) != (enabled ? 1 : 0))
        setParameter (*mpeParameters.mpeEnabled, enabled ? 1.0f : 0.0f);
}

void OstrelMPEConfigurationState::setMPEZoneType (MPEConfiguration::ZoneType type)
{
    if (readRounded (*mpeParameters.mpeZoneType) != static_cast<int> (type))
        setParameter (*mpeParameters.mpeZoneType, (float) static_cast<int> (type));
}

void OstrelMPEConfigurationState::setMPENumChannels (int numChannels)
{
    if (readExact (*mpeParameters.mpeNumberOfChannels) != (float) numChannels)
        setParameter (*mpeParameters.mpeNumberOfChannels, (float) numChannels);
}

void OstrelMPEConfigurationState::setLegacyFirstAndLastChannel (int first, int last)
{
    if (readExact (*mpeParameters.midiFirstChannel) != (float) first)
        setParameter (*mpeParameters.midiFirstChannel, (float) first);
    if (readExact (*mpeParameters.midiLastChannel) != (float) last)
        setParameter (*mpeParameters.midiLastChannel, (float) last);
}

void OstrelMPEConfigurationState::setLegacyFirstChannel (int first)
{
    setLegacyFirstAndLastChannel (first, juce::jmax (first, readTruncated (*mpeParameters.midiLastChannel)));
}

void OstrelMPEConfigurationState::setLegacyLastChannel (int last)
{
    setLegacyFirstAndLastChannel (juce::jmin (last, readTruncated (*mpeParameters.midiFirstChannel)), last);
}

void OstrelMPEConfigurationState::setPitchBendRange (PitchBendRangeType type, int semitones)
{
    switch (type)
    {
        case PitchBendRangeType::legacy: legacyPitchBendRange = semitones; break;
        case PitchBendRangeType::mpePerNote: mpePerNotePitchBendRange = semitones; break;
        case PitchBendRangeType::mpeMaster: mpeMasterPitchBendRange = semitones; break;
    }
    triggerAsyncUpdate();
}

void OstrelMPEConfigurationState::resetToDefault()
{
    for (juce::RangedAudioParameter* p : { (juce::RangedAudioParameter*) mpeParameters.mpeEnabled, (juce::RangedAudioParameter*) mpeParameters.mpeZoneType,
                                           (juce::RangedAudioParameter*) mpeParameters.mpeNumberOfChannels,
                                           (juce::RangedAudioParameter*) mpeParameters.midiFirstChannel,
                                           (juce::RangedAudioParameter*) mpeParameters.midiLastChannel })
        p->setValueNotifyingHost (p->getDefaultValue());
    legacyPitchBendRange = mpePerNotePitchBendRange = mpeMasterPitchBendRange = 48;
    triggerAsyncUpdate();
}

OstrelState::OstrelState (juce::AudioProcessor& processor,
                          DeviceManager& deviceManager,
                          KadiZeruvChainArranger& arranger,
                          KHWDClient& client,
                          juce::UndoManager& undoManager,
                          SoundLibrary& soundLibrary)
    : synthState (arranger, soundLibrary),
      parameters (processor, undoManager),
      guiState (undoManager),
      vodivGUIState (guiState, parameters.vodiv),
      mpeConfigurationState (parameters.global),
      keyboardState (deviceManager),
      connectivityState (client),
      assignmentState (client, parameters),
      sharedInstanceState (mpeConfigurationState, parameters.global),
      modeMembers (parameters.drumsSynth.parts, guiState)
{
    if (client.getConnection().isConnected())
        assignmentState.connectionStatusChanged();
}
} // namespace kavi
