#pragma once

// The bindings of a card that can take a controller role: its assign button,
// dropping a dragged unit on it, and its border's pulse, glow and flash.

#include "kavi_cubels_gui/CubelDragTarget.h"
#include "kavi_ostrel_gui_framework/CardAttachments.h"
#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/state/GUIState.h"

#include <functional>
#include <memory>
#include <vector>

namespace kavi
{
class Navigator;

/** The animation state of a droppable card's border: the flash and glow of
    BorderAnimations, and a pulse while an acceptable unit is over the card. */
class AssignableBorderAnimations : public CubelDragTarget,
                                   public juce::Timer
{
public:
    explicit AssignableBorderAnimations (CubelDragBroadcaster& broadcaster);
    ~AssignableBorderAnimations() override;

    void cubelDragEntered (CubelDragTarget&, KHWDProtocol::Info) override;
    void cubelDragExited (CubelDragTarget&, KHWDProtocol::Info) override;
    void cubelDragDropped (CubelDragTarget&, KHWDProtocol::Info) override;
    void timerCallback() override;

    /** Flash + glow, plus 0.3 + 0.4 x pulse while the pulse runs. */
    float getLevel() const;

    CubelDragBroadcaster& broadcaster;
    PolicyMulticallback<detail::NoLockingPolicy> onChange;
    BorderAnimations animations;
    float phase = 0.0f;
    float pulse = 0.0f;

private:
    ScopedConnection animationsConnection;
};

/** Hands units dropped on a card to a callback. */
class CubelDropAttachment : public CubelDragTarget
{
public:
    CubelDropAttachment (CubelDragBroadcaster& broadcaster, std::function<void (KHWDProtocol::Info)> onDrop);
    ~CubelDropAttachment() override;

    void cubelDragDropped (CubelDragTarget&, KHWDProtocol::Info info) override;

    CubelDragBroadcaster& broadcaster;
    std::function<void (KHWDProtocol::Info)> onDrop;
};

/** The drop callback of a role: gives the dropped unit the role. */
std::function<void (KHWDProtocol::Info)> getDropAttachment (CubelsAssignmentState& state, CubelsAssignmentState::AssignmentType role);

namespace CardHelpers
{
/** The assign button's colour for a role. */
juce::Colour getAssignButtonColour (const OstrelGUIColours& colours, CubelsAssignmentState::AssignmentType role);

/** Keeps a card's assign button in step with its role: colour, assigned mark,
    enablement, and the click that opens the role's overlay. */
class AssignButtonAttachment
{
public:
    AssignButtonAttachment (Navigator& navigator, OstrelGUIColours& colours, CubelsConnectivityState& connectivity,
                            CubelsAssignmentState& state, CubelsAssignButton& button,
                            CubelsAssignmentState::AssignmentType role);
    ~AssignButtonAttachment();

private:
    void updateMark();

    Navigator& navigator;
    OstrelGUIColours& colours;
    CubelsAssignmentState& state;
    CubelsAssignButton& button;
    CubelsAssignmentState::AssignmentType role;
    ScopedConnection assignmentConnection, connectivityConnection, coloursConnection;
};

namespace detail
{
/** The glow while a role has units, and a flash when a unit is added to it. */
template <typename State, typename Role, typename Animations>
struct FlashAttachment
{
    State* state;
    Role role;
    Animations* animations;
    int lastCount = 0;

    /** Takes the role's current count and glow without flashing. */
    void syncWithoutFlash()
    {
        lastCount = state->getAssignedUids (role).size();
        auto& glow = animations->animations.assignedLevel;
        glow.stopTimer();
        glow.startValue = glow.endValue = glow.currentValue = lastCount > 0 ? 0.3f : 0.0f;
        glow.finished = true;
        animations->onChange();
    }

    void operator() (unsigned long long, typename State::AssignmentType)
    {
        const int n = state->getAssignedUids (role).size();
        const int old = std::exchange (lastCount, n);
        const float target = n > 0 ? 0.3f : 0.0f;
        auto& glow = animations->animations.assignedLevel;
        if (target != glow.currentValue)
            BorderAnimations::animate (glow, target, 200);
        if (old < n)
            BorderAnimations::animate (animations->animations.flash, 1.0f, 0.0f, 1500);
    }
};
} // namespace detail

/** Binds a plug-in card to its on/off parameter and its controller role. */
void appendPluginContainerAttachments (std::vector<std::unique_ptr<AttachmentBase>>& attachments,
                                       std::vector<ScopedConnection>& connections,
                                       juce::RangedAudioParameter& onOffParameter,
                                       Navigator& navigator,
                                       OstrelGUIColours& colours,
                                       CubelsConnectivityState& connectivity,
                                       CubelsAssignmentState& state,
                                       CubelsAssignmentState::AssignmentType role,
                                       PluginCardContainer& card,
                                       AssignableBorderAnimations& animations);
} // namespace CardHelpers
} // namespace kavi
