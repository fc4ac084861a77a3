#include "kavi_internal_plugins/PendingFactories.h"

#include "kavi_internal_plugins/InternalPluginCatalogue.h"

namespace kavi::pending
{
VstMainFunction getOmbrelithEntryFunction()
{
    return nullptr; // &Ombrelith__VSTMain once the engine library exists
}

std::unique_ptr<juce::AudioProcessor> createVodivInstance()
{
    return nullptr; // vodiv::createInstance() once the effect rack exists
}

std::unique_ptr<juce::AudioProcessor> createKelvaneArpeggiator()
{
    return nullptr; // std::make_unique<KelvaneArpeggiator>()
}

std::unique_ptr<juce::AudioProcessor> createKelvaneChordGenerator()
{
    return nullptr; // std::make_unique<KelvaneChordGenerator>()
}

std::unique_ptr<juce::AudioProcessor> createKelvaneGrooveGen()
{
    return nullptr; // std::make_unique<KelvaneGrooveGen>()
}

std::unique_ptr<juce::AudioProcessor> createTransposer()
{
    return nullptr; // std::make_unique<Transposer>()
}

InternalPluginFormat::Type getQuibbArpeggiatorPluginType()
{
    return { makeInternalPluginDescription (PluginType::QuibbArpeggiator, "internal:arpeggiator", "MIDI", false, 0, 0),
             [] { return std::unique_ptr<juce::AudioProcessor>(); } }; // a CubelsArpeggiator
}

InternalPluginFormat::Type getQuibbChordGeneratorPluginType()
{
    return { makeInternalPluginDescription (PluginType::QuibbChordGenerator, "internal:chordgenerator", "MIDI", false, 0, 0),
             [] { return std::unique_ptr<juce::AudioProcessor>(); } }; // a CubelsChordGenerator
}
} // namespace kavi::pending
