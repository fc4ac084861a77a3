#include "kavi_internal_plugins/PluginWrapper.h"

namespace kavi
{
//==============================================================================
PluginWrapper::PassthroughParameter::PassthroughParameter (juce::AudioProcessorParameter& parameterToWrap, int index)
    : wrappedParameter (&parameterToWrap)
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameterToWrap))
        parameterId = withId->paramID;
    else if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameterToWrap))
        parameterId = hosted->getParameterID();
    else
        parameterId = juce::String (index);
}

float PluginWrapper::PassthroughParameter::getValue() const { return wrappedParameter->getValue(); }
void PluginWrapper::PassthroughParameter::setValue (float newValue) { wrappedParameter->setValue (newValue); }
float PluginWrapper::PassthroughParameter::getDefaultValue() const { return wrappedParameter->getDefaultValue(); }
juce::String PluginWrapper::PassthroughParameter::getName (int maximumStringLength) const
{
    return wrappedParameter->getName (maximumStringLength);
}
juce::String PluginWrapper::PassthroughParameter::getLabel() const { return wrappedParameter->getLabel(); }
juce::String PluginWrapper::PassthroughParameter::getParameterID() const { return parameterId; }

//==============================================================================
PluginWrapper::BusesProperties PluginWrapper::collectBuses (const juce::AudioProcessor& processor)
{
    BusesProperties properties;
    for (int i = 0; i < processor.getBusCount (true); ++i)
        if (const auto* bus = processor.getBus (true, i))
            properties.addBus (true, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
    for (int i = 0; i < processor.getBusCount (false); ++i)
        if (const auto* bus = processor.getBus (false, i))
            properties.addBus (false, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
    return properties;
}

PluginWrapper::PluginWrapper (const juce::PluginDescription& d, std::unique_ptr<juce::AudioProcessor> processorToWrap)
    : juce::AudioPluginInstance (collectBuses (*processorToWrap)),
      description (d),
      wrapped (std::move (processorToWrap))
{
    const auto& parameters = wrapped->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        addHostedParameter (std::make_unique<PassthroughParameter> (*parameters[i], i));

    wrapped->addListener (this);
    mirrorLatency();
}

PluginWrapper::~PluginWrapper()
{
    wrapped->removeListener (this);
    wrapped->releaseResources();
    wrapped.reset();
}

void PluginWrapper::mirrorLatency()
{
    setLatencySamples (wrapped->getLatencySamples());
}

void PluginWrapper::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details)
{
    if (details.latencyChanged)
        mirrorLatency();
}

const juce::String PluginWrapper::getName() const { return wrapped->getName(); }

void PluginWrapper::prepareToPlay (double sampleRate, int blockSize)
{
    for (const bool isInput : { true, false })
    {
        const int ours = getBusCount (isInput);
        const int theirs = wrapped->getBusCount (isInput);
        for (int i = theirs; i < ours; ++i)
            wrapped->addBus (isInput);
        for (int i = ours; i < theirs; ++i)
            wrapped->removeBus (isInput);
    }

    wrapped->setBusesLayout (getBusesLayout());
    wrapped->setRateAndBufferSizeDetails (sampleRate, blockSize);
    wrapped->prepareToPlay (sampleRate, blockSize);
    mirrorLatency();
}

void PluginWrapper::releaseResources() { wrapped->releaseResources(); }
void PluginWrapper::processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) { wrapped->processBlock (b, m); }
void PluginWrapper::processBlock (juce::AudioBuffer<double>& b, juce::MidiBuffer& m) { wrapped->processBlock (b, m); }
void PluginWrapper::processBlockBypassed (juce::AudioBuffer<float>& b, juce::MidiBuffer& m)
{
    wrapped->processBlockBypassed (b, m);
}
void PluginWrapper::processBlockBypassed (juce::AudioBuffer<double>& b, juce::MidiBuffer& m)
{
    wrapped->processBlockBypassed (b, m);
}
bool PluginWrapper::canAddBus (bool isInput) const { return wrapped->canAddBus (isInput); }
bool PluginWrapper::canRemoveBus (bool isInput) const { return wrapped->canRemoveBus (isInput); }
bool PluginWrapper::supportsDoublePrecisionProcessing() const { return wrapped->supportsDoublePrecisionProcessing(); }
double PluginWrapper::getTailLengthSeconds() const { return wrapped->getTailLengthSeconds(); }
bool PluginWrapper::acceptsMidi() const { return wrapped->acceptsMidi(); }
bool PluginWrapper::producesMidi() const { return wrapped->producesMidi(); }
bool PluginWrapper::supportsMPE() const { return wrapped->supportsMPE(); }
bool PluginWrapper::isMidiEffect() const { return wrapped->isMidiEffect(); }
void PluginWrapper::reset() { wrapped->reset(); }
void PluginWrapper::setNonRealtime (bool isNonRealtime) noexcept { wrapped->setNonRealtime (isNonRealtime); }
juce::AudioProcessorEditor* PluginWrapper::createEditor() { return wrapped->createEditor(); }
bool PluginWrapper::hasEditor() const { return wrapped->hasEditor(); }
int PluginWrapper::getNumPrograms() { return wrapped->getNumPrograms(); }
int PluginWrapper::getCurrentProgram() { return wrapped->getCurrentProgram(); }
void PluginWrapper::setCurrentProgram (int index) { wrapped->setCurrentProgram (index); }
const juce::String PluginWrapper::getProgramName (int index) { return wrapped->getProgramName (index); }
void PluginWrapper::changeProgramName (int index, const juce::String& name) { wrapped->changeProgramName (index, name); }
void PluginWrapper::getStateInformation (juce::MemoryBlock& d) { wrapped->getStateInformation (d); }
void PluginWrapper::getCurrentProgramStateInformation (juce::MemoryBlock& d)
{
    wrapped->getCurrentProgramStateInformation (d);
}
void PluginWrapper::setStateInformation (const void* data, int size) { wrapped->setStateInformation (data, size); }
void PluginWrapper::setCurrentProgramStateInformation (const void* data, int size)
{
    wrapped->setCurrentProgramStateInformation (data, size);
}
void PluginWrapper::numChannelsChanged() { wrapped->numChannelsChanged(); }
void PluginWrapper::addListener (juce::AudioProcessorListener* l) { wrapped->addListener (l); }
void PluginWrapper::removeListener (juce::AudioProcessorListener* l) { wrapped->removeListener (l); }
void PluginWrapper::setPlayHead (juce::AudioPlayHead* playHead) { wrapped->setPlayHead (playHead); }
void PluginWrapper::fillInPluginDescription (juce::PluginDescription& out) const { out = description; }

bool PluginWrapper::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // The wrapped processor's own check refuses other bus counts before asking.
    return wrapped->checkBusesLayoutSupported (layout);
}

bool PluginWrapper::canApplyBusesLayout (const BusesLayout& layout) const
{
    return wrapped->setBusesLayout (layout);
}

bool PluginWrapper::canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& properties)
{
    if (! isAdding)
        return wrapped->removeBus (isInput);

    const int index = wrapped->getBusCount (isInput);
    if (! wrapped->addBus (isInput))
        return false;

    if (const auto* bus = wrapped->getBus (isInput, index))
    {
        properties.busName = bus->getName();
        properties.defaultLayout = bus->getDefaultLayout();
        properties.isActivatedByDefault = bus->isEnabledByDefault();
    }
    return true;
}
} // namespace kavi
