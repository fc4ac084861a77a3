#include "kavi_ostrel_plugin_core/state/CubelsStates.h"

#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"

namespace kavi
{
using Role = CubelsAssignmentState::AssignmentType;

const juce::Identifier CubelsAssignmentState::attachmentValueTreeId { "vktAttachment" };

const std::map<Role, juce::Identifier>& getAssignmentIds()
{
    static const std::map<Role, juce::Identifier> table {
        { Role::synthPlayer, "synthPlayer" },       { Role::synthMacroControl, "synthMacroControl" },
        { Role::vodivMacroControl, "vodivMacroControl" }, { Role::argeggiatorControl, "argeggiatorControl" },
        { Role::chordControl, "chordControl" },     { Role::grooveGenControl, "grooveGenControl" },
        { Role::liveCubel, "liveCubel" },
    };
    return table;
}

namespace
{
unsigned long long readUid (const juce::ValueTree& node)
{
    return (unsigned long long) (juce::int64) node.getProperty (KHWDProtocol::IDs::uid, 0);
}

std::optional<Role> roleFromText (const juce::String& text)
{
    for (const auto& [role, id] : getAssignmentIds())
        if (id.toString() == text)
            return role;
    return std::nullopt;
}
} // namespace

//==============================================================================
CubelsAssignmentState::CubelsAssignmentState (KHWDClient& c, OstrelPluginParameters& p) : client (c), parameters (p)
{
    client.addListener (this);
}

CubelsAssignmentState::~CubelsAssignmentState()
{
    client.removeListener (this);
    masterReference.clear();
}

juce::Array<Cubel::Type> CubelsAssignmentState::getAssignableCubelTypes (AssignmentType role)
{
    using T = Cubel::Type;
    switch (role)
    {
        case Role::none: return { T::pelloranCubel, T::granvellCubel, T::tembiKeysCubel, T::liveCubel, T::unknown };
        case Role::synthPlayer: return { T::pelloranCubel, T::granvellCubel, T::tembiKeysCubel };
        case Role::liveCubel: return { T::liveCubel };
        case Role::synthMacroControl:
        case Role::vodivMacroControl:
        case Role::argeggiatorControl:
        case Role::chordControl:
        case Role::grooveGenControl:
        case Role::general: return { T::pelloranCubel };
    }
    return {};
}

std::optional<KHWDProtocol::Info> CubelsAssignmentState::getCubelInfo (unsigned long long uid) const
{
    for (const auto& info : client.getRemoteCubelInfos (client.getDeviceList()))
        if (info.uid == uid)
            return info;
    return std::nullopt;
}

juce::Array<unsigned long long> CubelsAssignmentState::getAssignedUids (AssignmentType role) const
{
    const auto it = assignments.find (role);
    return it != assignments.end() ? it->second : juce::Array<unsigned long long>();
}

bool CubelsAssignmentState::areAnyCubelsOfTypeAssigned (AssignmentType role, Cubel::Type type) const
{
    for (auto uid : getAssignedUids (role))
        if (const auto info = getCubelInfo (uid); info.has_value() && info->type == type)
            return true;
    return false;
}

void CubelsAssignmentState::setCubelAssignment (unsigned long long uid, AssignmentType role)
{
    const auto info = getCubelInfo (uid);
    const auto type = info.has_value() ? info->type : Cubel::Type::unknown;
    if (! getAssignableCubelTypes (role).contains (type))
        return;

    auto& list = assignments[role];
    if (list.contains (uid))
        return;

    for (auto& [r, uids] : assignments)
        uids.removeAllInstancesOf (uid);

    if (role != Role::none && role != Role::general)
    {
        const auto ids = getAssignmentIds();
        const auto id = ids.find (role);
        auto node = client.getOrCreateConfigNodeForUid (uid);
        node.setProperty (attachmentValueTreeId, id != ids.end() ? id->second.toString() : juce::String(), nullptr);
        assignments[role].add (uid);
    }

    onAssignmentChanged (uid, role);
}

void CubelsAssignmentState::deviceActivated (KHWDProtocol::Info info)
{
    auto role = Role::none;
    switch (info.type)
    {
        case Cubel::Type::granvellCubel:
        case Cubel::Type::tembiKeysCubel: role = Role::synthPlayer; break;
        case Cubel::Type::liveCubel: role = Role::liveCubel; break;
        case Cubel::Type::pelloranCubel:
        {
            role = Role::synthPlayer;
            bool found = false;
            for (const auto& [r, uids] : assignments)
                if (r != Role::none && uids.contains (info.uid))
                {
                    role = r;
                    found = true;
                    break;
                }

            if (! found)
                for (auto child : client.tree)
                    if (child.hasType (KHWDProtocol::IDs::configureCubel) && readUid (child) == info.uid)
                    {
                        if (const auto stored = roleFromText (child[attachmentValueTreeId].toString()))
                            role = *stored;
                        break;
                    }
            break;
        }
        default: break;
    }
    setCubelAssignment (info.uid, role);
}

void CubelsAssignmentState::deviceDeactivated (KHWDProtocol::Info info)
{
    setCubelAssignment (info.uid, Role::none);
}

void CubelsAssignmentState::devicesRemoved (const std::vector<KHWDProtocol::Info>& units)
{
    for (const auto& unit : units)
        setCubelAssignment (unit.uid, Role::none);
}

void CubelsAssignmentState::connectionStatusChanged()
{
    if (client.getConnection().isConnected())
    {
        restoreAssignmentsFromClientConfig();
        return;
    }

    juce::Array<unsigned long long> all;
    for (const auto& [role, uids] : assignments)
        all.addArray (uids);
    for (auto uid : all)
        setCubelAssignment (uid, Role::none);
}

void CubelsAssignmentState::restoreAssignmentsFromClientConfig()
{
    const auto units = client.getRemoteCubelInfos (client.getDeviceList());
    for (auto child : client.tree)
    {
        const auto uid = readUid (child);
        const bool listed = std::any_of (units.begin(), units.end(), [uid] (const auto& info) { return info.uid == uid; });
        if (! listed || ! child.hasProperty (attachmentValueTreeId))
            continue;

        const auto role = roleFromText (child[attachmentValueTreeId].toString()).value_or (Role::none);
        if (role != Role::none)
            setCubelAssignment (uid, role);
    }
}

//==============================================================================
CubelsConnectivityState::CubelsConnectivityState (KHWDClient& c) : client (c)
{
    client.addListener (this);
    enabled.addListener (this);
    client.requestAllCubels();
}

CubelsConnectivityState::~CubelsConnectivityState()
{
    client.removeListener (this);
    const auto held = client.heldUnits;
    for (auto uid : held)
        client.releaseCubel (uid);
    enabled.removeListener (this);
}

void CubelsConnectivityState::devicesAdded (const std::vector<KHWDProtocol::Info>& units)
{
    if (holding)
        for (const auto& unit : units)
            client.requestCubel (unit.uid, false, false);
}

void CubelsConnectivityState::connectionStatusChanged()
{
    if (client.getConnection().isConnected() && holding)
        client.requestAllCubels();
}

void CubelsConnectivityState::valueChanged (juce::Value&)
{
    auto& connection = client.getConnection();
    if (! static_cast<bool> (enabled.getValue()))
    {
        connection.stayDisconnected = true;
        connection.stopTimer();
        connection.disconnect();
    }
    else if (! connection.isConnected())
    {
        connection.stayDisconnected = false;
        connection.timerCallback();
        connection.startTimer (KHWDClientConnection::retryIntervalMs);
    }
    onEnabledChanged();
}

//==============================================================================
MidiPanicker::MidiPanicker (KHWDClient& c, CubelsConnectivityState& connectivity, CubelsAssignmentState& assignment, MidiPanic& p)
    : client (c), panic (p)
{
    connectivityConnection = connectivity.onEnabledChanged.connect ([this, &connectivity] {
        if (! static_cast<bool> (connectivity.enabled.getValue()))
            sendPanic();
    });
    holdConnection = connectivity.onHoldingChanged.connect ([this] { sendPanic(); });
    assignmentConnection = assignment.onAssignmentChanged.connect ([this] (unsigned long long uid, Role role) { assignmentChanged (uid, role); });
    client.addListener (this);
}

MidiPanicker::~MidiPanicker()
{
    client.removeListener (this);
    unitsByRole.clear();
    heldTouches.clear();
}

void MidiPanicker::sendPanic()
{
    panic.sendMidiPanic();
    heldTouches.clear();
}

bool MidiPanicker::hasHeldTouches (unsigned long long uid) const
{
    const auto it = heldTouches.find (uid);
    return it != heldTouches.end() && ! it->second.isEmpty();
}

void MidiPanicker::touchChanged (const CubelSurface::Touch& touch)
{
    if (touch.isTouchStart)
        heldTouches[touch.cubelUID].add (touch.index);
    else if (touch.isTouchEnd)
        heldTouches[touch.cubelUID].removeFirstMatchingValue (touch.index);
}

void MidiPanicker::devicesRemoved (const std::vector<KHWDProtocol::Info>& units)
{
    for (const auto& unit : units)
        if (hasHeldTouches (unit.uid))
            sendPanic();
}

void MidiPanicker::scriptUploadFinished (unsigned long long uid, const std::vector<ConfigMetaData>&)
{
    if (unitsByRole[Role::synthPlayer].contains (uid) && hasHeldTouches (uid))
        sendPanic();
}

void MidiPanicker::assignmentChanged (unsigned long long uid, Role role)
{
    auto previous = Role::none;
    for (auto& [r, uids] : unitsByRole)
        if (uids.contains (uid))
        {
            previous = r;
            uids.removeAllInstancesOf (uid);
        }

    unitsByRole[role].addIfNotAlreadyThere (uid);

    if (hasHeldTouches (uid) && (int) role >= 2 && (int) previous <= 1)
        sendPanic();
}
} // namespace kavi
