#pragma once

// Lock-free single-producer, single-consumer ring of small messages, through
// which the audio thread hands events to the message thread without waiting
// and without allocating slots.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

namespace kavi
{
/** One element of the FIFO: a key and an item travelling together. */
template <typename Key, typename Item>
struct BridgeMessage
{
    Key key {};
    Item item {};
};

/** Capacity N holds at most N - 1 messages: one slot always stays free so
    that a full ring and an empty one can be told apart.

    Exactly one thread adds (addToFifo) and exactly one thread reads
    (readFromFifo); either may ask for the counts. Each side publishes its
    position with one atomic store after its copies, so a stale view of the
    other side's position only makes the ring look fuller or emptier. */
template <typename Key, typename Item>
class BridgeMessageFifo
{
public:
    using Message = BridgeMessage<Key, Item>;

    explicit BridgeMessageFifo (int capacity)
        : size (capacity > 0 ? capacity : 1)
    {
        jassert (capacity > 0);
        slots.resize (size);
    }

    int getTotalSize() const noexcept   { return size; }

    int getNumReady() const noexcept
    {
        return readyCount (readPosition.load (std::memory_order_acquire),
                           writePosition.load (std::memory_order_acquire));
    }

    int getFreeSpace() const noexcept   { return size - getNumReady() - 1; }

    /** Writes the first `count` messages as one batch, or nothing when they
        do not all fit. A count beyond the array's size writes default
        messages for the missing elements. Allocates no slots. */
    void addToFifo (const juce::Array<Message>& messages, std::size_t count)
    {
        if (count == 0)
            return;

        if (static_cast<std::size_t> (juce::jmax (0, getFreeSpace())) < count)
            return;

        const int read = readPosition.load (std::memory_order_acquire);
        const int write = writePosition.load (std::memory_order_acquire);
        const int space = size - readyCount (read, write) - 1;
        const int toWrite = static_cast<int> (juce::jmin (count, static_cast<std::size_t> (juce::jmax (0, space))));

        const int firstRun = juce::jmin (size - write, toWrite);
        const int secondRun = juce::jmin (toWrite - firstRun, read);

        int source = 0;
        for (int i = 0; i < firstRun; ++i)
            copyIn (slots.getReference (write + i), messages, source++);
        for (int i = 0; i < secondRun; ++i)
            copyIn (slots.getReference (i), messages, source++);

        int newWrite = write + firstRun + secondRun;
        if (newWrite >= size)
            newWrite -= size;
        writePosition.exchange (newWrite);
    }

    /** Moves up to `maxCount` of the oldest messages to destination indices
        0, 1, ... (overwriting, or appending where the array is shorter) and
        returns how many it moved. Elements past the count are left alone. */
    int readFromFifo (juce::Array<Message>& destination, std::size_t maxCount)
    {
        const int read = readPosition.load (std::memory_order_acquire);
        const int write = writePosition.load (std::memory_order_acquire);
        const int ready = readyCount (read, write);
        const int toRead = static_cast<int> (juce::jmin (maxCount, static_cast<std::size_t> (ready)));

        const int firstRun = juce::jmin (size - read, toRead);
        const int secondRun = juce::jmin (toRead - firstRun, write);

        int target = 0;
        for (int i = 0; i < firstRun; ++i)
            copyOut (slots.getReference (read + i), destination, target++);
        for (int i = 0; i < secondRun; ++i)
            copyOut (slots.getReference (i), destination, target++);

        int newRead = read + firstRun + secondRun;
        if (newRead >= size)
            newRead -= size;
        readPosition.exchange (newRead);
        return firstRun + secondRun;
    }

private:
    int readyCount (int read, int write) const noexcept
    {
        const int ready = write - read;
        return ready < 0 ? ready + size : ready;
    }

    static void copyIn (Message& slot, const juce::Array<Message>& messages, int index)
    {
        if (index < messages.size())
            slot = messages.getReference (index);
        else
            slot = Message {};
    }

    static void copyOut (const Message& slot, juce::Array<Message>& destination, int index)
    {
        if (index < destination.size())
            destination.getReference (index) = slot;
        else
            destination.add (slot);
    }

    const int size;
    std::atomic<int> readPosition { 0 };
    std::atomic<int> writePosition { 0 };
    juce::Array<Message> slots;
};

} // namespace kavi
