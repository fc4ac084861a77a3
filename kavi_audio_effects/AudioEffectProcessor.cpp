#include "kavi_audio_effects/AudioEffectProcessor.h"

#include "kavi_core_framework/state/StandardPluginSerialisation.h"

namespace kavi
{
juce::AudioProcessor::BusesProperties AudioEffectProcessor::getDefaultBusesProps()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::AudioProcessor::BusesProperties AudioEffectProcessor::getDefaultBusesPropsWithSidechain()
{
    return getDefaultBusesProps().withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

bool AudioEffectProcessor::isMainLayoutSupported (const BusesLayout& layout)
{
    const auto output = layout.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layout.getMainInputChannelSet() == output;
}

ModdableParameterManager::StoredState AudioEffectProcessor::getState()
{
    return ModdableParameterManager::StoredState::fromLiveState (getModProcessorParameters().getValueTreeState().state);
}

void AudioEffectProcessor::setState (ModdableParameterManager::StoredState stored)
{
    stored.install (getModProcessorParameters(), {});
}

void AudioEffectProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    flushState();
    const auto state = getState();
    std::unique_ptr<juce::XmlElement> xml;
    if (state.getTree().isValid())
        xml = state.getTree().createXml();
    StandardPluginSerialisation::writeXml (std::move (xml), destination);
}

void AudioEffectProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = StandardPluginSerialisation::readXml (data, sizeInBytes).first;
    if (xml == nullptr)
        return;
    setState (ModdableParameterManager::StoredState::fromStoredData (juce::ValueTree::fromXml (*xml)));
}
} // namespace kavi
