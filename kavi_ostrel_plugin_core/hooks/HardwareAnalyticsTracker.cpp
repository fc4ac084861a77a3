#include "kavi_ostrel_plugin_core/hooks/HardwareAnalyticsTracker.h"

namespace kavi
{
namespace
{
AnalyticsImpl::NameValuePair textProperty (const juce::String& name, const juce::String& text)
{
    return { name, { 0, text, {} } };
}
} // namespace

HardwareAnalyticsTracker::HardwareAnalyticsTracker (KHWDClient& c, CubelsAssignmentState& assignment, Analytics& a)
    : client (c), analytics (a)
{
    assignmentConnection = assignment.onAssignmentChanged.connect (
        [this] (unsigned long long uid, CubelsAssignmentState::AssignmentType role) { assignmentChanged (uid, role); });
    client.addListener (this);
}

HardwareAnalyticsTracker::~HardwareAnalyticsTracker()
{
    client.removeListener (this);
}

juce::String HardwareAnalyticsTracker::getCubelTypeName (Cubel::Type type)
{
    static const char* const names[] = { "unknown",     "pelloran cubel", "live cubel",     "loop cubel",        "developer control cubel",
                                         "touch cubel", "granvell cubel", "brisant cubel", "pelloran pro cubel" };
    const auto index = static_cast<int> (type);
    return juce::isPositiveAndBelow (index, (int) std::size (names)) ? juce::String (names[index]) : juce::String();
}

juce::String HardwareAnalyticsTracker::getModuleName (CubelsAssignmentState::AssignmentType role)
{
    switch (static_cast<int> (role))
    {
        case 1: return "synth player";
        case 2: return "synth macros";
        case 3: return "audio effects";
        case 4: return "arpeggiator";
        case 5: return "chorder";
        case 6: return "live cubel";
        case 7: return "groove generator";
        default: return "invalid";
    }
}

void HardwareAnalyticsTracker::logUnits (const juce::String& event, const std::vector<KHWDProtocol::Info>& units)
{
    for (const auto& unit : units)
        analytics.logEvent (event,
                            { textProperty ("device_id", juce::String ((juce::uint64) unit.uid)),
                              textProperty ("device_type", getCubelTypeName (unit.type)),
                              textProperty ("device_firmware_version", unit.cubelVersion) },
                            {});
}

void HardwareAnalyticsTracker::devicesAdded (const std::vector<KHWDProtocol::Info>& units) { logUnits ("hardware_connected", units); }
void HardwareAnalyticsTracker::devicesRemoved (const std::vector<KHWDProtocol::Info>& units) { logUnits ("hardware_disconnected", units); }

void HardwareAnalyticsTracker::assignmentChanged (unsigned long long uid, CubelsAssignmentState::AssignmentType role)
{
    const int value = static_cast<int> (role);
    if (value == 0 || value == 8)
        return;

    auto type = Cubel::Type::unknown;
    for (const auto& info : client.getRemoteCubelInfos (client.getDeviceList()))
        if (info.uid == uid)
        {
            type = info.type;
            break;
        }

    analytics.logEvent ("hardware_assigned",
                        { textProperty ("device_type", getCubelTypeName (type)), textProperty ("module_name", getModuleName (role)) },
                        {});
}
} // namespace kavi
