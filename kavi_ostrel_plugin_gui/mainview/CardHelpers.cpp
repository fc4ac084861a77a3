#include "kavi_ostrel_plugin_gui/mainview/CardHelpers.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_gui/Navigator.h"

#include <cmath>

namespace kavi
{
using Role = CubelsAssignmentState::AssignmentType;

//==============================================================================
AssignableBorderAnimations::AssignableBorderAnimations (CubelDragBroadcaster& b) : broadcaster (b)
{
    broadcaster.addDragListener (this);
    animationsConnection = animations.onChange.connect ([this] { onChange(); });
}

AssignableBorderAnimations::~AssignableBorderAnimations()
{
    stopTimer();
    broadcaster.removeDragListener (this);
}

void AssignableBorderAnimations::cubelDragEntered (CubelDragTarget&, KHWDProtocol::Info)
{
    startTimer (16);
}

void AssignableBorderAnimations::cubelDragExited (CubelDragTarget&, KHWDProtocol::Info)
{
    pulse = 0.0f;
    stopTimer();
    onChange();
}

void AssignableBorderAnimations::cubelDragDropped (CubelDragTarget& target, KHWDProtocol::Info info)
{
    cubelDragExited (target, info);
}

void AssignableBorderAnimations::timerCallback()
{
    phase = std::fmod (phase + 0.1f, 6.2831855f);
    pulse = std::sin (phase) * 0.5f + 0.5f;
    onChange();
}

float AssignableBorderAnimations::getLevel() const
{
    return animations.flash.currentValue + animations.assignedLevel.currentValue
           + (isTimerRunning() ? 0.3f + 0.39999998f * pulse : 0.0f);
}

//==============================================================================
CubelDropAttachment::CubelDropAttachment (CubelDragBroadcaster& b, std::function<void (KHWDProtocol::Info)> drop)
    : broadcaster (b), onDrop (std::move (drop))
{
    broadcaster.addDragListener (this);
}

CubelDropAttachment::~CubelDropAttachment()
{
    broadcaster.removeDragListener (this);
}

void CubelDropAttachment::cubelDragDropped (CubelDragTarget&, KHWDProtocol::Info info)
{
    if (onDrop)
        onDrop (info);
}

std::function<void (KHWDProtocol::Info)> getDropAttachment (CubelsAssignmentState& state, Role role)
{
    juce::WeakReference<CubelsAssignmentState> weak (&state);
    return [weak, role] (KHWDProtocol::Info info) {
        if (auto* s = weak.get())
            s->setCubelAssignment (info.uid, role);
    };
}

namespace CardHelpers
{
juce::Colour getAssignButtonColour (const OstrelGUIColours& colours, Role role)
{
    switch (role)
    {
        case Role::synthMacroControl:  return colours.main.first;
        case Role::vodivMacroControl:  return EffectColours::vodiv;
        case Role::argeggiatorControl: return EffectColours::arp;
        case Role::chordControl:       return EffectColours::chord;
        case Role::grooveGenControl:   return EffectColours::grooveGen;
        default:                       return {};
    }
}

AssignButtonAttachment::AssignButtonAttachment (Navigator& nav, OstrelGUIColours& c, CubelsConnectivityState& connectivity,
                                                CubelsAssignmentState& s, CubelsAssignButton& b, Role r)
    : navigator (nav), colours (c), state (s), button (b), role (r)
{
    assignmentConnection = state.onAssignmentChanged.connect ([this] (unsigned long long, Role) { updateMark(); });
    const auto updateEnablement = [this, &connectivity] { button.setEnabled ((bool) connectivity.enabled.getValue()); };
    connectivityConnection = connectivity.onEnabledChanged.connect (updateEnablement);
    coloursConnection = colours.onMainChanged.connect ([this] (const OstrelGUIColours::Main&) {
        button.setColour (getAssignButtonColour (colours, role));
    });
    button.onClick = [this] { navigator.showHardwareAssignmentOverlay (role, &button); };

    button.setColour (getAssignButtonColour (colours, role));
    updateMark();
    // The button shows whether the controller integration is on from the start.
    updateEnablement();
}

AssignButtonAttachment::~AssignButtonAttachment()
{
    button.onClick = nullptr;
    coloursConnection = Connection {};
    connectivityConnection = Connection {};
    assignmentConnection = Connection {};
}

void AssignButtonAttachment::updateMark()
{
    if (button.setAssigned (! state.getAssignedUids (role).isEmpty()))
        button.repaint();
}

void appendPluginContainerAttachments (std::vector<std::unique_ptr<AttachmentBase>>& attachments,
                                       std::vector<ScopedConnection>& connections,
                                       juce::RangedAudioParameter& onOffParameter,
                                       Navigator& navigator,
                                       OstrelGUIColours& colours,
                                       CubelsConnectivityState& connectivity,
                                       CubelsAssignmentState& state,
                                       Role role,
                                       PluginCardContainer& card,
                                       AssignableBorderAnimations& animations)
{
    attachments.push_back (std::make_unique<ErasedAttachment<PluginToggleAttachment>> (onOffParameter, card.onOffButton, nullptr, false));

    juce::Component::SafePointer<PluginCardContainer> safeCard (&card);
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<bool>>> (
        onOffParameter,
        [safeCard] (bool on) {
            if (safeCard == nullptr)
                return;
            safeCard->contentSlot.setEnabled (on);
            safeCard->cardTop.centreSlot.setEnabled (on);
        },
        SendInitialUpdate::yes));

    attachments.push_back (std::make_unique<ErasedAttachment<AssignButtonAttachment>> (navigator, colours, connectivity, state,
                                                                                       card.assignButton, role));

    connections.emplace_back (connectBorder (animations, card));

    detail::FlashAttachment<CubelsAssignmentState, Role, AssignableBorderAnimations> flash { &state, role, &animations, 0 };
    // The glow shows a role that already has units at once, without a flash.
    flash.syncWithoutFlash();
    connections.emplace_back (state.onAssignmentChanged.connect (flash));
}
} // namespace CardHelpers
} // namespace kavi
