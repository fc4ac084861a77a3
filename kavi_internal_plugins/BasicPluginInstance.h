#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kavi
{
/** Base of the small utility stages: a plug-in instance that keeps the
    description it was created from, has no editor and one unnamed program,
    and saves its state as the bare values of its parameters (one
    little-endian 32-bit float per parameter, in parameter order, nothing
    else). */
class BasicPluginInstance : public juce::AudioPluginInstance
{
public:
    explicit BasicPluginInstance (const juce::PluginDescription& description);

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& block) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void fillInPluginDescription (juce::PluginDescription& out) const override;

    using juce::AudioProcessor::processBlock;

protected:
    juce::PluginDescription description;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicPluginInstance)
};
} // namespace kavi
