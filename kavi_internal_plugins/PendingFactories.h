#pragma once

// Factories of built-in plug-ins whose code lives in libraries above the
// catalogue (the drum engine, the effect rack, the MIDI effects and the groove
// generator), with the signatures the catalogue uses.

#include "kavi_internal_plugins/InternalPluginFormat.h"

#include <pluginterfaces/vst2.x/aeffect.h>

namespace kavi::pending
{
using VstMainFunction = AEffect* (*) (audioMasterCallback);

/** The drum-synth engine's entry function Ombrelith__VSTMain. */
VstMainFunction getOmbrelithEntryFunction();

/** vodiv::createInstance of the effect rack. */
std::unique_ptr<juce::AudioProcessor> createVodivInstance();

/** A default-constructed KelvaneArpeggiator. */
std::unique_ptr<juce::AudioProcessor> createKelvaneArpeggiator();

/** A default-constructed KelvaneChordGenerator. */
std::unique_ptr<juce::AudioProcessor> createKelvaneChordGenerator();

/** A default-constructed KelvaneGrooveGen. */
std::unique_ptr<juce::AudioProcessor> createKelvaneGrooveGen();

/** A default-constructed Transposer. */
std::unique_ptr<juce::AudioProcessor> createTransposer();

/** The whole catalogue entries of the Cubels arpeggiator and chord generator,
    made by the MIDI effects library. */
InternalPluginFormat::Type getQuibbArpeggiatorPluginType();
InternalPluginFormat::Type getQuibbChordGeneratorPluginType();
} // namespace kavi::pending
