#include "kavi_internal_plugins/BasicPluginInstance.h"

#include <cstring>

namespace kavi
{
BasicPluginInstance::BasicPluginInstance (const juce::PluginDescription& d) : description (d) {}

void BasicPluginInstance::getStateInformation (juce::MemoryBlock& block)
{
    block.reset();
    juce::MemoryOutputStream stream (block, false);
    for (auto* parameter : getParameters())
        stream.writeFloat (parameter->getValue()); // little-endian
}

void BasicPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    juce::MemoryInputStream stream (data, static_cast<size_t> (sizeInBytes), false);
    for (auto* parameter : getParameters())
    {
        if (stream.getPosition() >= sizeInBytes)
            break;

        // A trailing fragment shorter than four bytes reads as 0.
        const auto bits = static_cast<uint32_t> (stream.readInt());
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        parameter->setValue (value);
    }
}

void BasicPluginInstance::fillInPluginDescription (juce::PluginDescription& out) const
{
    out = description;
}
} // namespace kavi
