#pragma once

// The FIFO's self-check, registered with the framework's unit tests (name
// "Bridge Message Fifo", category "App-Engine communication") by a static
// instance in BridgeMessageFifoTests.cpp.

#include "kavi_core_framework/fifo/BridgeMessageFifo.h"

namespace kavi
{
class BridgeMessageFifoTests : public juce::UnitTest
{
public:
    BridgeMessageFifoTests();

    /** The instance registered with the framework's unit tests. A binary that
        links this library statically keeps the registration only when it
        refers to something in this file: the plug-in does, through this. */
    static BridgeMessageFifoTests& getRegisteredInstance();

    void runTest() override;

    struct SmallTestItem
    {
        int value = -1;
        bool operator== (const SmallTestItem& o) const noexcept { return value == o.value; }
    };

    struct LargeTestItem
    {
        int a = -1, b = -1, c = -1;
        juce::String text;
        bool operator== (const LargeTestItem& o) const noexcept
        {
            return a == o.a && b == o.b && c == o.c && text == o.text;
        }
    };

private:
    template <typename Key, typename Item>
    void expectState (const BridgeMessageFifo<Key, Item>& fifo, int totalSize, int ready, int freeSpace);

    template <typename Item>
    void runMultiThreadedTest (int capacity, int numMessages);
};
} // namespace kavi
