#include "kavi_CUBELS_controllers/programs/BaseProgram.h"

#include "kavi_ostrel_plugin_core/state/CubelsStates.h"

namespace kavi
{
BaseProgram::BaseProgram (KHWDClient& c, unsigned long long unitUid) : client (c), uid (unitUid)
{
    client.addListener (this);
}

BaseProgram::~BaseProgram()
{
    client.removeListener (this);
    cancelPendingUpdate();
}

void BaseProgram::receivedFullConfig (unsigned long long eventUid, const std::vector<ConfigMetaData>& items)
{
    if (eventUid == uid)
        onReceivedFullConfig (items);
}

void BaseProgram::receivedConfigVariableChange (unsigned long long eventUid, const ConfigMetaData& item)
{
    if (eventUid == uid)
        onReceivedConfigVariableChange (item);
}

void BaseProgram::scriptUploadFinished (unsigned long long eventUid, const std::vector<ConfigMetaData>& items)
{
    if (eventUid != uid)
        return;

    scriptUploaded = true;
    onScriptUploadFinished (items);
    onScriptUploaded();
    makeAttachments();
    triggerAsyncUpdate();
}

void BaseProgram::touchChanged (const CubelSurface::Touch& touch)
{
    if (touch.cubelUID == uid)
        onTouchChanged (touch);
}

void BaseProgram::controlButtonChanged (const KHWDProtocol::ControlCubelEvent& event)
{
    if (event.uid == uid)
        onControlButtonChanged (event);
}

void BaseProgram::handleProgramEvent (unsigned long long eventUid, const Cubel::ProgramEventMessage& event)
{
    if (eventUid == uid)
        onProgramEvent (event);
}

void BaseProgram::handleAsyncUpdate()
{
    if (scriptUploaded)
        pushToHeap();
}

//==============================================================================
CycleButtonManager::CycleButtonManager (CubelsAssignmentState& state, unsigned long long unitUid)
    : assignmentState (state), uid (unitUid)
{
}

CubelsAssignmentState::AssignmentType CycleButtonManager::getNextRole (const CubelsAssignmentState& state, unsigned long long unitUid)
{
    using Role = CubelsAssignmentState::AssignmentType;
    if (state.getAssignedUids (Role::synthPlayer).contains (unitUid))
        return Role::synthMacroControl;
    if (state.getAssignedUids (Role::synthMacroControl).contains (unitUid))
        return Role::vodivMacroControl;
    return Role::synthPlayer;
}

void CycleButtonManager::processEvent (unsigned long long eventUid, int buttonIndex, bool pressed)
{
    if (eventUid != uid || buttonIndex != 0 || pressed)
        return;

    juce::WeakReference<CubelsAssignmentState> state (&assignmentState);
    const auto unitUid = uid;
    juce::MessageManager::callAsync ([state, unitUid]
    {
        auto* s = state.get();
        if (s == nullptr)
            return;

        const auto info = s->getCubelInfo (unitUid);
        if (! info.has_value() || info->type != Cubel::Type::pelloran)
            return;

        s->setCubelAssignment (unitUid, getNextRole (*s, unitUid));
    });
}

int getControlButtonIndex (const KHWDProtocol::ControlCubelEvent& event)
{
    return event.type;
}
} // namespace kavi
