#pragma once

// Factories of built-in plug-ins whose code lives in libraries that do not
// exist yet. Each has the signature the catalogue keeps using once they do;
// until then it makes nothing, so creating that plug-in fails with
// "No such plugin" and the chain wires around it.

#include "kavi_internal_plugins/InternalPluginFormat.h"

#include <pluginterfaces/vst2.x/aeffect.h>

namespace kavi::pending
{
using VstMainFunction = AEffect* (*) (audioMasterCallback);

/** The drum-synth engine's entry function Ombrelith__VSTMain. Null until the
    engine library exists, so the engine cannot be created yet. */
VstMainFunction getOmbrelithEntryFunction();

/** vodiv::createInstance of the effect rack. Makes nothing until the effect
    rack library exists. */
std::unique_ptr<juce::AudioProcessor> createVodivInstance();

/** A default-constructed KelvaneArpeggiator. Makes nothing until the MIDI
    effects library exists. */
std::unique_ptr<juce::AudioProcessor> createKelvaneArpeggiator();

/** A default-constructed KelvaneChordGenerator. Makes nothing until the MIDI
    effects library exists. */
std::unique_ptr<juce::AudioProcessor> createKelvaneChordGenerator();

/** A default-constructed KelvaneGrooveGen. Makes nothing until the pattern
    engine library exists. */
std::unique_ptr<juce::AudioProcessor> createKelvaneGrooveGen();

/** A default-constructed Transposer. Makes nothing until the MIDI effects
    library exists. */
std::unique_ptr<juce::AudioProcessor> createTransposer();

/** The whole catalogue entries of the Cubels arpeggiator and chord generator,
    which the MIDI effects library supplies. Until it exists the entries carry
    their descriptions and a factory that makes nothing. */
InternalPluginFormat::Type getQuibbArpeggiatorPluginType();
InternalPluginFormat::Type getQuibbChordGeneratorPluginType();
} // namespace kavi::pending
