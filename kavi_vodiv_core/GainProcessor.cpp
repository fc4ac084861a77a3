#include "kavi_vodiv_core/GainProcessor.h"

#include "kavi_core_framework/state/XmlText.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace kavi::vodiv
{
const juce::Identifier GainEffect::treeType { "gain" };

namespace
{
ModdableParameterManager::ParameterList createGainParameter()
{
    ModdableParameterManager::ParameterList list;
    list.push_back (std::make_unique<ModdableParameter> (
        "gain", "Post-Output Gain", "dB", juce::NormalisableRange<float> (-100.0f, 12.0f), 0.0f,
        [] (float v) { return juce::Decibels::toString (v, 2, -100.0f, true); },
        [] (const juce::String& t) { return parameterText::leadingNumber (t); }));
    return list;
}

std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    return XmlText::parseBinary (data, size, "Vodiv gain");
}
} // namespace

//==============================================================================
GainEffect::BusesProperties GainEffect::stereoBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

GainProcessor::BusesProperties GainProcessor::mirrorBuses (const juce::AudioProcessor& other)
{
    BusesProperties props;
    for (bool isInput : { true, false })
        for (int i = 0; i < other.getBusCount (isInput); ++i)
            if (auto* bus = other.getBus (isInput, i))
                props.addBus (isInput, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
    return props;
}

GainEffect::GainEffect (juce::UndoManager* undoManager)
    : juce::AudioProcessor (stereoBuses()),
      manager (*this, undoManager, treeType, createGainParameter())
{
    gainSmoother.setCurrentAndTargetValue (0.0f);
}

void GainEffect::prepareToPlay (double sampleRate, int)
{
    rampLength = (int) std::floor (sampleRate * 0.01);
    gainSmoother.reset (rampLength);
    samplesLeftInSubBlock = 0;
}

float GainEffect::parameterGain() const
{
    auto* parameter = manager.getParameters().empty() ? nullptr : manager.getParameters().front();
    if (parameter == nullptr)
        return gainSmoother.getTargetValue();
    const float g = parameter->get();
    return g > -100.0f ? std::pow (10.0f, g * 0.05f) : 0.0f;
}

void GainEffect::startAtParameterGain()
{
    gainSmoother.setCurrentAndTargetValue (parameterGain());
    samplesLeftInSubBlock = 0;
}

bool GainEffect::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void GainEffect::applyGain (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const int channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (numSamples <= 0)
        return;
    if (! gainSmoother.isSmoothing())
    {
        // A settled gain is one factor for the whole stretch.
        const float g = gainSmoother.getNextValue();
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c, start), g, numSamples);
        return;
    }
    // Every channel follows the same ramp, from a copy of the smoother.
    auto ramp = gainSmoother;
    for (int c = 0; c < channels; ++c)
    {
        ramp = gainSmoother;
        float* row = buffer.getWritePointer (c, start);
        for (int s = 0; s < numSamples; ++s)
            row[s] *= ramp.getNextValue();
    }
    if (channels <= 0)
        for (int s = 0; s < numSamples; ++s)
            ramp.getNextValue();
    gainSmoother = ramp;
}

void GainEffect::reset()
{
    samplesLeftInSubBlock = 0;
    gainSmoother.setCurrentAndTargetValue (gainSmoother.getTargetValue());
}

void GainEffect::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    int position = 0;
    if (samplesLeftInSubBlock > 0)
    {
        const int m = juce::jmin (samplesLeftInSubBlock, n);
        applyGain (buffer, 0, m);
        samplesLeftInSubBlock -= m;
        position = m;
    }

    auto* parameter = manager.getParameters().empty() ? nullptr : manager.getParameters().front();
    while (position < n)
    {
        const int m = juce::jmin (subBlockSize, n - position);
        applyGain (buffer, position, m);

        if (parameter != nullptr)
        {
            const float g = parameter->get();
            const float gain = g > -100.0f ? std::pow (10.0f, g * 0.05f) : 0.0f;
            if (gain != gainSmoother.getTargetValue())
                gainSmoother.setTargetValue (gain);
        }

        samplesLeftInSubBlock = subBlockSize - m;
        position += m;
    }
}

void GainEffect::advance (int n)
{
    int position = 0;
    if (samplesLeftInSubBlock > 0)
    {
        const int m = juce::jmin (samplesLeftInSubBlock, n);
        gainSmoother.skip (m);
        samplesLeftInSubBlock -= m;
        position = m;
    }
    auto* parameter = manager.getParameters().empty() ? nullptr : manager.getParameters().front();
    while (position < n)
    {
        const int m = juce::jmin (subBlockSize, n - position);
        gainSmoother.skip (m);
        if (parameter != nullptr)
        {
            const float g = parameter->get();
            const float gain = g > -100.0f ? std::pow (10.0f, g * 0.05f) : 0.0f;
            if (gain != gainSmoother.getTargetValue())
                gainSmoother.setTargetValue (gain);
        }
        samplesLeftInSubBlock = subBlockSize - m;
        position += m;
    }
}

void GainEffect::setState (const ModdableParameterManager::StoredState& state)
{
    state.install (manager, {});
}

void GainEffect::getStateInformation (juce::MemoryBlock& block)
{
    manager.flushState();
    if (auto xml = manager.getValueTreeState().state.createXml())
        copyXmlToBinary (*xml, block);
}

void GainEffect::setStateInformation (const void* data, int size)
{
    auto xml = parseBinaryXml (data, size);
    if (xml == nullptr)
        return;

    // The tree is the document itself as written by getStateInformation; a
    // document holding it as a child is read too.
    const juce::XmlElement* tree = xml->hasTagName (treeType.toString()) ? xml.get() : xml->getChildByName (treeType.toString());
    if (tree != nullptr)
        setState (ModdableParameterManager::StoredState::fromStoredData (juce::ValueTree::fromXml (*tree)));
}

//==============================================================================
GainProcessor::GainProcessor (std::unique_ptr<AudioEffectProcessor> e, juce::UndoManager* undoManager)
    : juce::AudioProcessor (mirrorBuses (*e)),
      effect (std::move (e)),
      gainEffect (undoManager)
{
    setBusesLayout (effect->getBusesLayout());
    parameters.push_back (&gainEffect.getGainParameter());
    for (auto* p : effect->getModProcessorParameters().getParameters())
        parameters.push_back (p);
}

namespace
{
/** -160 dBFS: below it a slot's input or output counts as quiet. What a
    sleeping effect keeps in its lines and filters is below it too, so that
    even behind the gain of later effects a woken slot sounds nothing above
    the plug-in's silence (-120 dBFS) before the sound that woke it. */
constexpr float quietLevel = 1.0e-8f;

/** Whether every sample of the first `channels` channels is below the quiet
    level in magnitude (samples that are not a number do not count). Stops at
    the first stretch that holds a louder sample. */
bool isQuiet (const juce::AudioBuffer<float>& buffer, int channels)
{
    constexpr int stretch = 32;
    const int n = buffer.getNumSamples();
#if defined(__SSE2__)
    // Four samples at a time: the magnitude is the sample without its sign
    // bit, and the ordered comparison leaves out what is not a number.
    const __m128 magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 level = _mm_set1_ps (quietLevel);
#endif
    for (int c = 0; c < channels; ++c)
    {
        const float* data = buffer.getReadPointer (c);
        for (int start = 0; start < n; start += stretch)
        {
            const int end = juce::jmin (n, start + stretch);
            int i = start;
            bool loud = false;
#if defined(__SSE2__)
            __m128 any = _mm_setzero_ps();
            for (; i + 4 <= end; i += 4)
                any = _mm_or_ps (any, _mm_cmpge_ps (_mm_and_ps (_mm_loadu_ps (data + i), magnitudeMask), level));
            loud = _mm_movemask_ps (any) != 0;
#endif
            for (; i < end; ++i)
                loud |= std::abs (data[i]) >= quietLevel;
            if (loud)
                return false;
        }
    }
    return true;
}
} // namespace

void GainProcessor::reset()
{
    effect->reset();
    gainEffect.reset();
}

void GainProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const double hold = effect->getSilenceHoldSeconds();
    holdSamples = hold > 0.0 ? juce::jmax (1, (int) std::ceil (hold * sampleRate)) : 0;
    quietInput = quietOutput = 0;
    effect->setRateAndBufferSizeDetails (sampleRate, blockSize);
    effect->prepareToPlay (sampleRate, blockSize);
    gainEffect.setRateAndBufferSizeDetails (sampleRate, blockSize);
    gainEffect.prepareToPlay (sampleRate, blockSize);
}

void GainProcessor::releaseResources()
{
    effect->releaseResources();
    gainEffect.releaseResources();
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock (buffer, midi, false);
}

bool GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool inputIsSilent)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
    const bool inputQuiet = holdSamples > 0 && (inputIsSilent || isQuiet (buffer, channels));
    if (inputQuiet && isAsleep())
    {
        // What the effect would give is below the threshold: silence.
        const int outputs = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
        for (int c = 0; c < outputs; ++c)
            buffer.clear (c, 0, n);
        effect->skipSilentBlock (n);
        gainEffect.advance (n);
        return outputs == buffer.getNumChannels();
    }

    effect->processBlock (buffer, midi);
    gainEffect.processBlock (buffer, midi);
    if (holdSamples > 0)
    {
        const int outputs = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
        constexpr int most = std::numeric_limits<int>::max() / 2;
        quietInput = inputQuiet ? juce::jmin (quietInput, most) + n : 0;
        quietOutput = isQuiet (buffer, outputs) ? juce::jmin (quietOutput, most) + n : 0;
    }
    return false;
}

void GainProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    juce::AudioProcessor::setPlayHead (playHead);
    effect->setPlayHead (playHead);
}

SlotState GainProcessor::getState()
{
    effect->flushState();
    gainEffect.getManager().flushState();

    SlotState state;
    state.effectIdentifier = effect->getName();
    state.effectState = ModdableParameterManager::StoredState::fromLiveState (effect->getState().getTree().createCopy());
    state.gainState = ModdableParameterManager::StoredState::fromLiveState (gainEffect.getManager().getValueTreeState().state.createCopy());
    return state;
}

void GainProcessor::getStateInformation (juce::MemoryBlock& block)
{
    const auto state = getState();

    juce::XmlElement gain ("Gain");
    gain.setAttribute ("Name", state.effectIdentifier);

    juce::String effectText;
    if (state.effectState.getTree().isValid())
        if (auto xml = state.effectState.getTree().createXml())
            effectText = xml->toString();
    juce::MemoryBlock effectBytes (effectText.toRawUTF8(), effectText.getNumBytesAsUTF8());
    gain.createNewChildElement ("State")->addTextElement (effectBytes.toBase64Encoding());

    if (state.gainState.getTree().isValid())
        if (auto xml = state.gainState.getTree().createXml())
            gain.prependChildElement (xml.release());

    copyXmlToBinary (gain, block);
}

//==============================================================================
ModProcessor::ModProcessor (std::unique_ptr<AudioEffectProcessor> effect, juce::UndoManager* undoManager)
    : juce::AudioProcessor (GainProcessor::mirrorBuses (*effect)),
      gainProcessor (std::move (effect), undoManager)
{
    setBusesLayout (gainProcessor.getBusesLayout());
}

void ModProcessor::setPlayHead (juce::AudioPlayHead* playHead)
{
    juce::AudioProcessor::setPlayHead (playHead);
    gainProcessor.setPlayHead (playHead);
}
} // namespace kavi::vodiv
