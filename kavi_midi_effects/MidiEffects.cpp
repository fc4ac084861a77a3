#include "kavi_midi_effects/MidiEffects.h"

#include "kavi_core_framework/state/StandardPluginSerialisation.h"

namespace kavi
{
namespace ArpParams
{
const juce::Identifier valueTreeId { "KAVIArpeggiator" };
const juce::Identifier versionId { "version" };

const char* const bypassId = "Bypass";
const char* const latchId = "Latch";
const char* const rateId = "Rate";
const char* const gateId = "Gate";
const char* const swingId = "Swing";
const char* const octavesId = "Octaves";
const char* const patternId = "Pattern";
const char* const permuteId = "Permute";
const char* const transposeId = "Transpose";
const char* const division1Id = "Division1";
const char* const division2Id = "Division2";
const char* const division3Id = "Division3";
const char* const tupletId = "Tuplet";
const char* const hitsId = "Hits";
const char* const loopResetId = "LoopReset";

const juce::NormalisableRange<float> rateRange { 0.0f, 8.0f, 0.0f };
const juce::NormalisableRange<float> octavesRange { 1.0f, 4.0f, 1.0f };
const juce::NormalisableRange<float> transposeRange { -24.0f, 24.0f, 1.0f };
const juce::NormalisableRange<float> divisionRange { 2.0f, 32.0f, 1.0f };
} // namespace ArpParams

namespace ids::ChordGen
{
const juce::Identifier chordGeneratorState { "ChordGeneratorState" }, chordSet { "chordSet" }, chord { "chord" },
    chordIndex { "chordIndex" }, intervals { "intervals" }, name { "name" }, rootNote { "rootNote" },
    scaleType { "scaleType" }, keyLocked { "keyLocked" }, voicing { "voicing" }, spread { "spread" };
} // namespace ids::ChordGen

namespace
{
bool looksLikeFilePath (const void* data, int size)
{
    const auto* text = static_cast<const char*> (data);
    int i = 0;
    while (i < size && juce::CharacterFunctions::isWhitespace (text[i]))
        ++i;
    return i < size && (text[i] == '/' || text[i] == '~');
}

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

std::unique_ptr<juce::RangedAudioParameter> floatParam (const juce::String& id, juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, range, defaultValue);
}

std::unique_ptr<juce::RangedAudioParameter> choiceParam (const juce::String& id, const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id, choices, defaultIndex);
}

juce::StringArray rootNames()
{
    juce::StringArray names;
    for (int i = 0; i < Scales::numRoots; ++i)
        names.add (Scales::rootAsString (static_cast<Scales::Root> (i)));
    return names;
}

juce::StringArray typeNames()
{
    juce::StringArray names;
    for (int i = 0; i < Scales::numTypes; ++i)
        names.add (Scales::typeAsString (static_cast<Scales::Type> (i)));
    return names;
}

Layout arpeggiatorLayout()
{
    using namespace ArpParams;
    Layout layout;
    layout.add (floatParam (bypassId, { 0.0f, 1.0f, 1.0f }, 0.0f));
    layout.add (floatParam (latchId, { 0.0f, 1.0f, 1.0f }, 0.0f));
    layout.add (floatParam (rateId, rateRange, 0.0f));
    layout.add (floatParam (gateId, { 0.0f, 1.0f, 0.01f }, 0.5f));
    layout.add (floatParam (swingId, { 0.0f, 1.0f, 0.001f }, 0.5f));
    layout.add (floatParam (octavesId, octavesRange, 1.0f));
    layout.add (floatParam (patternId, { 1.0f, 8.0f, 1.0f }, 1.0f));
    layout.add (floatParam (permuteId, { 0.0f, 256.0f, 1.0f }, 0.0f));
    layout.add (floatParam (transposeId, transposeRange, 0.0f));
    layout.add (floatParam (division1Id, divisionRange, 16.0f));
    layout.add (floatParam (division2Id, divisionRange, 16.0f));
    layout.add (floatParam (division3Id, divisionRange, 16.0f));
    layout.add (floatParam (tupletId, { 1.0f, 3.0f, 1.0f }, 2.0f));
    layout.add (floatParam (hitsId, { 0.0f, 32.0f, 1.0f }, 16.0f));
    layout.add (floatParam (loopResetId, { 0.0f, 1.0f, 1.0f }, 0.0f));
    return layout;
}

Layout transposerLayout()
{
    Layout layout;
    layout.add (floatParam ("Bypass", { 0.0f, 1.0f, 1.0f }, 0.0f));
    layout.add (floatParam ("PitchShift", { -24.0f, 24.0f, 1.0f }, 0.0f));
    layout.add (choiceParam ("Root", rootNames(), 0));
    layout.add (choiceParam ("Scale", typeNames(), 0));
    return layout;
}
} // namespace

//==============================================================================
MidiPassThroughProcessor::MidiPassThroughProcessor (const juce::String& name, const juce::Identifier& stateType, Layout layout)
    : juce::AudioProcessor (BusesProperties()),
      parameters (*this, nullptr, stateType, std::move (layout)),
      effectName (name)
{
}

void MidiPassThroughProcessor::getStateInformation (juce::MemoryBlock& data)
{
    StandardPluginSerialisation::writeTree (parameters.copyState(), data);
}

void MidiPassThroughProcessor::setStateInformation (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return;
    if (looksLikeFilePath (data, size))
    {
        juce::Logger::writeToLog (effectName + ": a saved state that names a file is not read");
        return;
    }
    auto tree = StandardPluginSerialisation::readTree (data, size).first;
    if (! tree.hasType (parameters.state.getType()))
    {
        juce::Logger::writeToLog (effectName + ": unreadable saved state; keeping the current one");
        return;
    }
    parameters.state.copyPropertiesAndChildrenFrom (tree, nullptr);
}

//==============================================================================
KelvaneArpeggiator::KelvaneArpeggiator()
    : MidiPassThroughProcessor ("KelvaneArpeggiator", ArpParams::valueTreeId, arpeggiatorLayout()),
      state (parameters.state),
      stateBroadcaster (state)
{
    parameters.state.setProperty (ArpParams::versionId, "1.0.0", nullptr);
}

KelvaneArpeggiator::~KelvaneArpeggiator() = default;

void KelvaneArpeggiator::setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange)
{
    legacyPitchBendRange = pitchBendRange;
    legacyChannelRange = channelRange;
}

//==============================================================================
juce::ValueTree KelvaneChordGenerator::createDefaultState()
{
    juce::ValueTree tree (ids::ChordGen::chordGeneratorState);
    tree.setProperty (ids::ChordGen::chordIndex, 0, nullptr);
    tree.setProperty (ids::ChordGen::keyLocked, false, nullptr);
    tree.setProperty (ids::ChordGen::voicing, 0, nullptr);
    tree.setProperty (ids::ChordGen::spread, 0, nullptr);
    return tree;
}

KelvaneChordGenerator::KelvaneChordGenerator()
    : MidiPassThroughProcessor ("KelvaneChordGenerator", "KAVIChordGenerator", Layout()),
      chordState (createDefaultState())
{
    undoManager.clearUndoHistory();
    juce::MPEZoneLayout layout;
    layout.setLowerZone (15, 48, 2);
    instrument.setZoneLayout (layout);
    instrument.addListener (this);
}

KelvaneChordGenerator::~KelvaneChordGenerator() { instrument.removeListener (this); }

void KelvaneChordGenerator::setKeyInformation (Scales::Type type, Scales::Root root)
{
    scaleType = type;
    scaleRoot = root;
    chordState.setProperty (ids::ChordGen::scaleType, static_cast<int> (type), nullptr);
    chordState.setProperty (ids::ChordGen::rootNote, static_cast<int> (root), nullptr);
}

void KelvaneChordGenerator::setMPEZoneLayout (juce::MPEZoneLayout layout) { instrument.setZoneLayout (layout); }

void KelvaneChordGenerator::setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange)
{
    instrument.enableLegacyMode (pitchBendRange, channelRange);
}

//==============================================================================
Transposer::Transposer() : MidiPassThroughProcessor ("Transposer", "KAVITransposer", transposerLayout()) {}

//==============================================================================
CubelsMidiEffect::CubelsMidiEffect (const juce::String& name, const juce::String& id)
    : juce::AudioPluginInstance (BusesProperties()), effectName (name), identifier (id)
{
}

void CubelsMidiEffect::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = effectName;
    d.descriptiveName = effectName;
    d.pluginFormatName = "Built-In";
    d.category = "MIDI";
    d.manufacturerName = "KAVI";
    d.fileOrIdentifier = identifier;
    d.isInstrument = false;
    d.numInputChannels = 0;
    d.numOutputChannels = 0;
}
} // namespace kavi
