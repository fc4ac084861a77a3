#pragma once

// A stand-in for the hardware-driver service, for tests: listens on a free
// loopback port, takes one client at a time, frames and unframes messages on
// its own (so tests see the wire as it is), answers requests as scripted and
// keeps a heap image per unit that the client's heap writes fill.

#include "kavi_khwd_client/HeapImage.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kavi::testing
{
class FakeDriverService : private juce::Thread
{
public:
    /** Listens on a free loopback port. */
    FakeDriverService();
    ~FakeDriverService() override;

    int getPort() const noexcept { return port; }

    //==========================================================================
    // Behaviour, set before the client connects
    /** The header sent on every new client; empty: none. */
    std::optional<juce::String> headerVersion { juce::String ("1.0.0") };
    /** A unit list sent right after the header, when valid. */
    juce::ValueTree devicesOnConnect;
    /** Units answered "Activate" (true) or "Denied" (false) on "RequestCubel";
        others get no answer. */
    std::map<unsigned long long, bool> grants;
    /** Answer a "Quillet" load with "ScriptLoaded" carrying the unit's
        stored config items. */
    bool replyScriptLoaded = true;
    /** The config items ("ConfigVariable" records) the service keeps per unit. */
    std::map<unsigned long long, juce::ValueTree> unitConfigs;
    /** Heap size of every unit's image. */
    int heapSize = 256;

    //==========================================================================
    bool waitForClient (int timeoutMs = 4000);
    bool hasClient() const;
    /** Messages received from the client, in order. */
    std::vector<juce::ValueTree> getReceived() const;
    /** Waits until at least `count` messages arrived. */
    bool waitForReceived (size_t count, int timeoutMs = 4000) const;
    void clearReceived();
    /** The unit's heap image. */
    HeapImage getHeap (unsigned long long uid) const;

    void send (const juce::ValueTree& message);
    void sendRaw (const void* data, size_t size);
    /** Closes the client's socket. */
    void closeClient();
    /** Stops listening and closes the client; `restart` listens on the same port. */
    void stop();
    bool restart();

    static juce::ValueTree makeUnit (unsigned long long uid, const juce::String& type, const juce::String& name = {});

private:
    void run() override;
    void serveClient (juce::StreamingSocket& client);
    void handle (const juce::ValueTree& message);
    bool listen();

    int port = 0;
    std::unique_ptr<juce::StreamingSocket> listener;
    std::shared_ptr<juce::StreamingSocket> client;
    mutable std::mutex lock;
    std::vector<juce::ValueTree> received;
    std::map<unsigned long long, HeapImage> heaps;
    juce::CriticalSection writeLock;
};
} // namespace kavi::testing
