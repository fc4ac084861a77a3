#pragma once

#include "kavi_vodiv_core/VodivAudioProcessor.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own pump of the Linux message queue (modal loops are off).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kavi::vodiv::test
{
inline void setPlain (ModdableParameter& p, float plain)
{
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
}

inline ModdableParameter& rackParameter (VodivAudioProcessor& rack, const ParameterIdentifier& id)
{
    return rack.getModel().getParameters().get (id);
}

inline SlotState slotOf (Effect::Kind kind, juce::uint32 nodeId = 0)
{
    return { Effect::getIdentifier (kind), {}, {}, nodeId };
}

/** Adds an enabled target with the given amplitude to a map. */
inline MapParameters& addTarget (ModMap& map, ParamID key, float amplitude)
{
    map.add (key);
    auto* record = map.find (key);
    record->setAmplitude (amplitude);
    record->setEnabled (true);
    return *record;
}

inline void runMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** A prepared stereo rack. */
struct Rack
{
    explicit Rack (double rate = 44100.0, int block = 512, VodivModel::Memories m = VodivModel::Memories::none)
        : processor (m)
    {
        processor.setPlayConfigDetails (2, 2, rate, block);
        processor.prepareToPlay (rate, block);
    }

    VodivModel& model() { return processor.getModel(); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    VodivAudioProcessor processor;
};

inline juce::AudioBuffer<float> constantBuffer (int n, float value, int channels = 2)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, n);
    return b;
}
} // namespace kavi::vodiv::test
