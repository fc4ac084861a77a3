#pragma once

#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_nexlo_api/Analytics.h"

namespace kavi
{
/** Reports controller units connected, disconnected and given a role as
    usage-analytics events. Message thread. */
class HardwareAnalyticsTracker : private KHWDClient::Listener
{
public:
    HardwareAnalyticsTracker (KHWDClient& client, CubelsAssignmentState& assignment, Analytics& analytics);
    ~HardwareAnalyticsTracker() override;

    static juce::String getCubelTypeName (Cubel::Type type);
    static juce::String getModuleName (CubelsAssignmentState::AssignmentType role);

    void devicesAdded (const std::vector<KHWDProtocol::Info>& units) override;
    void devicesRemoved (const std::vector<KHWDProtocol::Info>& units) override;

private:
    void logUnits (const juce::String& event, const std::vector<KHWDProtocol::Info>& units);
    void assignmentChanged (unsigned long long uid, CubelsAssignmentState::AssignmentType role);

    KHWDClient& client;
    Analytics& analytics;
    ScopedConnection assignmentConnection;
};
} // namespace kavi
