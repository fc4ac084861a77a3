#include <gtest/gtest.h>

#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_khwd_client/KHWDClientConnection.h"
#include "kavi_khwd_client/testing/FakeDriverService.h"

using namespace kavi;

namespace
{
void putLittleEndian (uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (uint8_t) (value >> (8 * i));
}
} // namespace
using kavi::testing::FakeDriverService;
using kavi::test::pumpFor;
using kavi::test::pumpUntil;

namespace
{
struct Recorder : KHWDClientConnection::Listener
{
    explicit Recorder (KHWDClientConnection& c) : connection (c) { connection.addListener (this); }
    ~Recorder() override { connection.removeListener (this); }

    void connectionStatusChanged() override { statuses.push_back (connection.isConnected()); }
    void packageReceived (const juce::ValueTree& message) override { received.push_back (message); }
    void packageSent (const juce::ValueTree& message) override { sent.push_back (message); }

    KHWDClientConnection& connection;
    std::vector<bool> statuses;
    std::vector<juce::ValueTree> received, sent;
};

juce::ValueTree message (const char* type, int value = 0)
{
    juce::ValueTree tree (type);
    tree.setProperty ("value", value, nullptr);
    return tree;
}

/** A connection aimed at the service's own port, linked at once. */
struct Linked
{
    explicit Linked (FakeDriverService& service)
    {
        connection.stopTimer();
        connection.setPort (service.getPort());
        connection.timerCallback();
    }

    KHWDClientConnection connection;
    Recorder recorder { connection };
};

std::vector<uint8_t> frameBytes (uint32_t magic, uint32_t length, const juce::ValueTree& payloadTree = {})
{
    std::vector<uint8_t> bytes (8);
    putLittleEndian (magic, bytes.data());
    putLittleEndian (length, bytes.data() + 4);
    if (payloadTree.isValid())
    {
        juce::MemoryOutputStream payload;
        payloadTree.writeToStream (payload);
        auto* data = static_cast<const uint8_t*> (payload.getData());
        bytes.insert (bytes.end(), data, data + payload.getDataSize());
    }
    return bytes;
}
} // namespace

TEST (KHWDClientConnection, WithoutServiceNothingIsToldAndRetriesGoOn)
{
    int freePort = 0;
    {
        FakeDriverService probe;
        freePort = probe.getPort();
    } // nothing listens there any more

    KHWDClientConnection connection;
    Recorder recorder (connection);
    EXPECT_TRUE (connection.isTimerRunning());
    EXPECT_EQ (connection.getTimerInterval(), KHWDClientConnection::retryIntervalMs);
    connection.setPort (freePort);
    connection.timerCallback();
    pumpFor (30);
    EXPECT_FALSE (connection.isConnected());
    EXPECT_TRUE (connection.isTimerRunning());
    EXPECT_TRUE (recorder.statuses.empty());

    EXPECT_FALSE (connection.sendValueTreeAsMessage (message ("Ping")));
    EXPECT_TRUE (recorder.sent.empty()) << "a message that was not written is not told as sent";
}

TEST (KHWDClientConnection, HeaderAnnouncesTheLinkAndOnlyLaterMessagesCount)
{
    FakeDriverService service;
    service.headerVersion.reset();
    Linked link (service);
    ASSERT_TRUE (link.connection.isConnected());
    EXPECT_FALSE (link.connection.isTimerRunning()) << "a made link stops the retries";
    ASSERT_TRUE (service.waitForClient());

    service.send (message ("Early"));
    pumpFor (50);
    EXPECT_TRUE (link.recorder.received.empty()) << "nothing counts before the service's header";
    EXPECT_TRUE (link.recorder.statuses.empty());

    juce::ValueTree header ("KaviHardwareDriver");
    header.setProperty ("driverVersion", "2.3.4", nullptr);
    service.send (header);
    service.send (message ("Late", 5));
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.received.size() == 1; }));
    EXPECT_EQ (link.recorder.statuses, std::vector<bool> { true });
    EXPECT_EQ (link.connection.driverVersion, "2.3.4");
    EXPECT_TRUE (link.recorder.received[0].isEquivalentTo (message ("Late", 5)));

    // A second header without a version is told again and clears it.
    service.send (juce::ValueTree ("KaviHardwareDriver"));
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 2; }));
    EXPECT_TRUE (link.connection.driverVersion.isEmpty());

    // Sending writes exactly one frame per message and tells it as sent.
    EXPECT_TRUE (link.connection.sendValueTreeAsMessage (message ("Hello", 7)));
    ASSERT_TRUE (service.waitForReceived (1));
    EXPECT_TRUE (service.getReceived()[0].isEquivalentTo (message ("Hello", 7)));
    ASSERT_EQ (link.recorder.sent.size(), 1u);
}

TEST (KHWDClientConnection, BadFramesAreSkippedAndLossesReportedOnce)
{
    FakeDriverService service;
    Linked link (service);
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 1; }));

    // Wrong header number: eight bytes dropped, reading goes on. Zero and
    // negative lengths carry nothing. Then one good frame.
    for (const auto& bytes : { frameBytes (0x12345678u, 0), frameBytes (0xF2B49E2Cu, 0), frameBytes (0xF2B49E2Cu, 0x80000000u) })
        service.sendRaw (bytes.data(), bytes.size());
    juce::MemoryOutputStream payload;
    message ("Good", 1).writeToStream (payload);
    const auto good = frameBytes (0xF2B49E2Cu, (uint32_t) payload.getDataSize(), message ("Good", 1));
    service.sendRaw (good.data(), good.size());
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.received.size() == 1; }));
    EXPECT_EQ (link.recorder.received[0].getType().toString(), "Good");
    EXPECT_TRUE (link.connection.isConnected());

    // A length beyond the cap is refused: the link is dropped and the loss
    // told once, with the retry timer running again.
    const auto huge = frameBytes (0xF2B49E2Cu, 0x7ffffff0u);
    service.sendRaw (huge.data(), huge.size());
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 2; }));
    EXPECT_EQ (link.recorder.statuses, (std::vector<bool> { true, false }));
    EXPECT_TRUE (link.connection.driverVersion.isEmpty());
    EXPECT_TRUE (link.connection.isTimerRunning());
    EXPECT_EQ (link.connection.getTimerInterval(), KHWDClientConnection::retryIntervalMs);
    pumpFor (50);
    EXPECT_EQ (link.recorder.statuses.size(), 2u) << "one report per lost link";

    // The next attempt links again; the service closing in the middle of a
    // frame is a loss like any other.
    link.connection.timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 3; }));
    const auto half = frameBytes (0xF2B49E2Cu, 100);
    service.sendRaw (half.data(), half.size());
    service.sendRaw ("abc", 3);
    service.closeClient();
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 4; }));
    EXPECT_FALSE (link.recorder.statuses.back());
    EXPECT_TRUE (link.recorder.received.size() == 1);
}

TEST (KHWDClientConnection, ServiceRestartIsFoundByTheNextRetry)
{
    FakeDriverService service;
    Linked link (service);
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 1; }));

    service.stop();
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 2; }));
    EXPECT_FALSE (link.connection.isConnected());

    // Writing into a link the peer has closed must neither raise a signal nor
    // count as sent.
    link.connection.sendValueTreeAsMessage (message ("Lost"));
    EXPECT_TRUE (link.recorder.sent.empty());

    ASSERT_TRUE (service.restart());
    link.connection.timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 3; }));
    EXPECT_TRUE (link.connection.isConnected());
    EXPECT_EQ (link.connection.driverVersion, "1.0.0");
}

TEST (KHWDClientConnection, SwitchingOffReportsTheLossAndStopsRetrying)
{
    FakeDriverService service;
    Linked link (service);
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 1; }));

    link.connection.stayDisconnected = true;
    link.connection.stopTimer();
    link.connection.disconnect();
    EXPECT_EQ (link.recorder.statuses, (std::vector<bool> { true, false }));
    EXPECT_FALSE (link.connection.isTimerRunning());
    link.connection.disconnect();
    pumpFor (30);
    EXPECT_EQ (link.recorder.statuses.size(), 2u) << "no link, no second report";

    link.connection.stayDisconnected = false;
    link.connection.timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 3; }));
}

TEST (KHWDClientConnection, DestroyedConnectionTellsNothingMore)
{
    FakeDriverService service;
    std::vector<bool> statuses;
    {
        Linked link (service);
        ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 1; }));
        service.send (message ("Pending"));
        juce::Thread::sleep (30); // the reader posts it; the connection goes first
        statuses = link.recorder.statuses;
    }
    pumpFor (50); // a posted frame of the destroyed connection must be dropped
    EXPECT_EQ (statuses.size(), 1u);
}

TEST (KHWDClientConnection, FailedWritesAreReportedNotToldAsSent)
{
    FakeDriverService service;
    Linked link (service);
    ASSERT_TRUE (pumpUntil ([&] { return link.recorder.statuses.size() == 1; }));

    // The service goes away; until the loss is delivered the socket is still
    // there, and writing into it fails once the peer has reset the link.
    service.closeClient();
    int written = 0;
    bool failed = false;
    for (int attempt = 0; attempt < 200 && ! failed; ++attempt)
    {
        if (link.connection.sendValueTreeAsMessage (message ("Probe", attempt)))
            ++written;
        else
            failed = true;
        juce::Thread::sleep (5);
    }
    ASSERT_TRUE (failed);
    EXPECT_EQ ((int) link.recorder.sent.size(), written) << "only complete writes are told as sent";
    EXPECT_EQ (link.recorder.statuses, (std::vector<bool> { true, false })) << "the failed write drops the link";
    EXPECT_TRUE (link.connection.isTimerRunning());
    pumpFor (50);
    EXPECT_EQ (link.recorder.statuses.size(), 2u) << "the reader's own report of the same loss is not repeated";
}
