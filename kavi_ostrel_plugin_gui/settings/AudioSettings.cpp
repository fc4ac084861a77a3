#include "kavi_ostrel_plugin_gui/settings/AudioSettings.h"

#include "kavi_ostrel_plugin_gui/settings/SettingsListHelpers.h"

#include <bitset>
#include <cmath>

namespace kavi
{
namespace
{
using Flex = juce::FlexBox;

Flex makeBox (Flex::Direction direction)
{
    Flex box;
    box.flexDirection = direction;
    box.flexWrap = Flex::Wrap::noWrap;
    box.alignContent = Flex::AlignContent::stretch;
    box.alignItems = Flex::AlignItems::stretch;
    box.justifyContent = Flex::JustifyContent::flexStart;
    return box;
}

juce::FlexItem sizedItem (juce::Component& c, const gui::DesiredSize& sizeSource)
{
    const auto size = sizeSource.getDesiredSize();
    return juce::FlexItem (size.getWidth(), size.getHeight(), c);
}

juce::FlexItem labelItem (gui::Label& label)
{
    return sizedItem (label, label).withAlignSelf (juce::FlexItem::AlignSelf::flexStart).withMargin ({ 4, 4, 4, 8 });
}

juce::Rectangle<float> nonNegative (juce::Rectangle<float> r)
{
    return r.withSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));
}

constexpr int maxPairs = 128;
} // namespace

//==============================================================================
AudioDeviceSettingsView::AudioDeviceSettingsView()
    : outputLabel (gui::TypefaceKind (2), "Output", {}, juce::Justification::centredLeft),
      testButton (gui::ButtonKind (1), "Test", std::nullopt, {}),
      outputChannelsLabel (gui::TypefaceKind (2), "Active output channels", {}, juce::Justification::centredLeft),
      sampleRateLabel (gui::TypefaceKind (2), "Sample rate", {}, juce::Justification::centredLeft),
      bufferSizeLabel (gui::TypefaceKind (2), "Audio buffer size", {}, juce::Justification::centredLeft)
{
    for (auto* c : std::initializer_list<juce::Component*> { &outputLabel, &outputDeviceSelector, &testButton, &outputChannelsLabel,
                                                               &outputChannelsList, &sampleRateLabel, &sampleRateSelector,
                                                               &bufferSizeLabel, &bufferSizeSelector })
        addAndMakeVisible (*c);
}

void AudioDeviceSettingsView::resized()
{
    auto row = makeBox (Flex::Direction::row);
    row.items.add (sizedItem (outputDeviceSelector, outputDeviceSelector).withFlex (1.0f, 1.0f).withMargin (4.0f));
    row.items.add (sizedItem (testButton, testButton).withMargin (4.0f));

    auto column = makeBox (Flex::Direction::column);
    column.items.add (labelItem (outputLabel));
    juce::FlexItem rowItem (row);
    rowItem.height = juce::jmax (outputDeviceSelector.getDesiredSize().getHeight(), testButton.getDesiredSize().getHeight()) + 8.0f;
    rowItem.minHeight = rowItem.height;
    column.items.add (rowItem);
    if (outputChannelsList.isVisible())
    {
        column.items.add (labelItem (outputChannelsLabel));
        column.items.add (juce::FlexItem (outputChannelsList).withFlex (1.0f, 1.0f).withMargin (4.0f));
    }
    column.items.add (labelItem (sampleRateLabel));
    column.items.add (sizedItem (sampleRateSelector, sampleRateSelector).withMargin (4.0f));
    column.items.add (labelItem (bufferSizeLabel));
    column.items.add (sizedItem (bufferSizeSelector, bufferSizeSelector).withMargin (4.0f));
    column.performLayout (getLocalBounds());
}

juce::Rectangle<float> AudioDeviceSettingsView::getDesiredSize() const
{
    auto height = (outputLabel.getDesiredSize().getHeight() + 16.0f) + (testButton.getDesiredSize().getHeight() + 8.0f)
                + (sampleRateLabel.getDesiredSize().getHeight() + 8.0f) + (sampleRateSelector.getDesiredSize().getHeight() + 8.0f)
                + (bufferSizeLabel.getDesiredSize().getHeight() + 8.0f) + (bufferSizeSelector.getDesiredSize().getHeight() + 8.0f);
    if (outputChannelsList.isVisible())
        height += outputChannelsLabel.getDesiredSize().getHeight() + 100.0f + 16.0f;

    auto width = 0.0f;
    for (const auto* d : std::initializer_list<const gui::DesiredSize*> { &outputLabel, &testButton, &sampleRateLabel,
                                                                          &sampleRateSelector, &bufferSizeLabel, &bufferSizeSelector })
        width = juce::jmax (width, d->getDesiredSize().getWidth());
    width += 8.0f;
    width = juce::jmax (width, outputDeviceSelector.getDesiredSize().getWidth() + testButton.getDesiredSize().getWidth() + 16.0f);
    width = juce::jmax (width, 250.0f);
    return { 0.0f, 0.0f, width, height };
}

//==============================================================================
AudioDeviceSettingsController::AudioDeviceSettingsController (juce::AudioDeviceManager& dm, juce::AudioIODeviceType& type,
                                                              int numOutputs, AudioDeviceSettingsView& v)
    : deviceManager (dm), deviceType (type), view (v), numOutputChannels (numOutputs)
{
    deviceType.scanForDevices();

    view.outputDeviceSelector.onChange = [this] { outputDeviceChanged(); };
    view.testButton.onClick = [this] { deviceManager.playTestSound(); };
    view.sampleRateSelector.onChange = [this] { sampleRateChanged(); };
    view.bufferSizeSelector.onChange = [this] { bufferSizeChanged(); };

    deviceManager.addChangeListener (this);
    settings::getTracker (view.outputChannelsList).addListener (this);
    updateAllControls();
}

AudioDeviceSettingsController::~AudioDeviceSettingsController()
{
    view.testButton.onClick = nullptr;
    view.outputDeviceSelector.onChange = nullptr;
    view.sampleRateSelector.onChange = nullptr;
    view.bufferSizeSelector.onChange = nullptr;
    deviceManager.removeChangeListener (this);
    settings::getTracker (view.outputChannelsList).removeListener (this);
}

void AudioDeviceSettingsController::showCurrentDevice()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto index = device != nullptr ? deviceType.getIndexOfDevice (device, false) : -1;
    view.outputDeviceSelector.setSelectedId (index + 1, juce::dontSendNotification);
    view.testButton.setEnabled (index >= 0);
}

void AudioDeviceSettingsController::updateAllControls()
{
    auto& selector = view.outputDeviceSelector;
    if (numOutputChannels > 0)
    {
        selector.clear (juce::dontSendNotification);
        const auto names = deviceType.getDeviceNames (false);
        for (int i = 0; i < names.size(); ++i)
            selector.addItem (names[i], i + 1);
        selector.addItem ("<< " + TRANS ("none") + " >>", -1);
        selector.setSelectedId (-1, juce::dontSendNotification);
    }

    showCurrentDevice();

    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;

    if (device->getName() != lastDeviceName)
    {
        rebuildChannelList (*device);

        auto& rates = view.sampleRateSelector;
        rates.clear (juce::dontSendNotification);
        for (auto rate : device->getAvailableSampleRates())
        {
            const auto rounded = juce::roundToInt (rate);
            rates.addItem (juce::String (rounded) + " Hz", rounded);
        }
        rates.setSelectedId (juce::roundToInt (device->getCurrentSampleRate()), juce::dontSendNotification);
    }

    updateBufferSizeSelector (*device);
    lastDeviceName = device->getName();
}

void AudioDeviceSettingsController::rebuildChannelList (juce::AudioIODevice& device)
{
    const auto names = device.getOutputChannelNames();
    const auto shown = numOutputChannels > 0 && numOutputChannels < names.size();

    auto& list = view.outputChannelsList;
    settings::clearRows (list);
    view.outputChannelsLabel.setVisible (shown);
    list.setVisible (shown);
    view.announceDesiredSizeChanged();

    if (! shown)
        return;

    const auto setup = deviceManager.getAudioDeviceSetup();
    int selectedPair = -1;
    for (int first = 0, pair = 0; first < names.size(); first += 2, ++pair)
    {
        const auto hasPartner = first + 1 < names.size();
        const auto text = hasPartner ? getPairName (names[first], names[first + 1]) : names[first].trim();
        if (setup.outputChannels[first] || (hasPartner && setup.outputChannels[first + 1]))
            selectedPair = pair;
        settings::addRow (list, text, false);
    }
    settings::layoutRows (list);
    settings::getTracker (list).selectOnlyItemAt (selectedPair);
}

juce::String AudioDeviceSettingsController::getPairName (const juce::String& a, const juce::String& b)
{
    int common = 0;
    for (int length = a.length() - 1; length > 0; --length)
    {
        if (a.substring (0, length).equalsIgnoreCase (b.substring (0, length)))
        {
            common = length;
            break;
        }
    }
    while (common > 0 && ! juce::CharacterFunctions::isWhitespace (a[common - 1]))
        --common;
    return a.trim() + " + " + b.substring (common).trim();
}

void AudioDeviceSettingsController::updateBufferSizeSelector (juce::AudioIODevice& device)
{
    auto& selector = view.bufferSizeSelector;
    selector.clear (juce::dontSendNotification);

    const auto current = device.getCurrentBufferSizeSamples() != 0 ? device.getCurrentBufferSizeSamples()
                                                                     : device.getDefaultBufferSize();
    const auto available = device.getAvailableBufferSizes();
    juce::Array<int> sizes;
    for (auto size : available)
        if (size == current || (size & (size - 1)) == 0)
            sizes.add (size);
    if (sizes.size() < 2)
        sizes = available;

    const auto rate = device.getCurrentSampleRate() != 0.0 ? device.getCurrentSampleRate() : 48000.0;
    for (auto size : sizes)
        selector.addItem (juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)", size);

    selector.setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
}

void AudioDeviceSettingsController::itemSelectedStateChanged (gui::SelectionTracker<SettingsListPanel::Item>&, SettingsListPanel::Item& item)
{
    // An untracked row stands for no pair: nothing to toggle.
    const auto row = settings::indexOfTrackedRow (view.outputChannelsList, item);
    if (row < 0 || row >= maxPairs)
        return;

    auto config = deviceManager.getAudioDeviceSetup();
    config.useDefaultOutputChannels = false;

    std::bitset<maxPairs> pairs;
    for (int p = 0; p < maxPairs; ++p)
        pairs[(size_t) p] = config.outputChannels[2 * p] || config.outputChannels[2 * p + 1];

    const auto limit = numOutputChannels / 2;
    const auto active = (int) pairs.count();

    if (pairs[(size_t) row])
    {
        if (active > limit)
            pairs[(size_t) row] = false;
    }
    else
    {
        if (active >= limit && active > 0)
        {
            int lowest = -1, highest = -1;
            for (int p = 0; p < maxPairs; ++p)
            {
                if (! pairs[(size_t) p])
                    continue;
                if (lowest < 0)
                    lowest = p;
                highest = p;
            }
            pairs[(size_t) (row > lowest ? lowest : highest)] = false;
        }
        pairs[(size_t) row] = true;
    }

    for (int c = 0; c < 2 * maxPairs; ++c)
        config.outputChannels.setBit (c, pairs[(size_t) (c / 2)]);

    deviceManager.setAudioDeviceSetup (config, true);
}

void AudioDeviceSettingsController::outputDeviceChanged()
{
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = view.outputDeviceSelector.getSelectedId() < 0 ? juce::String() : view.outputDeviceSelector.getText();
    setup.useDefaultOutputChannels = true;
    deviceManager.setAudioDeviceSetup (setup, true);
    showCurrentDevice();
}

void AudioDeviceSettingsController::sampleRateChanged()
{
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.sampleRate = (double) view.sampleRateSelector.getSelectedId();
    deviceManager.setAudioDeviceSetup (setup, true);
}

void AudioDeviceSettingsController::bufferSizeChanged()
{
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.bufferSize = view.bufferSizeSelector.getSelectedId();
    deviceManager.setAudioDeviceSetup (setup, true);
}

//==============================================================================
AudioSettingsView::AudioSettingsView()
    : title (gui::TypefaceKind (2), "AUDIO", {}, juce::Justification::centredLeft),
      deviceTypeLabel (gui::TypefaceKind (2), "Device type", {}, juce::Justification::centredLeft)
{
    title.setEnabled (false);
    addAndMakeVisible (title);
    addAndMakeVisible (audioDeviceSettingsView);
    addChildComponent (deviceTypeSelector);
    addChildComponent (deviceTypeLabel);
    audioDeviceSettingsView.addSizeListener (this);
}

AudioSettingsView::~AudioSettingsView()
{
    audioDeviceSettingsView.removeSizeListener (this);
}

juce::Rectangle<float> AudioSettingsView::getDesiredSize() const
{
    const auto titleSize = title.getDesiredSize();
    const auto deviceSize = audioDeviceSettingsView.getDesiredSize();
    auto width = juce::jmax (titleSize.getWidth(), deviceSize.getWidth());
    auto height = deviceSize.getHeight() + titleSize.getHeight() + 16.0f;
    if (deviceTypeSelector.isVisible())
    {
        const auto selectorSize = deviceTypeSelector.getDesiredSize();
        width = juce::jmax (selectorSize.getWidth(), width) + 8.0f;
        height += deviceTypeLabel.getDesiredSize().getHeight() + selectorSize.getHeight() + 16.0f;
    }
    return { 0.0f, 0.0f, width, height };
}

void AudioSettingsView::resized()
{
    auto column = makeBox (Flex::Direction::column);
    column.items.add (labelItem (title));
    if (deviceTypeSelector.isVisible())
    {
        column.items.add (labelItem (deviceTypeLabel));
        column.items.add (sizedItem (deviceTypeSelector, deviceTypeSelector).withMargin (4.0f));
    }
    column.items.add (juce::FlexItem (audioDeviceSettingsView).withFlex (1.0f, 1.0f));
    column.performLayout (nonNegative (getLocalBounds().toFloat().reduced (4.0f)));
}

//==============================================================================
AudioSettingsController::AudioSettingsController (juce::AudioDeviceManager& adm, int numOutputs, Analytics& analytics, AudioSettingsView& v)
    : audioDeviceManager (adm), view (v), trackers (analytics), numOutputChannels (numOutputs)
{
    const auto& types = audioDeviceManager.getAvailableDeviceTypes();
    if (types.size() >= 2)
    {
        auto& selector = view.deviceTypeSelector;
        for (int i = 0; i < types.size(); ++i)
            selector.addItem (types[i]->getTypeName(), i + 1);
        selector.setSelectedId (types.indexOf (findCurrentType()) + 1, juce::dontSendNotification);
        selector.onChange = [this] { deviceTypeChanged(); };
        selector.setVisible (true);
        view.deviceTypeLabel.setVisible (true);
        view.resized();
    }

    if (auto* type = findCurrentType())
        audioDeviceSettingsController = std::make_unique<AudioDeviceSettingsController> (audioDeviceManager, *type, numOutputChannels,
                                                                                         view.audioDeviceSettingsView);

    auto& page = view.audioDeviceSettingsView;
    trackers.trackComboBoxChanged (page.outputDeviceSelector, "audio_output_changed", "audio_device");
    trackers.trackComboBoxChanged (page.sampleRateSelector, "audio_sample_rate_changed", "sample_rate_value");
    trackers.trackComboBoxChanged (page.bufferSizeSelector, "audio_buffer_size_changed", "audio_buffer_size_value");
}

AudioSettingsController::~AudioSettingsController()
{
    view.deviceTypeSelector.onChange = nullptr;
    audioDeviceSettingsController.reset();
}

juce::AudioIODeviceType* AudioSettingsController::findCurrentType() const
{
    const auto& types = audioDeviceManager.getAvailableDeviceTypes();
    for (auto* type : types)
        if (type->getTypeName() == audioDeviceManager.getCurrentAudioDeviceType())
            return type;
    return types.isEmpty() ? nullptr : types.getFirst();
}

void AudioSettingsController::deviceTypeChanged()
{
    const auto& types = audioDeviceManager.getAvailableDeviceTypes();
    const auto index = view.deviceTypeSelector.getSelectedId() - 1;
    if (! juce::isPositiveAndBelow (index, types.size()))
        return;

    audioDeviceSettingsController.reset();
    audioDeviceManager.setCurrentAudioDeviceType (types[index]->getTypeName(), true);
    if (auto* type = findCurrentType())
        audioDeviceSettingsController = std::make_unique<AudioDeviceSettingsController> (audioDeviceManager, *type, numOutputChannels,
                                                                                         view.audioDeviceSettingsView);
}

//==============================================================================
DeviceSettingsView::DeviceSettingsView()
{
    addAndMakeVisible (audioSettingsView);
    addAndMakeVisible (midiSettingsView);
    addAndMakeVisible (divider);
}

void DeviceSettingsView::resized()
{
    const auto audioHeight = juce::jmin ((int) std::ceil (audioSettingsView.getDesiredSize().getHeight()), getHeight());
    audioSettingsView.setBounds (0, 0, getWidth(), audioHeight);
    const auto rest = getHeight() - audioHeight;
    const auto dividerHeight = rest < 2 ? rest : 1;
    divider.setBounds (0, audioHeight, getWidth(), dividerHeight);
    midiSettingsView.setBounds (0, audioHeight + dividerHeight, getWidth(), rest - dividerHeight);
}

juce::Rectangle<float> DeviceSettingsView::getDesiredSize() const
{
    const auto audioSize = audioSettingsView.getDesiredSize();
    return { 0.0f, 0.0f, juce::jmax (audioSize.getWidth(), 280.0f), audioSize.getHeight() + 160.0f };
}

//==============================================================================
DeviceSettingsController::DeviceSettingsController (DeviceManager& deviceManager, KeyboardState& keyboardState, int numOutputChannels,
                                                    Analytics& analytics, DeviceSettingsView& view)
    : midiSettingsController (deviceManager, keyboardState, analytics, view.midiSettingsView)
{
    if (auto* audioDeviceManager = deviceManager.getAudioDeviceManager())
        audioSettingsController = std::make_unique<AudioSettingsController> (*audioDeviceManager, numOutputChannels, analytics,
                                                                              view.audioSettingsView);
}
} // namespace kavi
