#include "kavi_khwd_client/KHWDClientConnection.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace kavi
{
namespace
{
void logLink (const juce::String& text)
{
    juce::Logger::writeToLog ("KHWD connection: " + text);
}

/** Waits until the socket can be read (or written); 1 ready, 0 timed out, -1 failed. */
int waitForSocket (int handle, bool forReading, int timeoutMs)
{
    pollfd descriptor {};
    descriptor.fd = handle;
    descriptor.events = forReading ? POLLIN : POLLOUT;
    const int result = ::poll (&descriptor, 1, timeoutMs);
    if (result < 0)
        return errno == EINTR ? 0 : -1;
    if (result == 0)
        return 0;
    if ((descriptor.revents & (forReading ? POLLIN : POLLOUT)) != 0)
        return 1;
    return (descriptor.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? -1 : 0;
}

/** Writes the whole block or fails; never raises SIGPIPE. */
bool writeAll (int handle, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    while (done < size)
    {
       #ifdef MSG_NOSIGNAL
        const auto sent = ::send (handle, bytes + done, size - done, MSG_NOSIGNAL);
       #else
        const auto sent = ::send (handle, bytes + done, size - done, 0);
       #endif
        if (sent > 0)
        {
            done += (size_t) sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitForSocket (handle, false, 1000) > 0)
            continue;
        return false;
    }
    return true;
}
} // namespace

//==============================================================================
struct KHWDClientConnection::Alive
{
    std::atomic<bool> alive { true };
};

/** Reads frames from the socket and posts them, and the end of the link, to
    the message thread. It never calls the listeners itself. */
class KHWDClientConnection::Reader : public juce::Thread
{
public:
    Reader (int socketHandle, int linkNumber, std::shared_ptr<Alive> aliveFlag, KHWDClientConnection& connection)
        : juce::Thread ("KHWD reader"), handle (socketHandle), link (linkNumber), alive (std::move (aliveFlag)), owner (connection)
    {
    }

    ~Reader() override { stopThread (2000); }

    void run() override
    {
        const auto why = readFrames();
        if (threadShouldExit())
            return;
        post ([link = link, why] (KHWDClientConnection& c) { c.linkEnded (link, why); });
    }

private:
    juce::String readFrames()
    {
        uint8_t header[KHWDProtocol::frameHeaderSize];
        for (;;)
        {
            if (! readExactly (header, sizeof (header)))
                return "the service closed the link";

            const auto frame = KHWDProtocol::readFrameHeader (header);
            switch (frame.kind)
            {
                case KHWDProtocol::FrameHeader::Kind::badMagic:
                    logLink ("dropped eight bytes without the frame header number");
                    continue;
                case KHWDProtocol::FrameHeader::Kind::empty:
                    continue;
                case KHWDProtocol::FrameHeader::Kind::tooLong:
                    return "refused a payload of " + juce::String (frame.length) + " bytes (limit "
                           + juce::String (KHWDProtocol::maxPayloadBytes) + ")";
                case KHWDProtocol::FrameHeader::Kind::payload: break;
            }

            juce::MemoryBlock payload (frame.length);
            for (uint32_t done = 0; done < frame.length;)
            {
                const auto piece = juce::jmin ((uint32_t) KHWDProtocol::readChunkBytes, frame.length - done);
                if (! readExactly (static_cast<uint8_t*> (payload.getData()) + done, piece))
                    return "the link ended inside a frame";
                done += piece;
            }

            post ([link = link, p = std::move (payload)] (KHWDClientConnection& c) mutable { c.frameReceived (link, std::move (p)); });
        }
    }

    bool readExactly (uint8_t* destination, size_t count)
    {
        size_t done = 0;
        while (done < count)
        {
            if (threadShouldExit())
                return false;
            const int ready = waitForSocket (handle, true, 50);
            if (ready < 0)
                return false;
            if (ready == 0)
                continue;
            const auto got = ::recv (handle, destination + done, count - done, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (got <= 0)
                return false;
            done += (size_t) got;
        }
        return true;
    }

    template <typename Call>
    void post (Call&& call)
    {
        juce::MessageManager::callAsync ([a = alive, o = &owner, c = std::forward<Call> (call)]() mutable {
            if (a->alive)
                c (*o);
        });
    }

    const int handle;
    const int link;
    std::shared_ptr<Alive> alive;
    KHWDClientConnection& owner;
};

//==============================================================================
KHWDClientConnection::KHWDClientConnection() : alive (std::make_shared<Alive>())
{
    startTimer (retryIntervalMs);
}

KHWDClientConnection::~KHWDClientConnection()
{
    alive->alive = false;
    stopTimer();
    closeLink (false, {});
}

bool KHWDClientConnection::isConnected() const
{
    const juce::ScopedLock lock (socketLock);
    return socket != nullptr && socket->isConnected() && reader != nullptr && reader->isThreadRunning();
}

void KHWDClientConnection::timerCallback()
{
    if (isConnected())
        return;

    closeLink (true, "its reader had stopped");

    auto attempt = std::make_unique<juce::StreamingSocket>();
    if (! attempt->connect (KHWDProtocol::host, port, connectTimeoutMs))
        return;

    {
        const juce::ScopedLock lock (socketLock);
        socket = std::move (attempt);
        ++currentLink;
        linkMade = true;
        announced = false;
        reader = std::make_unique<Reader> (socket->getRawSocketHandle(), currentLink, alive, *this);
    }
    // The link counts as up for the listeners only once the header arrives.
    stopTimer();
    reader->startThread();
}

void KHWDClientConnection::disconnect()
{
    closeLink (true, "disconnected");
}

void KHWDClientConnection::closeLink (bool reportLoss, const juce::String& why)
{
    std::unique_ptr<Reader> oldReader;
    std::unique_ptr<juce::StreamingSocket> oldSocket;
    {
        const juce::ScopedLock lock (socketLock);
        oldReader = std::move (reader);
        if (oldReader != nullptr)
            oldReader->signalThreadShouldExit();
    }
    // The reader polls in short steps, so it ends promptly; the socket is
    // closed only after it has stopped using the handle.
    oldReader.reset();
    {
        const juce::ScopedLock lock (socketLock);
        oldSocket = std::move (socket);
        if (oldSocket != nullptr)
            oldSocket->close();
    }

    const bool wasMade = linkMade;
    linkMade = false;
    announced = false;
    ++currentLink;

    if (! reportLoss || ! wasMade)
        return;

    logLink ("link lost: " + why);
    driverVersion.clear();
    listeners.call ([] (Listener& l) { l.connectionStatusChanged(); });
    if (! stayDisconnected)
        startTimer (retryIntervalMs);
}

void KHWDClientConnection::linkEnded (int link, const juce::String& why)
{
    if (link == currentLink && linkMade)
        closeLink (true, why);
}

void KHWDClientConnection::frameReceived (int link, juce::MemoryBlock payload)
{
    if (link != currentLink)
        return;

    const auto message = KHWDProtocol::decodePayload (payload.getData(), payload.getSize());
    if (message.hasType (KHWDProtocol::IDs::driverHeader))
    {
        driverVersion = message.getProperty (KHWDProtocol::IDs::driverVersion, juce::String()).toString();
        announced = true;
        listeners.call ([] (Listener& l) { l.connectionStatusChanged(); });
        return;
    }

    if (! announced)
    {
        logLink ("dropped a \"" + message.getType().toString() + "\" message sent before the service's header");
        return;
    }

    listeners.call ([&message] (Listener& l) { l.packageReceived (message); });
}

bool KHWDClientConnection::sendValueTreeAsMessage (const juce::ValueTree& message)
{
    const auto frame = KHWDProtocol::encodeFrame (message);
    bool linked = false, written = false;
    {
        const juce::ScopedLock lock (socketLock);
        if (socket != nullptr && socket->isConnected())
        {
            linked = true;
            written = writeAll (socket->getRawSocketHandle(), frame.getData(), frame.getSize());
        }
    }

    if (written)
    {
        listeners.call ([&message] (Listener& l) { l.packageSent (message); });
        return true;
    }

    if (linked)
        closeLink (true, "a write of \"" + message.getType().toString() + "\" failed");
    return false;
}
} // namespace kavi
