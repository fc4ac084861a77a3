#pragma once

// The one TCP link to the hardware-driver service: connects on the loopback
// host, retries every two seconds while there is no link, frames outgoing
// trees, and reads incoming frames on its own thread, handing each decoded
// tree to the message thread. The service's header message announces the link
// to the listeners; nothing it sends before that counts.

#include "kavi_khwd_client/KHWDProtocol.h"
#include "kavi_khwd_client/ListenerArray.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace kavi
{
class KHWDClientConnection : public juce::Timer
{
public:
    static constexpr int retryIntervalMs = 2000;
    static constexpr int connectTimeoutMs = 10;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The service's header arrived, or the link was lost. */
        virtual void connectionStatusChanged() = 0;
        /** A message from the service, after its header. */
        virtual void packageReceived (const juce::ValueTree& message) = 0;
        /** A message was written completely to the service. */
        virtual void packageSent (const juce::ValueTree& message) {}
    };

    /** Starts the retry timer; the first attempt comes with its first tick. */
    KHWDClientConnection();
    ~KHWDClientConnection() override;

    /** Writes one message. Returns true when the whole frame was written; a
        failed or short write drops the link (the loss is reported and the
        retry timer restarts) and is not told to the listeners as sent. */
    bool sendValueTreeAsMessage (const juce::ValueTree& message);

    /** True while a socket is connected and its reader runs. */
    bool isConnected() const;
    /** True once the service's header arrived on the current link. */
    bool isAnnounced() const noexcept { return announced; }

    /** One connect attempt, when not connected. */
    void timerCallback() override;
    /** Closes the link; a made link reports its loss to the listeners. */
    void disconnect();

    /** Test seam: the port to connect to (the service's port by default). */
    void setPort (int newPort) noexcept { port = newPort; }
    int getPort() const noexcept { return port; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    ListenerArray<Listener> listeners;
    /** The header's "driverVersion"; empty before a header and after a loss. */
    juce::String driverVersion;
    /** While set, a lost link does not restart the retry timer. */
    bool stayDisconnected = false;

    /** The socket lock: held around connect, disconnect and every write. */
    juce::CriticalSection& getLock() noexcept { return socketLock; }

private:
    class Reader;
    struct Alive;

    void frameReceived (int link, juce::MemoryBlock payload);
    void linkEnded (int link, const juce::String& why);
    void closeLink (bool reportLoss, const juce::String& why);

    juce::CriticalSection socketLock;
    std::unique_ptr<juce::StreamingSocket> socket;
    std::unique_ptr<Reader> reader;
    std::shared_ptr<Alive> alive;
    int port = KHWDProtocol::port;
    int currentLink = 0;
    bool linkMade = false;
    bool announced = false;

    JUCE_DECLARE_NON_COPYABLE (KHWDClientConnection)
};
} // namespace kavi
