#pragma once

// The plug-in instance's view of the hardware-driver service: the list of
// connected units, the units granted to this instance, each unit's stored
// configuration (saved with the plug-in state as "CubelsClient"), the
// listener callbacks every received message turns into, and the requests the
// rest of the plug-in sends. Message thread only.

#include "kavi_khwd_client/KHWDClientConnection.h"
#include "kavi_khwd_client/KHWDProtocol.h"

#include <memory>
#include <vector>

namespace kavi
{
/** One description per "Cubel" child of the tree, in child order. */
std::vector<KHWDProtocol::Info> getRemoteCubelInfos (juce::ValueTree tree);
/** Appends deep copies of the message's "Cubel" children, the last first. */
void addCubelsToTopology (const juce::ValueTree& message, juce::ValueTree& topology);
/** Removes the unit of every child's "uid" from the topology. */
void removeCubelsFromTopology (const juce::ValueTree& message, juce::ValueTree& topology);

class KHWDClient : public KHWDClientConnection::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void topologyChanged (const std::vector<KHWDProtocol::Info>& allUnits) {}
        virtual void devicesAdded (const std::vector<KHWDProtocol::Info>& units) {}
        virtual void devicesRemoved (const std::vector<KHWDProtocol::Info>& units) {}
        virtual void devicesUpdated (const std::vector<KHWDProtocol::Info>& units) {}
        virtual void deviceActivated (KHWDProtocol::Info unit) {}
        virtual void deviceDeactivated (KHWDProtocol::Info unit) {}
        virtual void activatedCubelsChanged() {}
        virtual void receivedFullConfig (unsigned long long uid, const std::vector<ConfigMetaData>& items) {}
        virtual void receivedConfigVariableChange (unsigned long long uid, const ConfigMetaData& item) {}
        virtual void scriptUploadFinished (unsigned long long uid, const std::vector<ConfigMetaData>& items) {}
        virtual void batteryStatus (unsigned long long uid, float level, bool isCharging) {}
        virtual void touchChanged (const CubelSurface::Touch& touch) {}
        virtual void controlButtonChanged (const KHWDProtocol::ControlCubelEvent& event) {}
        virtual void handleProgramEvent (unsigned long long uid, const Cubel::ProgramEventMessage& event) {}
        virtual void connectionStatusChanged() {}
    };

    KHWDClient();
    ~KHWDClient() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void requestAllCubels();
    void requestCubel (unsigned long long uid, bool withStoredConfig, bool lock);
    void releaseCubel (unsigned long long uid);
    bool isCubelLocked (unsigned long long uid) const;

    void setConfigMetaData (unsigned long long uid, int index, int value);
    void setHeapInt (unsigned long long uid, int heapOffset, int value);
    void setHeapByte (unsigned long long uid, int heapOffset, juce::uint8 value);
    void setHeapBits (unsigned long long uid, int firstBit, int numBits, juce::uint32 value);
    void sendProgramEvent (unsigned long long uid, int value1, int value2, int value3);

    /** The unit's config node in the stored configuration, created when missing. */
    juce::ValueTree getOrCreateConfigNodeForUid (unsigned long long uid);
    /** The unit's config node, or an invalid tree; never creates one. */
    juce::ValueTree getConfigNodeForUid (unsigned long long uid) const;

    void storeIncomingCubelConfig (const juce::ValueTree& message);
    int removeMissingCubelsFromActiveList (const std::vector<KHWDProtocol::Info>& units);

    // KHWDClientConnection::Listener
    void connectionStatusChanged() override;
    void packageReceived (const juce::ValueTree& message) override;

    /** One description per "Cubel" child of the tree, in child order. */
    static std::vector<KHWDProtocol::Info> getRemoteCubelInfos (const juce::ValueTree& tree) { return kavi::getRemoteCubelInfos (tree); }
    /** The live list of connected units. */
    juce::ValueTree getDeviceList() const { return topology; }
    KHWDClientConnection& getConnection() noexcept { return *ownedConnection; }
    bool isActive (unsigned long long uid) const { return activeCubels.contains (uid); }

    /** The stored configuration, type "CubelsClient": the unit list (its first
        child at construction) and one "ConfigureCubel" node per unit. */
    juce::ValueTree clientConfig;
    /** The connected units ("Devices" with one "Cubel" record each). */
    juce::ValueTree topology;
    /** Uids of the units granted to this instance, in order of activation. */
    juce::Array<unsigned long long> activeCubels;

    // The names the processor core uses for the configuration tree and the
    // granted units.
    juce::ValueTree& tree = clientConfig;
    juce::Array<unsigned long long>& heldUnits = activeCubels;

private:
    std::unique_ptr<KHWDClientConnection> ownedConnection;

public:
    /** Every send goes through here. */
    KHWDClientConnection& connection;

protected:
    /** Sends one message to the service (tests capture it here). */
    virtual void sendToService (const juce::ValueTree& message);

private:
    juce::ValueTree findUnit (unsigned long long uid) const;
    static KHWDProtocol::Info describeUnit (const juce::ValueTree& unit, unsigned long long uid);
    void handleDeviceList (const juce::ValueTree& message);

    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (KHWDClient)
};
} // namespace kavi
