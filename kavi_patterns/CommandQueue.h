#pragma once

// Commands from the message thread to the audio thread: a single-producer,
// single-consumer ring of variant slots, filled once at construction.

#include <juce_events/juce_events.h>

#include <atomic>
#include <variant>
#include <vector>

namespace kavi
{
template <typename... Commands>
class CommandQueue
{
public:
    using Slot = std::variant<std::monostate, Commands...>;

    explicit CommandQueue (int capacityToUse) : capacity (juce::jmax (2, capacityToUse)), slots ((size_t) capacity) {}
    ~CommandQueue() { masterReference.clear(); }

    /** From the message thread: queues the command, or drops it when full.
        From other threads: the push is posted to the message thread. */
    template <typename Command>
    void push (Command command)
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
        {
            juce::WeakReference<CommandQueue> weak (this);
            juce::MessageManager::callAsync ([weak, command] {
                if (auto* queue = weak.get())
                    queue->push (command);
            });
            return;
        }

        const int w = writePos.load (std::memory_order_relaxed);
        const int next = (w + 1) % capacity;
        if (next == readPos.load (std::memory_order_acquire))
            return; // full: dropped
        slots[(size_t) w] = Slot (std::in_place_type<Command>, command);
        writePos.store (next, std::memory_order_release);
    }

    /** Audio thread: applies every ready command in order. */
    template <typename Visitor>
    void drain (Visitor&& visitor)
    {
        const int r = readPos.load (std::memory_order_relaxed);
        const int w = writePos.load (std::memory_order_acquire);
        for (int i = r; i != w; i = (i + 1) % capacity)
            std::visit ([&] (auto& command) {
                if constexpr (! std::is_same_v<std::decay_t<decltype (command)>, std::monostate>)
                    visitor (command);
            }, slots[(size_t) i]);
        readPos.store (w, std::memory_order_release);
    }

    int getNumPending() const noexcept
    {
        const int r = readPos.load(), w = writePos.load();
        return (w - r + capacity) % capacity;
    }
    int getCapacity() const noexcept { return capacity; }

private:
    const int capacity;
    std::atomic<int> readPos { 0 }, writePos { 0 };
    std::vector<Slot> slots;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CommandQueue)
    JUCE_DECLARE_NON_COPYABLE (CommandQueue)
};
} // namespace kavi
