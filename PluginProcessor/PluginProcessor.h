#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The instrument the host creates: one stereo output bus named "Output", no
    audio input, MIDI in and out. Until the processor core is built on top of
    it, it renders silence and keeps the saved state it is given, so that hosts
    can load, process, save and restore it. */
class KelvaneAudioProcessor : public juce::AudioProcessor
{
public:
    KelvaneAudioProcessor();
    ~KelvaneAudioProcessor() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    juce::SpinLock stateLock;
    juce::ValueTree state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneAudioProcessor)
};
