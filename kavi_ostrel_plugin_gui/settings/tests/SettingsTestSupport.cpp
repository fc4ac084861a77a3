#include "kavi_ostrel_plugin_gui/settings/tests/SettingsTestSupport.h"

#include "kavi_internal_plugins/tests/MessagePump.h"

namespace kavi::settings::test
{
FakeDevice::FakeDevice (const juce::String& name, juce::StringArray outputNames, juce::Array<double> r, juce::Array<int> s, int d)
    : juce::AudioIODevice (name, "Fake"), outputs (std::move (outputNames)), rates (std::move (r)), sizes (std::move (s)), defaultSize (d)
{
}

juce::String FakeDevice::open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double sampleRate, int bufferSize)
{
    opened = true;
    currentRate = forcedRate.value_or (sampleRate);
    currentSize = forcedSize.value_or (bufferSize);
    activeOutputs = outputChannels;
    activeOutputs.setRange (outputs.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1 - outputs.size()), false);
    return {};
}

FakeDeviceType::FakeDeviceType (const juce::String& name, std::vector<FakeDeviceSpec> s)
    : juce::AudioIODeviceType (name), specs (std::move (s))
{
}

juce::StringArray FakeDeviceType::getDeviceNames (bool wantInputNames) const
{
    juce::StringArray names;
    if (! wantInputNames)
        for (const auto& spec : specs)
            names.add (spec.name);
    return names;
}

int FakeDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr || asInput || dynamic_cast<FakeDevice*> (device) == nullptr)
        return -1;
    return getDeviceNames (false).indexOf (device->getName());
}

juce::AudioIODevice* FakeDeviceType::createDevice (const juce::String& outputName, const juce::String&)
{
    for (const auto& spec : specs)
    {
        if (spec.name == outputName && outputName.isNotEmpty())
        {
            ++devicesCreated;
            auto* device = new FakeDevice (spec.name, spec.outputs, spec.rates, spec.sizes, spec.defaultSize);
            device->forcedRate = spec.forcedRate;
            device->forcedSize = spec.forcedSize;
            return device;
        }
    }
    return nullptr;
}

void setUpDeviceManager (juce::AudioDeviceManager& manager, std::vector<std::unique_ptr<FakeDeviceType>> types, const juce::String& deviceName)
{
    const auto firstType = types.front()->getTypeName();
    for (auto& type : types)
        manager.addAudioDeviceType (std::move (type));
    manager.setCurrentAudioDeviceType (firstType, true);

    if (deviceName.isNotEmpty())
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = deviceName;
        setup.inputDeviceName = {};
        setup.useDefaultOutputChannels = true;
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        manager.setAudioDeviceSetup (setup, true);
    }
}

FakeDevice* currentFakeDevice (juce::AudioDeviceManager& manager)
{
    return dynamic_cast<FakeDevice*> (manager.getCurrentAudioDevice());
}

void pumpMessages (int milliseconds)
{
    kavi::test::pumpFor (milliseconds);
}

} // namespace kavi::settings::test
