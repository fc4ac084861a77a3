#pragma once

#include <array>
#include <cstddef>

namespace kavi
{
/** A fixed-capacity array: a count and room for `Capacity` elements, all
    default-constructed up front. Never allocates. */
template <typename T, size_t Capacity>
class LimitedArray
{
public:
    static constexpr size_t capacity = Capacity;

    size_t size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    bool isFull() const noexcept { return count >= Capacity; }
    void clear() noexcept { count = 0; }

    /** Appends a copy; false (and nothing stored) when full. */
    bool add (const T& item)
    {
        if (count >= Capacity)
            return false;
        items[count++] = item;
        return true;
    }

    /** Makes the next element current and returns it (for non-copyable
        elements built in place); the array must not be full. */
    T& addInPlace() noexcept { return items[count++]; }

    void removeLast() noexcept
    {
        if (count > 0)
            --count;
    }

    T& operator[] (size_t i) noexcept { return items[i]; }
    const T& operator[] (size_t i) const noexcept { return items[i]; }

    T* begin() noexcept { return items.data(); }
    T* end() noexcept { return items.data() + count; }
    const T* begin() const noexcept { return items.data(); }
    const T* end() const noexcept { return items.data() + count; }

private:
    size_t count = 0;
    std::array<T, Capacity> items {};
};
} // namespace kavi
