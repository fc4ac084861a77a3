#include "PluginProcessor/PluginProcessor.h"

namespace
{
const juce::Identifier rootType { "KaviKelvaneOstrel" };
const juce::Identifier versionProperty { "version" };
constexpr const char* stateVersion = "1.2.0";

juce::ValueTree makeDefaultState()
{
    juce::ValueTree tree (rootType);
    tree.setProperty (versionProperty, stateVersion, nullptr);
    return tree;
}
} // namespace

KelvaneAudioProcessor::KelvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (makeDefaultState())
{
}

KelvaneAudioProcessor::~KelvaneAudioProcessor() = default;

const juce::String KelvaneAudioProcessor::getName() const { return "Kavi Kelvane Rodev"; }
double KelvaneAudioProcessor::getTailLengthSeconds() const { return 10.0; }
bool KelvaneAudioProcessor::acceptsMidi() const { return true; }
bool KelvaneAudioProcessor::producesMidi() const { return true; }

int KelvaneAudioProcessor::getNumPrograms() { return 1; }
int KelvaneAudioProcessor::getCurrentProgram() { return 0; }
void KelvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String KelvaneAudioProcessor::getProgramName (int) { return {}; }
void KelvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KelvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void KelvaneAudioProcessor::prepareToPlay (double, int) {}
void KelvaneAudioProcessor::releaseResources() {}

void KelvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
}

bool KelvaneAudioProcessor::hasEditor() const { return false; }
juce::AudioProcessorEditor* KelvaneAudioProcessor::createEditor() { return nullptr; }

void KelvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree copy;
    {
        const juce::SpinLock::ScopedLockType lock (stateLock);
        copy = state.createCopy();
    }
    juce::MemoryOutputStream stream (destination, false);
    copy.writeToStream (stream);
}

void KelvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto restored = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
    if (! restored.isValid() || ! restored.hasType (rootType))
    {
        DBG ("Ignoring a saved state that is not a " << rootType.toString() << " tree");
        juce::Logger::writeToLog ("Kavi Kelvane Rodev: ignoring an unreadable saved state");
        return;
    }

    const juce::SpinLock::ScopedLockType lock (stateLock);
    state = restored;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvaneAudioProcessor();
}
