#pragma once

// The byte heap of a script running on a unit, as the plug-in's heap writes
// address it: "HeapInt" stores a 32-bit integer little-endian at a byte
// offset, "HeapByte" one byte, "HeapBits" a run of bits counted from bit 0 of
// byte 0 (bit n is bit n % 8 of byte n / 8). Writes outside the heap are
// dropped, as the unit drops them.

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

namespace kavi
{
class HeapImage
{
public:
    explicit HeapImage (int numBytes = 0) : bytes ((size_t) juce::jmax (0, numBytes), 0) {}

    int getSize() const noexcept { return (int) bytes.size(); }
    void resize (int numBytes) { bytes.resize ((size_t) juce::jmax (0, numBytes), 0); }

    uint8_t getHeapByte (int offset) const noexcept
    {
        return juce::isPositiveAndBelow (offset, getSize()) ? bytes[(size_t) offset] : 0;
    }

    int32_t getHeapInt (int offset) const noexcept
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= (uint32_t) getHeapByte (offset + i) << (8 * i);
        return (int32_t) value;
    }

    uint32_t getHeapBits (int firstBit, int numBits) const noexcept
    {
        uint32_t value = 0;
        for (int i = 0; i < juce::jmin (numBits, 32); ++i)
            if (getBit (firstBit + i))
                value |= 1u << i;
        return value;
    }

    void setHeapByte (int offset, uint8_t value) noexcept
    {
        if (juce::isPositiveAndBelow (offset, getSize()))
            bytes[(size_t) offset] = value;
    }

    void setHeapInt (int offset, int32_t value) noexcept
    {
        for (int i = 0; i < 4; ++i)
            setHeapByte (offset + i, (uint8_t) (((uint32_t) value >> (8 * i)) & 0xff));
    }

    void setHeapBits (int firstBit, int numBits, uint32_t value) noexcept
    {
        for (int i = 0; i < juce::jmin (numBits, 32); ++i)
            setBit (firstBit + i, ((value >> i) & 1u) != 0);
    }

    /** Applies one "HeapInt", "HeapByte" or "HeapBits" record; false for any
        other record. */
    bool apply (const juce::ValueTree& write)
    {
        const int offset = write.getProperty ("heapOffset", 0);
        const auto& value = write.getProperty ("value");
        if (write.hasType ("HeapInt"))
            setHeapInt (offset, (int32_t) (juce::int64) value);
        else if (write.hasType ("HeapByte"))
            setHeapByte (offset, (uint8_t) ((int) value & 0xff));
        else if (write.hasType ("HeapBits"))
            setHeapBits (offset, write.getProperty ("numBits", 0), (uint32_t) (juce::int64) value);
        else
            return false;
        return true;
    }

    const std::vector<uint8_t>& getBytes() const noexcept { return bytes; }

private:
    bool getBit (int bit) const noexcept { return bit >= 0 && ((getHeapByte (bit / 8) >> (bit % 8)) & 1) != 0; }

    void setBit (int bit, bool on) noexcept
    {
        if (bit < 0 || ! juce::isPositiveAndBelow (bit / 8, getSize()))
            return;
        auto& byte = bytes[(size_t) (bit / 8)];
        byte = on ? (uint8_t) (byte | (1u << (bit % 8))) : (uint8_t) (byte & ~(1u << (bit % 8)));
    }

    std::vector<uint8_t> bytes;
};
} // namespace kavi
