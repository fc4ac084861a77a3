#pragma once

// The common frame of every device program: it listens to the driver client
// for its own unit, and once the unit reports its script loaded it turns
// refresh requests into one heap write per message-loop turn.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_khwd_client/KHWDClient.h"
#include "kavi_khwd_client/KHWDProtocol.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "kavi_sound_library/PresetScroller.h"

#include <juce_events/juce_events.h>

namespace kavi
{
class BaseProgram : public KHWDClient::Listener, public juce::AsyncUpdater
{
public:
    /** Registers with the client. */
    BaseProgram (KHWDClient& client, unsigned long long uid);
    /** Unregisters from the client and drops a pending refresh. Sends nothing. */
    ~BaseProgram() override;

    unsigned long long getUid() const noexcept { return uid; }
    bool isScriptUploaded() const noexcept { return scriptUploaded; }

    // KHWDClient::Listener: the events of this program's unit only.
    void receivedFullConfig (unsigned long long uid, const std::vector<ConfigMetaData>& items) override;
    void receivedConfigVariableChange (unsigned long long uid, const ConfigMetaData& item) override;
    void scriptUploadFinished (unsigned long long uid, const std::vector<ConfigMetaData>& items) override;
    void touchChanged (const CubelSurface::Touch& touch) override;
    void controlButtonChanged (const KHWDProtocol::ControlCubelEvent& event) override;
    void handleProgramEvent (unsigned long long uid, const Cubel::ProgramEventMessage& event) override;

protected:
    virtual void pushToHeap() {}
    virtual void makeAttachments() {}
    virtual void onScriptUploaded() {}
    virtual void onReceivedFullConfig (const std::vector<ConfigMetaData>&) {}
    virtual void onReceivedConfigVariableChange (const ConfigMetaData&) {}
    virtual void onScriptUploadFinished (const std::vector<ConfigMetaData>&) {}
    virtual void onTouchChanged (const CubelSurface::Touch&) {}
    virtual void onControlButtonChanged (const KHWDProtocol::ControlCubelEvent&) {}
    virtual void onProgramEvent (const Cubel::ProgramEventMessage&) {}

    /** Writes the heap, but only once the unit runs this program's script. */
    void handleAsyncUpdate() override;

    KHWDClient& client;
    const unsigned long long uid;
    bool scriptUploaded = false;

private:
    JUCE_DECLARE_NON_COPYABLE (BaseProgram)
};

/** Moves a touch-pad unit on to its next role when its mode button (control
    button 0) is released: drums, drum-part macros, effect pads, drums. */
class CycleButtonManager
{
public:
    CycleButtonManager (CubelsAssignmentState& assignmentState, unsigned long long uid);

    /** The role change is posted to the message thread, since it destroys the
        program that reports the button; it is dropped if the assignment state
        is gone by then. */
    void processEvent (unsigned long long eventUid, int buttonIndex, bool pressed);

    /** The role that follows the unit's current one. */
    static CubelsAssignmentState::AssignmentType getNextRole (const CubelsAssignmentState& state, unsigned long long uid);

private:
    CubelsAssignmentState& assignmentState;
    unsigned long long uid;
};

/** A unit's control-button index: the button number the service reports as
    the event's type. */
int getControlButtonIndex (const KHWDProtocol::ControlCubelEvent& event);
} // namespace kavi
