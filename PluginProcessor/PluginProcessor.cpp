#include "PluginProcessor/PluginProcessor.h"

KelvaneAudioProcessor::~KelvaneAudioProcessor() = default;

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvaneAudioProcessor();
}
