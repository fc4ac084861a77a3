#include "kavi_internal_plugins/PendingFactories.h"

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_kelvane_grooves_core/GrooveGenFactory.h"
#include "kavi_midi_effects/MidiEffectFactories.h"
#include "kavi_vodiv_core/VodivAudioProcessor.h"
#include "synth_engine/DIZeruvFactory.h"

namespace kavi::pending
{
VstMainFunction getOmbrelithEntryFunction()
{
    return &Ombrelith__VSTMain;
}

std::unique_ptr<juce::AudioProcessor> createVodivInstance()
{
    return vodiv::createInstance();
}

std::unique_ptr<juce::AudioProcessor> createKelvaneArpeggiator()
{
    return midi_effects::createKelvaneArpeggiator();
}

std::unique_ptr<juce::AudioProcessor> createKelvaneChordGenerator()
{
    return midi_effects::createKelvaneChordGenerator();
}

std::unique_ptr<juce::AudioProcessor> createKelvaneGrooveGen()
{
    return grooves::createKelvaneGrooveGen();
}

std::unique_ptr<juce::AudioProcessor> createTransposer()
{
    return midi_effects::createTransposer();
}

InternalPluginFormat::Type getQuibbArpeggiatorPluginType()
{
    return { makeInternalPluginDescription (PluginType::QuibbArpeggiator, "internal:arpeggiator", "MIDI", false, 0, 0),
             [] { return midi_effects::createCubelsArpeggiator(); } };
}

InternalPluginFormat::Type getQuibbChordGeneratorPluginType()
{
    return { makeInternalPluginDescription (PluginType::QuibbChordGenerator, "internal:chordgenerator", "MIDI", false, 0, 0),
             [] { return midi_effects::createCubelsChordGenerator(); } };
}
} // namespace kavi::pending
