#pragma once

// Factories of the catalogue's MIDI effects.

#include "kavi_midi_effects/MidiEffects.h"

#include <memory>

namespace kavi::midi_effects
{
inline std::unique_ptr<juce::AudioProcessor> createKelvaneArpeggiator() { return std::make_unique<KelvaneArpeggiator>(); }
inline std::unique_ptr<juce::AudioProcessor> createKelvaneChordGenerator() { return std::make_unique<KelvaneChordGenerator>(); }
inline std::unique_ptr<juce::AudioProcessor> createTransposer() { return std::make_unique<Transposer>(); }
inline std::unique_ptr<juce::AudioProcessor> createCubelsArpeggiator() { return std::make_unique<CubelsArpeggiator>(); }
inline std::unique_ptr<juce::AudioProcessor> createCubelsChordGenerator() { return std::make_unique<CubelsChordGenerator>(); }
} // namespace kavi::midi_effects
