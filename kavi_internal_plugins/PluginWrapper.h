#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kavi
{
/** A plug-in instance around a plain processor: it forwards everything to the
    processor it owns and mirrors its buses, parameters and latency, so that
    the chain can treat every chained plug-in alike. */
class PluginWrapper : public juce::AudioPluginInstance, private juce::AudioProcessorListener
{
public:
    PluginWrapper (const juce::PluginDescription& description, std::unique_ptr<juce::AudioProcessor> processorToWrap);
    ~PluginWrapper() override;

    /** The processor inside; the wrapper keeps ownership. */
    juce::AudioProcessor* getWrappedProcessor() const noexcept { return wrapped.get(); }

    /** A parameter of the wrapper that reads and writes one parameter of the
        wrapped processor. */
    class PassthroughParameter : public juce::AudioPluginInstance::Parameter
    {
    public:
        PassthroughParameter (juce::AudioProcessorParameter& parameterToWrap, int index);

        float getValue() const override;
        void setValue (float newValue) override;
        float getDefaultValue() const override;
        juce::String getName (int maximumStringLength) const override;
        juce::String getLabel() const override;
        juce::String getParameterID() const override;

    private:
        juce::AudioProcessorParameter* wrappedParameter;
        juce::String parameterId;
    };

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    void reset() override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    void numChannelsChanged() override;
    void addListener (juce::AudioProcessorListener* listener) override;
    void removeListener (juce::AudioProcessorListener* listener) override;
    void setPlayHead (juce::AudioPlayHead* playHead) override;
    void fillInPluginDescription (juce::PluginDescription& out) const override;

protected:
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    bool canApplyBusesLayout (const BusesLayout& layout) const override;
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& properties) override;

private:
    static BusesProperties collectBuses (const juce::AudioProcessor& processor);

    // The wrapped processor's latency is the wrapper's: the graph compensates
    // for it through the wrapper.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details) override;
    void mirrorLatency();

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioProcessor> wrapped;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWrapper)
};
} // namespace kavi
