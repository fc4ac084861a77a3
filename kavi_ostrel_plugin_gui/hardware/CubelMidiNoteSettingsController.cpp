#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsController.h"

namespace kavi
{
namespace
{
const int pitchBendRanges[] = { 2, 12, 24, 36, 48, 60, 72, 84, 96 };

void fill (juce::ComboBox& box, std::initializer_list<int> ids)
{
    box.clear (juce::dontSendNotification);
    for (int id : ids)
        box.addItem (juce::String (id), id);
}

void fillRange (juce::ComboBox& box, int first, int last)
{
    box.clear (juce::dontSendNotification);
    for (int id = first; id <= last; ++id)
        box.addItem (juce::String (id), id);
}

void fillPitchBend (juce::ComboBox& box)
{
    box.clear (juce::dontSendNotification);
    for (int id : pitchBendRanges)
        box.addItem (juce::String (id), id);
}
} // namespace

CubelMidiNoteSettingsController::CubelMidiNoteSettingsController (MPEConfigurationState& mpe, KeyboardState& keyboardState,
                                                                  CubelsAssignmentState& assignments, Analytics& analytics,
                                                                  CubelMidiNoteSettingsView& v)
    : mpeState (mpe), assignmentState (assignments), view (v), trackers (AnalyticsTracker::Configuration { analytics })
{
    assignmentConnection = assignmentState.onAssignmentChanged.connect (
        [this] (unsigned long long, CubelsAssignmentState::AssignmentType) { updateHideModeEnablement(); });
    configurationConnection = mpeState.configurationChanged.connect ([this] (MPEConfiguration config) { updateView (config); });

    initialiseView();
    updateHideModeEnablement();

    trackers.trackButtonToggledOn (view.mpeButton, "hardware_mpe_mode_toggled_on");
    trackers.trackButtonToggledOn (view.singleChannelButton, "hardware_single_channel_mode_toggled_on");
    trackers.trackComboBoxChanged (view.globalChannelBox, "hardware_mpe_global_channel_changed", "global_channel");
    trackers.trackComboBoxChanged (view.numChannelsBox, "hardware_mpe_num_channels", "num_channels");
    trackers.trackComboBoxChanged (view.perNotePitchbendBox, "hardware_mpe_per_note_pb_range", "range");
    trackers.trackComboBoxChanged (view.masterPitchbendBox, "hardware_mpe_master_pb_range", "range");
    trackers.trackComboBoxChanged (view.channelBox, "hardware_single_channel_changed", "channel_number");
    trackers.trackComboBoxChanged (view.pitchbendBox, "hardware_mpe_legacy_pb_range", "range");
    trackers.trackButtonToggledOnOrOff (view.hideModeSwitch, "hardware_hide_mode_toggled", {});

    view.hideModeSwitch.getToggleStateValue().referTo (keyboardState.hideMode);

    view.singleChannelButton.onClick = [this] { mpeState.setMPEEnabled (view.mpeButton.getToggleState()); };
    view.mpeButton.onClick = [this] { mpeState.setMPEEnabled (view.mpeButton.getToggleState()); };
    view.globalChannelBox.onChange = [this] {
        mpeState.setMPEZoneType (view.globalChannelBox.getSelectedId() == 1 ? MPEConfiguration::ZoneType::lower
                                                                            : MPEConfiguration::ZoneType::upper);
    };
    view.numChannelsBox.onChange = [this] { mpeState.setMPENumChannels (view.numChannelsBox.getSelectedId()); };
    view.channelBox.onChange = [this] {
        const int c = view.channelBox.getSelectedId();
        mpeState.setLegacyFirstAndLastChannel (c, c);
    };
    view.perNotePitchbendBox.onChange = [this] {
        mpeState.setPitchBendRange (MPEConfigurationState::PitchBendRangeType::mpePerNote, view.perNotePitchbendBox.getSelectedId());
    };
    view.masterPitchbendBox.onChange = [this] {
        mpeState.setPitchBendRange (MPEConfigurationState::PitchBendRangeType::mpeMaster, view.masterPitchbendBox.getSelectedId());
    };
    view.pitchbendBox.onChange = [this] {
        mpeState.setPitchBendRange (MPEConfigurationState::PitchBendRangeType::legacy, view.pitchbendBox.getSelectedId());
    };
    view.resetButton.onClick = [this] { mpeState.resetToDefault(); };
}

CubelMidiNoteSettingsController::~CubelMidiNoteSettingsController()
{
    view.hideModeSwitch.getToggleStateValue().referTo (juce::Value());
    view.singleChannelButton.onClick = nullptr;
    view.mpeButton.onClick = nullptr;
    for (auto* box : { &view.globalChannelBox, &view.numChannelsBox, &view.channelBox, &view.perNotePitchbendBox,
                       &view.masterPitchbendBox, &view.pitchbendBox })
        box->onChange = nullptr;
    view.resetButton.onClick = nullptr;
    configurationConnection = Connection {};
    assignmentConnection = Connection {};
}

void CubelMidiNoteSettingsController::initialiseView()
{
    fill (view.globalChannelBox, { 1, 16 });
    fillRange (view.numChannelsBox, 1, 15);
    fillPitchBend (view.perNotePitchbendBox);
    fillPitchBend (view.masterPitchbendBox);
    fillRange (view.channelBox, 1, 16);
    fillPitchBend (view.pitchbendBox);
    updateView (mpeState.getCurrentConfig());
}

void CubelMidiNoteSettingsController::updateView (const MPEConfiguration& config)
{
    view.mpeButton.setToggleState (config.mpeEnabled, juce::dontSendNotification);
    view.singleChannelButton.setToggleState (! config.mpeEnabled, juce::dontSendNotification);
    view.globalChannelBox.setSelectedId (config.getActiveZone().isLowerZone() ? 1 : 16, juce::dontSendNotification);
    view.numChannelsBox.setSelectedId (config.mpeNumNoteChannels, juce::dontSendNotification);
    view.perNotePitchbendBox.setSelectedId (config.mpePerNotePitchBendRange, juce::dontSendNotification);
    view.masterPitchbendBox.setSelectedId (config.mpeMasterPitchBendRange, juce::dontSendNotification);
    view.channelBox.setSelectedId (config.legacyChannelRange.getStart(), juce::dontSendNotification);
    view.pitchbendBox.setSelectedId (config.legacyPitchBendRange, juce::dontSendNotification);
    view.updateVisibleItems();
}

void CubelMidiNoteSettingsController::updateHideModeEnablement()
{
    const bool enabled = assignmentState.areAnyCubelsOfTypeAssigned (CubelsAssignmentState::AssignmentType::synthPlayer,
                                                                       Cubel::Type::pelloranCubel);
    view.hideModeLabel.setEnabled (enabled);
    view.hideModeSwitch.setEnabled (enabled);
}
} // namespace kavi
