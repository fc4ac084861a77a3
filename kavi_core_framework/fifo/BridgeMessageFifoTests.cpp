#include "kavi_core_framework/fifo/BridgeMessageFifoTests.h"

namespace kavi
{
namespace
{
template <typename Item>
Item makeItem (int i);

template <>
int makeItem<int> (int i) { return i; }

template <>
BridgeMessageFifoTests::SmallTestItem makeItem<BridgeMessageFifoTests::SmallTestItem> (int i)
{
    return { i };
}

template <>
BridgeMessageFifoTests::LargeTestItem makeItem<BridgeMessageFifoTests::LargeTestItem> (int i)
{
    return { i, i + 1, i + 2, juce::String (i) };
}

/** Adds messages 0 ... n - 1 one at a time. When the ring is full it waits for
    the reader rather than dropping, so a busy machine cannot fail the check. */
template <typename Item>
class WriteThread : public juce::Thread
{
public:
    WriteThread (BridgeMessageFifo<int, Item>& f, int n) : juce::Thread ("Fifo writer"), fifo (f), numMessages (n) {}

    void run() override
    {
        juce::Array<BridgeMessage<int, Item>> one;
        one.resize (1);
        for (int i = 0; i < numMessages && ! threadShouldExit(); ++i)
        {
            one.getReference (0) = { i, makeItem<Item> (i) };
            while (fifo.getFreeSpace() < 1 && ! threadShouldExit())
                juce::Thread::yield();
            fifo.addToFifo (one, 1);
        }
    }

private:
    BridgeMessageFifo<int, Item>& fifo;
    const int numMessages;
};

BridgeMessageFifoTests registeredBridgeMessageFifoTests;
} // namespace

BridgeMessageFifoTests::BridgeMessageFifoTests()
    : juce::UnitTest ("Bridge Message Fifo", "App-Engine communication")
{
}

BridgeMessageFifoTests& BridgeMessageFifoTests::getRegisteredInstance()
{
    return registeredBridgeMessageFifoTests;
}

template <typename Key, typename Item>
void BridgeMessageFifoTests::expectState (const BridgeMessageFifo<Key, Item>& fifo, int totalSize, int ready, int freeSpace)
{
    expectEquals (fifo.getTotalSize(), totalSize,
                  "Fifo reports incorrect total size: should be " + juce::String (totalSize) + ", is " + juce::String (fifo.getTotalSize()));
    expectEquals (fifo.getNumReady(), ready,
                  "Fifo reports incorrect num of ready elements: should be " + juce::String (ready) + ", is " + juce::String (fifo.getNumReady()));
    expectEquals (fifo.getFreeSpace(), freeSpace,
                  "Fifo reports incorrect free space: should be " + juce::String (freeSpace) + ", is " + juce::String (fifo.getFreeSpace()));
}

template <typename Item>
void BridgeMessageFifoTests::runMultiThreadedTest (int capacity, int numMessages)
{
    BridgeMessageFifo<int, Item> fifo (capacity);
    WriteThread<Item> writer (fifo, numMessages);
    writer.startThread();

    juce::Array<BridgeMessage<int, Item>> out;
    int numRead = 0;
    bool allGood = true;
    for (;;)
    {
        if (fifo.readFromFifo (out, 1) == 1)
        {
            const auto& message = out.getReference (0);
            if (allGood && (message.key != numRead || ! (message.item == makeItem<Item> (numRead))))
            {
                expect (false, "Incorrect index of read item: should be " + juce::String (numRead) + ", is " + juce::String (message.key));
                allGood = false;
            }
            ++numRead;
            continue;
        }

        if (! writer.isThreadRunning() && fifo.getNumReady() == 0)
            break;

        juce::Thread::yield();
    }

    expect (numRead == numMessages, "Failed to read all ready items from the fifo");
    expectEquals (fifo.getNumReady(), 0);
    writer.stopThread (500);
}

void BridgeMessageFifoTests::runTest()
{
    using IntFifo = BridgeMessageFifo<int, int>;
    using IntMessage = BridgeMessage<int, int>;

    {
        beginTest ("Basic fifo properties");
        IntFifo fifo (4);
        expectState (fifo, 4, 0, 3);

        fifo.addToFifo ({ IntMessage { 0, 0 } }, 1);
        expectState (fifo, 4, 1, 2);

        fifo.addToFifo ({ IntMessage { 1, 1 }, IntMessage { 2, 2 } }, 2);
        expectState (fifo, 4, 3, 0);

        juce::Array<IntMessage> out;
        expect (fifo.readFromFifo (out, 1) != 0, "Failed to read element from fifo");
        expectEquals (out[0].key, 0, "Incorrect index of read item: should be 0, is " + juce::String (out[0].key));
        expectState (fifo, 4, 2, 1);

        expect (fifo.readFromFifo (out, 2) == 2, "Failed to read elements from fifo");
        expectEquals (out[0].key, 1, "Incorrect index of read item: should be 1, is " + juce::String (out[0].key));
        expectEquals (out[1].key, 2, "Incorrect index of read item: should be 2, is " + juce::String (out[1].key));
        expectState (fifo, 4, 0, 3);
    }

    {
        beginTest ("Write and read lots of elements, one by one");
        IntFifo fifo (2);
        juce::Array<IntMessage> one;
        one.resize (1);
        juce::Array<IntMessage> out;
        for (int i = 0; i < 10000; ++i)
        {
            one.getReference (0) = { i, i };
            fifo.addToFifo (one, 1);
            expectState (fifo, 2, 1, 0);
            if (fifo.readFromFifo (out, 1) == 0)
                expect (false, "Failed to read element from fifo");
            else if (out[0].key != i)
                expect (false, "Incorrect index of read item: should be " + juce::String (i) + ", is " + juce::String (out[0].key));
            expectState (fifo, 2, 0, 1);
        }
    }

    auto fillThenRead = [this] (auto itemTag, const char* name)
    {
        using Item = decltype (itemTag);
        beginTest (name);
        constexpr int capacity = 10000;
        BridgeMessageFifo<int, Item> fifo (capacity);
        juce::Array<BridgeMessage<int, Item>> one;
        one.resize (1);
        for (int i = 0; i < capacity - 1; ++i)
        {
            one.getReference (0) = { i, makeItem<Item> (i) };
            fifo.addToFifo (one, 1);
        }
        expectState (fifo, capacity, capacity - 1, 0);

        juce::Array<BridgeMessage<int, Item>> out;
        bool allGood = true;
        for (int i = 0; i < capacity - 1 && allGood; ++i)
        {
            if (fifo.readFromFifo (out, 1) == 0)
            {
                expect (false, "Failed to read element from fifo");
                allGood = false;
            }
            else if (out[0].key != i)
            {
                expect (false, "Incorrect index of read item: should be " + juce::String (i) + ", is " + juce::String (out[0].key));
                allGood = false;
            }
            else if (! (out[0].item == makeItem<Item> (i)))
            {
                expect (false, "Invalid item value");
                allGood = false;
            }
        }
        expectState (fifo, capacity, 0, capacity - 1);
    };

    fillThenRead (int {}, "Write lots of elements, then read them");
    fillThenRead (LargeTestItem {}, "Write lots of large elements, then read them");

    beginTest ("multi-threaded fifo tests: SmallTestItems");
    runMultiThreadedTest<SmallTestItem> (10000, 10000);
    runMultiThreadedTest<SmallTestItem> (100000, 100000);

    beginTest ("multi-threaded fifo tests: LargeTestItems");
    runMultiThreadedTest<LargeTestItem> (10000, 10000);
    runMultiThreadedTest<LargeTestItem> (100000, 100000);
}
} // namespace kavi
