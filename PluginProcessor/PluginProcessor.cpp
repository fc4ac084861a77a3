#include "PluginProcessor/PluginProcessor.h"

#include "PluginProcessor/PluginFactories.h"
#include "kavi_core_framework/fifo/BridgeMessageFifoTests.h"

// The plug-in carries the audio-to-message FIFO's self-check among its unit
// tests; this reference keeps the linker from leaving it out.
[[maybe_unused]] static const auto* const bridgeMessageFifoSelfCheck = &kavi::BridgeMessageFifoTests::getRegisteredInstance();

KelvaneAudioProcessor::KelvaneAudioProcessor() : OstrelPluginProcessor (kavi::getPluginFactories()) {}

KelvaneAudioProcessor::~KelvaneAudioProcessor() = default;

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvaneAudioProcessor();
}
