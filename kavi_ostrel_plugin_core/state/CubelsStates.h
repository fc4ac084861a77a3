#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_khwd_client/KHWDClient.h"
#include "kavi_khwd_client/KHWDProtocol.h"

#include <map>
#include <optional>

namespace kavi
{
class OstrelPluginParameters;

/** Which controller units hold which role, kept in the client's per-unit
    configuration so that it survives reconnection and is saved. Message thread. */
class CubelsAssignmentState : private KHWDClient::Listener
{
public:
    enum class AssignmentType : int
    {
        none = 0,
        synthPlayer = 1,
        synthMacroControl = 2,
        vodivMacroControl = 3,
        argeggiatorControl = 4,
        chordControl = 5,
        liveCubel = 6,
        grooveGenControl = 7,
        general = 8
    };

    /** The per-unit configuration property that holds the role's text. */
    static const juce::Identifier attachmentValueTreeId;

    CubelsAssignmentState (KHWDClient& client, OstrelPluginParameters& parameters);
    ~CubelsAssignmentState() override;

    void setCubelAssignment (unsigned long long uid, AssignmentType role);
    std::optional<KHWDProtocol::Info> getCubelInfo (unsigned long long uid) const;
    static juce::Array<Cubel::Type> getAssignableCubelTypes (AssignmentType role);
    bool areAnyCubelsOfTypeAssigned (AssignmentType role, Cubel::Type type) const;
    void restoreAssignmentsFromClientConfig();

    /** The units of a role, in the order they were given it. */
    juce::Array<unsigned long long> getAssignedUids (AssignmentType role) const;

    PolicyMulticallback<detail::NoLockingPolicy, unsigned long long, AssignmentType> onAssignmentChanged;

    // KHWDClient::Listener
    void devicesRemoved (const std::vector<KHWDProtocol::Info>& units) override;
    void deviceActivated (KHWDProtocol::Info info) override;
    void deviceDeactivated (KHWDProtocol::Info info) override;
    void connectionStatusChanged() override;

private:
    KHWDClient& client;
    OstrelPluginParameters& parameters;
    std::map<AssignmentType, juce::Array<unsigned long long>> assignments;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CubelsAssignmentState)
};

/** The texts by which controller roles are stored, in the order 1 to 5, 7, 6. */
const std::map<CubelsAssignmentState::AssignmentType, juce::Identifier>& getAssignmentIds();

/** Whether the instance talks to the hardware-driver service, and whether its
    editor currently holds the units. Message thread. */
class CubelsConnectivityState : private KHWDClient::Listener, private juce::Value::Listener
{
public:
    explicit CubelsConnectivityState (KHWDClient& client);
    ~CubelsConnectivityState() override;

    PolicyMulticallback<detail::NoLockingPolicy> onEnabledChanged;
    PolicyMulticallback<detail::NoLockingPolicy> onHoldingChanged;
    juce::Value enabled { juce::var (true) };
    bool holding = false;

    // KHWDClient::Listener
    void devicesAdded (const std::vector<KHWDProtocol::Info>& units) override;
    void connectionStatusChanged() override;

private:
    void valueChanged (juce::Value&) override;

    KHWDClient& client;
};

/** Sends a MIDI panic whenever a controller unit may have lost the chance to
    end its notes. Message thread. */
class MidiPanicker : private KHWDClient::Listener
{
public:
    MidiPanicker (KHWDClient& client, CubelsConnectivityState& connectivity, CubelsAssignmentState& assignment, class MidiPanic& panic);
    ~MidiPanicker() override;

    // KHWDClient::Listener
    void devicesRemoved (const std::vector<KHWDProtocol::Info>& units) override;
    void scriptUploadFinished (unsigned long long uid, const std::vector<ConfigMetaData>&) override;
    void touchChanged (const CubelSurface::Touch& touch) override;

private:
    void sendPanic();
    bool hasHeldTouches (unsigned long long uid) const;
    void assignmentChanged (unsigned long long uid, CubelsAssignmentState::AssignmentType role);

    KHWDClient& client;
    MidiPanic& panic;
    ScopedConnection connectivityConnection, holdConnection, assignmentConnection;
    std::map<CubelsAssignmentState::AssignmentType, juce::Array<unsigned long long>> unitsByRole;
    std::map<unsigned long long, juce::Array<int>> heldTouches;
};
} // namespace kavi
