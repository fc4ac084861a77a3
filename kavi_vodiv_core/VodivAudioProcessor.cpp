#include "kavi_vodiv_core/VodivAudioProcessor.h"

#include "kavi_core_framework/state/StandardPluginSerialisation.h"

namespace kavi::vodiv
{
const juce::String VodivAudioProcessor::name { "Vodiv" };

void Mixer::setParameters (const Parameters* p)
{
    wet = p != nullptr ? &p->get (ParameterIdentifier (WetDryParameter::Kind::wet)) : nullptr;
    dry = p != nullptr ? &p->get (ParameterIdentifier (WetDryParameter::Kind::dry)) : nullptr;
    active = p != nullptr ? &p->get (ParameterIdentifier (ActiveParameter {})) : nullptr;
}

std::pair<float, float> Mixer::computeWetDry() const noexcept
{
    if (wet == nullptr)
        return { 1.0f, 0.0f };
    const float w = wet->get();
    const float d = dry->get();
    const float a = active->get();
    return { w * (1.0f - a), d * (1.0f - a) + a };
}

VodivAudioProcessor::VodivAudioProcessor (VodivModel::Memories memories)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false)),
      model (*this, memories)
{
    mixer.setParameters (&model.getParameters());
    activeParameter = &model.getParameters().get (ParameterIdentifier (ActiveParameter {}));
    const auto [wet, dry] = mixer.computeWetDry();
    wetSmoother.setCurrentAndTargetValue (wet);
    drySmoother.setCurrentAndTargetValue (dry);
    activeLevelSmoother.setCurrentAndTargetValue (0.0f);
}

VodivAudioProcessor::~VodivAudioProcessor()
{
    masterReference.clear();
}

std::unique_ptr<juce::AudioProcessor> createInstance()
{
    return std::make_unique<VodivAudioProcessor>();
}

float VodivAudioProcessor::getActiveLevel() const noexcept
{
    return 1.0f - activeParameter->get();
}

juce::AudioProcessorParameter* VodivAudioProcessor::getBypassParameter() const
{
    return activeParameter;
}

void VodivAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    releaseResources();
    dryBuffer.setSize (juce::jmax (2, getTotalNumInputChannels()), juce::jmax (1, blockSize));
    model.prepare (sampleRate, blockSize);

    for (auto* s : { &wetSmoother, &drySmoother, &activeLevelSmoother })
        s->reset (100);
    const auto [wet, dry] = mixer.computeWetDry();
    wetSmoother.setCurrentAndTargetValue (wet);
    drySmoother.setCurrentAndTargetValue (dry);
    activeLevelSmoother.setCurrentAndTargetValue (getActiveLevel());
}

void VodivAudioProcessor::reset()
{
    {
        const juce::SpinLock::ScopedLockType lock (model.getStateLock());
        model.reset();
    }
    const auto [wet, dry] = mixer.computeWetDry();
    wetSmoother.setCurrentAndTargetValue (wet);
    drySmoother.setCurrentAndTargetValue (dry);
    activeLevelSmoother.setCurrentAndTargetValue (getActiveLevel());
}

void VodivAudioProcessor::releaseResources()
{
    model.getChain().release();
}

bool VodivAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    return in == layout.getMainOutputChannelSet() && (in.isDisabled() || in == juce::AudioChannelSet::stereo());
}

void VodivAudioProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    playHead.exchange (newPlayHead);
    juce::AudioProcessor::setPlayHead (newPlayHead);
    model.getChain().getGraph().setPlayHead (newPlayHead);
}

void VodivAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Blocks longer than prepared are taken in chunks, so that the dry copy
    // never reallocates on the audio thread.
    const int capacity = dryBuffer.getNumSamples();
    const int total = buffer.getNumSamples();
    if (total <= capacity || capacity == 0)
    {
        processChunk (buffer, midi);
        return;
    }

    for (int start = 0; start < total; start += capacity)
    {
        const int n = juce::jmin (capacity, total - start);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processChunk (slice, midi);
    }
}

void VodivAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    if (n > dryBuffer.getNumSamples() || dryBuffer.getNumChannels() == 0)
        dryBuffer.setSize (juce::jmax (2, buffer.getNumChannels()), n, false, false, true); // only when never prepared
    const int channels = juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, n);

    const float activeLevel = getActiveLevel();
    if (activeLevel != activeLevelSmoother.getTargetValue())
        activeLevelSmoother.setTargetValue (activeLevel);
    activeLevelSmoother.applyGain (buffer, n);

    bool chainSilent = false;
    {
        const juce::SpinLock::ScopedTryLockType lock (model.getStateLock());
        if (! lock.isLocked())
        {
            buffer.clear();
            chainSilent = true;
        }
        else
        {
            model.startStream();
            const bool active = activeParameter->get() < 0.5f;
            if (active != model.isActive)
            {
                model.isActive = active;
                for (auto& [slot, nodeId] : model.getChain().getSlots())
                    slot->getEffect().setBypassed (! active);
            }

            const auto transport = VodivModel::HostTransport::read (playHead.load());

            const int subBlock = model.subBlockSize;
            int position = 0;
            if (model.samplesLeftInSubBlock > 0)
            {
                const int m = juce::jmin (model.samplesLeftInSubBlock, n);
                juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, m);
                model.processSubBlock (slice, midi, transport);
                model.samplesLeftInSubBlock -= m;
                position = m;
            }
            while (position < n)
            {
                const int m = juce::jmin (subBlock, n - position);
                juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), position, m);
                model.processSubBlock (slice, midi, transport);
                handOverModulation();
                model.samplesLeftInSubBlock = subBlock - m;
                position += subBlock;
            }
        }
    }

    const auto [wet, dry] = mixer.computeWetDry();
    if (wet != wetSmoother.getTargetValue())
        wetSmoother.setTargetValue (wet);
    if (dry != drySmoother.getTargetValue())
        drySmoother.setTargetValue (dry);

    if (! wetSmoother.isSmoothing() && ! drySmoother.isSmoothing())
    {
        // Steady gains: the same arithmetic (wet part, then plus dry times
        // its gain), a channel at a time in vector operations.
        const float w = wetSmoother.getTargetValue();
        const float d = drySmoother.getTargetValue();
        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto* dryData = dryBuffer.getReadPointer (c);
            if (chainSilent || w == 0.0f)
                juce::FloatVectorOperations::clear (out, n);
            else if (w != 1.0f)
                juce::FloatVectorOperations::multiply (out, w, n);
            juce::FloatVectorOperations::addWithMultiply (out, dryData, d, n);
        }
        return;
    }

    // One ramp step per sample frame, shared by its channels.
    for (int s = 0; s < n; ++s)
    {
        const float w = wetSmoother.getNextValue();
        const float d = drySmoother.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            float v = chainSilent ? 0.0f : (w == 1.0f ? out[s] : (w == 0.0f ? 0.0f : out[s] * w));
            out[s] = v + dryBuffer.getSample (c, s) * d;
        }
    }
}

void VodivAudioProcessor::handOverModulation()
{
    model.handOverModulation();
}

//==============================================================================
void VodivAudioProcessor::getStateInformation (juce::MemoryBlock& block)
{
    // The rack keeps its uuid across host saves (one is made when it has
    // none): a state saved twice without a change is the same bytes, so a
    // host does not take every save for an edit.
    StandardPluginSerialisation::writeXml (model.createXml (false, ShouldResetMacros::no), block);
}

void VodivAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto [xml, fromFile] = StandardPluginSerialisation::readXml (data, sizeInBytes);
    if (fromFile)
    {
        juce::Logger::writeToLog ("Vodiv: a state that names a file is not read from a host's saved state; the rack keeps its state");
        return;
    }
    restore (std::move (xml));
}

void VodivAudioProcessor::setStateFromPlugin (const void* data, int sizeInBytes)
{
    restore (StandardPluginSerialisation::readXml (data, sizeInBytes).first);
}

void VodivAudioProcessor::restore (std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr)
        return;

    std::shared_ptr<juce::XmlElement> shared (std::move (xml));
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        model.restoreFromXml (*shared);
        return;
    }

    juce::MessageManager::callAsync ([weak = juce::WeakReference<VodivAudioProcessor> (this), shared]
    {
        if (auto* self = weak.get())
            self->model.restoreFromXml (*shared);
    });
}
} // namespace kavi::vodiv
