#pragma once

// The MIDI effects of the catalogue: the Kelvane arpeggiator and chord
// generator, the transposer, and the Cubels arpeggiator and chord generator.
// Each has its parameters, state and interfaces; none of them changes the
// notes that pass through it yet.

#include "kavi_midi_effects/MidiEffectBases.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kavi
{
namespace ArpParams
{
extern const juce::Identifier valueTreeId; // "KAVIArpeggiator"
extern const juce::Identifier versionId;   // "version"

extern const char* const bypassId;
extern const char* const latchId;
extern const char* const rateId;
extern const char* const gateId;
extern const char* const swingId;
extern const char* const octavesId;
extern const char* const patternId;
extern const char* const permuteId;
extern const char* const transposeId;
extern const char* const division1Id;
extern const char* const division2Id;
extern const char* const division3Id;
extern const char* const tupletId;
extern const char* const hitsId;
extern const char* const loopResetId;

extern const juce::NormalisableRange<float> rateRange;
extern const juce::NormalisableRange<float> octavesRange;
extern const juce::NormalisableRange<float> transposeRange;
extern const juce::NormalisableRange<float> divisionRange;
} // namespace ArpParams

namespace ids::ChordGen
{
extern const juce::Identifier chordGeneratorState, chordSet, chord, chordIndex, intervals, name, rootNote,
    scaleType, keyLocked, voicing, spread;
} // namespace ids::ChordGen

/** A MIDI effect without audio buses whose MIDI passes through unchanged and
    whose parameters' tree is its saved state (XML text). */
class MidiPassThroughProcessor : public juce::AudioProcessor
{
public:
    MidiPassThroughProcessor (const juce::String& name, const juce::Identifier& stateType,
                              juce::AudioProcessorValueTreeState::ParameterLayout layout);

    const juce::String getName() const override { return effectName; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void getStateInformation (juce::MemoryBlock& data) override;
    /** A host's state is never read as a file path; a state of another type
        is refused with a logged error and changes nothing. */
    void setStateInformation (const void* data, int size) override;

    juce::AudioProcessorValueTreeState parameters;

private:
    const juce::String effectName;
};

class KelvaneArpeggiator : public MidiPassThroughProcessor,
                           public BroadcastsMidiMetaData,
                           public WantsMPEConfigurationInformation
{
public:
    KelvaneArpeggiator();
    ~KelvaneArpeggiator() override;

    void setMPEZoneLayout (juce::MPEZoneLayout layout) override { zoneLayout = layout; }
    void setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange) override;

    juce::MPEZoneLayout zoneLayout;
    int legacyPitchBendRange = 48;
    juce::Range<int> legacyChannelRange { 1, 17 };
    /** The state tree ("KAVIArpeggiator"): the parameters' tree itself. It is
        changed on the message thread only. */
    juce::ValueTree state;
    ValueTreeStateChangeBroadcaster stateBroadcaster;
};

class KelvaneChordGenerator : public MidiPassThroughProcessor,
                              public juce::MPEInstrument::Listener,
                              public WantsGlobalKeyInformation,
                              public WantsMPEConfigurationInformation,
                              public BroadcastsMidiMetaData
{
public:
    KelvaneChordGenerator();
    ~KelvaneChordGenerator() override;

    void setKeyInformation (Scales::Type type, Scales::Root root) override;
    void setMPEZoneLayout (juce::MPEZoneLayout layout) override;
    void setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange) override;

    static juce::ValueTree createDefaultState();

    juce::UndoManager undoManager;
    juce::ValueTree chordState;
    juce::MPEInstrument instrument;
    Scales::Type scaleType = Scales::Type::major;
    Scales::Root scaleRoot = Scales::Root::C;
};

class Transposer : public MidiPassThroughProcessor
{
public:
    Transposer();
};

/** The Cubels controllers' arpeggiator and chord generator, as plug-in instances. */
class CubelsMidiEffect : public juce::AudioPluginInstance
{
public:
    CubelsMidiEffect (const juce::String& name, const juce::String& identifier);

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override { return effectName; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const juce::String effectName, identifier;
};

class CubelsArpeggiator : public CubelsMidiEffect
{
public:
    CubelsArpeggiator() : CubelsMidiEffect ("QuibbArpeggiator", "internal:arpeggiator") {}
};

class CubelsChordGenerator : public CubelsMidiEffect
{
public:
    CubelsChordGenerator() : CubelsMidiEffect ("QuibbChordGenerator", "internal:chordgenerator") {}
};
} // namespace kavi
