#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include "kavi_khwd_client/DeviceManager.h"
#include "kavi_nexlo_api/Analytics.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kavi::settings::test
{
/** Records every event as "name k=v k=v". */
struct RecordingAnalytics : Analytics
{
    RecordingAnalytics() : Analytics ("test", "1.0") {}

    void logEvent (const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& parameters,
                   std::vector<AnalyticsEndpointID> endpoints) override
    {
        juce::String line (name);
        for (const auto& p : parameters)
            line << " " << p.name << "=" << p.value.text;
        events.add (line);
        allEndpoints = allEndpoints && endpoints.empty();
    }

    juce::StringArray events;
    bool allEndpoints = true;
};

/** An audio device that opens and closes without any hardware. */
struct FakeDevice : juce::AudioIODevice
{
    FakeDevice (const juce::String& name, juce::StringArray outputNames, juce::Array<double> rates, juce::Array<int> sizes, int defaultSize);

    juce::StringArray getOutputChannelNames() override { return outputs; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return rates; }
    juce::Array<int> getAvailableBufferSizes() override { return sizes; }
    int getDefaultBufferSize() override { return defaultSize; }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputChannels, double sampleRate, int bufferSize) override;
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    juce::StringArray outputs;
    juce::Array<double> rates;
    juce::Array<int> sizes;
    int defaultSize;
    bool opened = false, playing = false;
    double currentRate = 0.0;
    int currentSize = 0;
    juce::BigInteger activeOutputs;
    /** When set, the reported rate or buffer size is forced after opening. */
    std::optional<double> forcedRate;
    std::optional<int> forcedSize;
};

/** What one fake device looks like. */
struct FakeDeviceSpec
{
    juce::String name;
    juce::StringArray outputs;
    juce::Array<double> rates { 44100.0, 48000.0 };
    juce::Array<int> sizes { 128, 256, 512 };
    int defaultSize = 256;
    std::optional<double> forcedRate;
    std::optional<int> forcedSize;
};

/** A device type whose devices are described by the test. */
struct FakeDeviceType : juce::AudioIODeviceType
{
    FakeDeviceType (const juce::String& name, std::vector<FakeDeviceSpec> specs);

    void scanForDevices() override { ++scans; }
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

    std::vector<FakeDeviceSpec> specs;
    int scans = 0;
    int devicesCreated = 0;
};

/** An audio device manager holding the given fake types (no system types),
    the first one current, and the named device of it opened with its first
    two outputs (none when `deviceName` is empty). */
void setUpDeviceManager (juce::AudioDeviceManager& manager, std::vector<std::unique_ptr<FakeDeviceType>> types, const juce::String& deviceName);

/** The fake device currently open, or null. */
FakeDevice* currentFakeDevice (juce::AudioDeviceManager& manager);

/** Delivers pending asynchronous messages. */
void pumpMessages (int milliseconds = 30);

} // namespace kavi::settings::test
