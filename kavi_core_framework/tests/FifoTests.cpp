#include "kavi_core_framework/fifo/BridgeMessageFifo.h"
#include "kavi_core_framework/fifo/BridgeMessageFifoTests.h"

#include <gtest/gtest.h>

using Fifo = kavi::BridgeMessageFifo<unsigned long, int>;
using Message = kavi::BridgeMessage<unsigned long, int>;

namespace
{
juce::Array<Message> batch (int firstKey, int count)
{
    juce::Array<Message> messages;
    for (int i = 0; i < count; ++i)
        messages.add ({ (unsigned long) (firstKey + i), 100 + firstKey + i });
    return messages;
}
} // namespace

TEST (BridgeMessageFifo, BatchThatDoesNotFitIsDroppedWhole)
{
    Fifo fifo (4);
    fifo.addToFifo (batch (0, 1), 1);
    ASSERT_EQ (fifo.getFreeSpace(), 2);

    fifo.addToFifo (batch (1, 3), 3); // free space is one short
    EXPECT_EQ (fifo.getNumReady(), 1);

    juce::Array<Message> out;
    EXPECT_EQ (fifo.readFromFifo (out, 10), 1);
    EXPECT_EQ (out[0].key, 0u);
}

TEST (BridgeMessageFifo, BatchAcrossTheEndIsSplitAndReadsBackInOrder)
{
    Fifo fifo (5);
    juce::Array<Message> out;
    fifo.addToFifo (batch (0, 3), 3);
    ASSERT_EQ (fifo.readFromFifo (out, 3), 3); // positions now at 3

    fifo.addToFifo (batch (10, 4), 4); // slots 3, 4, then 0, 1
    EXPECT_EQ (fifo.getNumReady(), 4);
    EXPECT_EQ (fifo.getFreeSpace(), 0);

    // A destination longer than the read keeps its tail; a shorter one grows.
    out = batch (90, 6);
    EXPECT_EQ (fifo.readFromFifo (out, 100), 4);
    ASSERT_EQ (out.size(), 6);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (out[i].key, (unsigned long) (10 + i));
        EXPECT_EQ (out[i].item, 110 + i);
    }
    EXPECT_EQ (out[4].key, 94u);

    juce::Array<Message> empty;
    EXPECT_EQ (fifo.readFromFifo (empty, 1), 0);
    EXPECT_TRUE (empty.isEmpty());
}

TEST (BridgeMessageFifo, CountBeyondTheArrayWritesDefaultMessages)
{
    Fifo fifo (8);
    fifo.addToFifo (batch (5, 1), 3);
    juce::Array<Message> out;
    ASSERT_EQ (fifo.readFromFifo (out, 3), 3);
    EXPECT_EQ (out[0].key, 5u);
    EXPECT_EQ (out[1].key, 0u);
    EXPECT_EQ (out[2].item, 0);
}

TEST (BridgeMessageFifo, RegisteredSelfCheckPasses)
{
    struct QuietRunner : juce::UnitTestRunner
    {
        void logMessage (const juce::String& message) override
        {
            if (message.contains ("FAILED") || message.contains ("!!!"))
                ADD_FAILURE() << message;
        }
    } runner;
    runner.setAssertOnFailure (false);

    kavi::BridgeMessageFifoTests selfCheck;
    EXPECT_EQ (selfCheck.getName(), "Bridge Message Fifo");
    EXPECT_EQ (selfCheck.getCategory(), "App-Engine communication");
    runner.runTests ({ &selfCheck });

    ASSERT_GT (runner.getNumResults(), 5);
    for (int i = 0; i < runner.getNumResults(); ++i)
    {
        const auto* result = runner.getResult (i);
        EXPECT_EQ (result->failures, 0) << result->subcategoryName;
        EXPECT_GT (result->passes, 0) << result->subcategoryName;
    }
}
