#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace kavi
{
class CoreDependencyManager;
class OstrelPluginFactories;
class KelvanePlayHead;
class PlayHeadBroadcaster;
}

/** The framework's processor with the hook through which a host that owns an
    audio device manager hands it to the plug-in. */
class PluginProcessorBase : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::AudioProcessor;
    virtual void setAudioDeviceManager (juce::AudioDeviceManager* manager) = 0;
};

/** The host-facing processor: thin overrides over the implementation object
    that owns the whole instance. */
class OstrelPluginProcessor : public PluginProcessorBase
{
public:
    /** Builds the editor and the controller programs with the given factories. */
    explicit OstrelPluginProcessor (const kavi::OstrelPluginFactories& factories);
    /** Builds them with the installed factories (OstrelPluginFactories::install). */
    OstrelPluginProcessor();
    ~OstrelPluginProcessor() override;

    const juce::String getName() const override { return "Kavi Kelvane Rodev"; }
    double getTailLengthSeconds() const override { return 10.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    /** Every plug-in of the chain starts again from a clean state (hosts call
        this between renders), so two renders of the same session are identical. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void setNonRealtime (bool isNonRealtime) noexcept override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void setAudioDeviceManager (juce::AudioDeviceManager* manager) override;

    /** The instance's object graph, for the editor side and for tests. */
    kavi::CoreDependencyManager& getCoreDependencies();
    kavi::KelvanePlayHead& getKelvanePlayHead();
    kavi::PlayHeadBroadcaster& getPlayHeadBroadcaster();
    /** Held while the state is written or applied, and by every processed block. */
    juce::SpinLock& getStateLock();

    class Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelPluginProcessor)
};
