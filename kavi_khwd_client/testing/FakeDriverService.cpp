#include "kavi_khwd_client/testing/FakeDriverService.h"

#include <sys/socket.h>

namespace kavi::testing
{
namespace
{
constexpr uint32_t magic = 0xF2B49E2Cu;

bool readExactly (juce::StreamingSocket& socket, void* destination, int count, juce::Thread& thread)
{
    auto* bytes = static_cast<char*> (destination);
    int done = 0;
    while (done < count)
    {
        if (thread.threadShouldExit())
            return false;
        const int ready = socket.waitUntilReady (true, 20);
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        const int got = socket.read (bytes + done, count - done, false);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

unsigned long long uidOf (const juce::ValueTree& tree)
{
    return (unsigned long long) (juce::int64) tree.getProperty ("uid", 0);
}
} // namespace

FakeDriverService::FakeDriverService() : juce::Thread ("fake driver service")
{
    listen();
    startThread();
}

FakeDriverService::~FakeDriverService()
{
    stop();
}

bool FakeDriverService::listen()
{
    listener = std::make_unique<juce::StreamingSocket>();
    if (! listener->createListener (port, "127.0.0.1"))
        return false;
    port = listener->getBoundPort();
    return true;
}

void FakeDriverService::stop()
{
    signalThreadShouldExit();
    if (listener != nullptr)
        listener->close();
    {
        const juce::ScopedLock sl (writeLock);
        if (client != nullptr)
            client->close();
    }
    stopThread (4000);
    listener.reset();
    const juce::ScopedLock sl (writeLock);
    client.reset();
}

bool FakeDriverService::restart()
{
    stop();
    if (! listen())
        return false;
    startThread();
    return true;
}

juce::ValueTree FakeDriverService::makeUnit (unsigned long long uid, const juce::String& type, const juce::String& name)
{
    juce::ValueTree unit ("Cubel");
    unit.setProperty ("uid", (juce::int64) uid, nullptr);
    unit.setProperty ("name", name.isEmpty() ? "unit " + juce::String ((juce::int64) uid) : name, nullptr);
    unit.setProperty ("type", type, nullptr);
    return unit;
}

void FakeDriverService::run()
{
    while (! threadShouldExit() && listener != nullptr)
    {
        if (listener->waitUntilReady (true, 20) <= 0)
            continue;
        std::shared_ptr<juce::StreamingSocket> accepted (listener->waitForNextConnection());
        if (accepted == nullptr)
            continue;
        {
            const juce::ScopedLock sl (writeLock);
            client = accepted;
        }
        if (headerVersion.has_value())
        {
            juce::ValueTree header ("KaviHardwareDriver");
            if (headerVersion->isNotEmpty())
                header.setProperty ("driverVersion", *headerVersion, nullptr);
            send (header);
        }
        if (devicesOnConnect.isValid())
            send (devicesOnConnect);

        serveClient (*accepted);
        const juce::ScopedLock sl (writeLock);
        if (client == accepted)
            client.reset();
    }
}

void FakeDriverService::serveClient (juce::StreamingSocket& socket)
{
    for (;;)
    {
        uint8_t header[8];
        if (! readExactly (socket, header, 8, *this))
            return;
        const auto length = (int32_t) juce::ByteOrder::littleEndianInt (header + 4);
        if (juce::ByteOrder::littleEndianInt (header) != magic || length <= 0 || length > (1 << 20))
            return;
        juce::MemoryBlock payload ((size_t) length);
        if (! readExactly (socket, payload.getData(), length, *this))
            return;
        const auto message = juce::ValueTree::readFromData (payload.getData(), payload.getSize());
        {
            std::lock_guard<std::mutex> guard (lock);
            received.push_back (message);
        }
        handle (message);
    }
}

void FakeDriverService::handle (const juce::ValueTree& message)
{
    const auto uid = uidOf (message);
    if (message.hasType ("RequestCubel"))
    {
        const auto grant = grants.find (uid);
        if (grant == grants.end())
            return;
        juce::ValueTree answer (grant->second ? "Activate" : "Denied");
        answer.setProperty ("uid", (juce::int64) uid, nullptr);
        if (grant->second)
            answer.setProperty ("locked", message.getProperty ("locked", false), nullptr);
        send (answer);
        return;
    }

    if (! message.hasType ("ConfigureCubel"))
        return;

    for (auto child : message)
    {
        if (child.hasType ("Quillet"))
        {
            if (! replyScriptLoaded)
                continue;
            juce::ValueTree loaded ("ScriptLoaded");
            loaded.setProperty ("uid", (juce::int64) uid, nullptr);
            if (auto config = unitConfigs.find (uid); config != unitConfigs.end())
                for (auto item : config->second)
                    loaded.appendChild (item.createCopy(), nullptr);
            send (loaded);
            continue;
        }

        std::lock_guard<std::mutex> guard (lock);
        auto heap = heaps.find (uid);
        if (heap == heaps.end())
            heap = heaps.emplace (uid, HeapImage (heapSize)).first;
        heap->second.apply (child);
    }
}

void FakeDriverService::send (const juce::ValueTree& message)
{
    juce::MemoryOutputStream payload;
    message.writeToStream (payload);
    juce::MemoryOutputStream frame;
    frame.writeInt ((int) magic);
    frame.writeInt ((int) payload.getDataSize());
    frame << payload.getMemoryBlock();
    sendRaw (frame.getData(), frame.getDataSize());
}

void FakeDriverService::sendRaw (const void* data, size_t size)
{
    const juce::ScopedLock sl (writeLock);
    if (client == nullptr || ! client->isConnected())
        return;
    auto* bytes = static_cast<const char*> (data);
    for (size_t done = 0; done < size;)
    {
       #ifdef MSG_NOSIGNAL
        const auto sent = ::send (client->getRawSocketHandle(), bytes + done, size - done, MSG_NOSIGNAL);
       #else
        const auto sent = ::send (client->getRawSocketHandle(), bytes + done, size - done, 0);
       #endif
        if (sent <= 0)
            return;
        done += (size_t) sent;
    }
}

void FakeDriverService::closeClient()
{
    const juce::ScopedLock sl (writeLock);
    if (client != nullptr)
        client->close();
}

bool FakeDriverService::waitForClient (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! hasClient())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

bool FakeDriverService::hasClient() const
{
    const juce::ScopedLock sl (writeLock);
    return client != nullptr && client->isConnected();
}

std::vector<juce::ValueTree> FakeDriverService::getReceived() const
{
    std::lock_guard<std::mutex> guard (lock);
    return received;
}

bool FakeDriverService::waitForReceived (size_t count, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (getReceived().size() < count)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

void FakeDriverService::clearReceived()
{
    std::lock_guard<std::mutex> guard (lock);
    received.clear();
}

HeapImage FakeDriverService::getHeap (unsigned long long uid) const
{
    std::lock_guard<std::mutex> guard (lock);
    const auto heap = heaps.find (uid);
    return heap != heaps.end() ? heap->second : HeapImage (heapSize);
}
} // namespace kavi::testing
