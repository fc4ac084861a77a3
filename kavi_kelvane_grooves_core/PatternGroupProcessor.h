#pragma once

// Plays a 16-layer pattern group as a MIDI effect in time with the host.

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/dsp/MultiPointLine.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_midi_effects/ParameterValueWithRangeBinding.h"
#include "kavi_patterns/ActiveNotesTrackers.h"
#include "kavi_patterns/PatternChains.h"
#include "kavi_patterns/PatternPlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

namespace kavi
{
/** Routes modulation sources to lens parameters. */
class PatternModulationMap : private juce::ValueTree::Listener
{
public:
    struct Entry
    {
        PatternParamBase* parameter = nullptr;
        juce::ValueTree parentTree;
        juce::Identifier source;
        float intensity = 0.0f;
        MultiPointLine* curve = nullptr;
    };

    ~PatternModulationMap() override { clear(); }

    /** Takes every entry's source off its parameter and forgets the entries;
        done while the parameters still exist. */
    void clear();
    void rebuild (juce::ValueTree modulations, const std::vector<MultiPointLine*>& curves, PatternGroup& group);
    /** Blocks for the mutex; for the message thread. */
    void updateModulationSource (const juce::Identifier& source, float value);
    /** Never waits: skips the update when the map is being changed. */
    bool tryUpdateModulationSource (const juce::Identifier& source, float value);

    size_t getNumEntries() const { return entries.size(); }

    juce::ValueTree tree;
    std::recursive_mutex mutex;
    std::vector<Entry> entries;
    PolicyMulticallback<detail::NoLockingPolicy> onRebuilt;

private:
    void applyUpdate (const juce::Identifier& source, float value);
    void valueTreeParentChanged (juce::ValueTree& changed) override;
};

class PatternGroupProcessor : public juce::AudioProcessor, public juce::ChangeBroadcaster, private juce::Timer
{
public:
    static constexpr int numLayers = 16;
    static constexpr int firstPadNote = 36;

    PatternGroupProcessor();
    ~PatternGroupProcessor() override;

    virtual std::vector<MultiPointLine*> getModulationCurves() { return {}; }

    const juce::String getName() const override { return "KAVI Patterns"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return true; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    void getStateInformation (juce::MemoryBlock& data) override;
    /** The host's saved state: never read as a file path. */
    void setStateInformation (const void* data, int size) override;
    /** The plug-in's own callers may also hand a path to a state file. */
    bool restoreState (const void* data, int size, bool allowFilePath);

    bool isPatternEnabled (int layerIndex) const;
    void attachState();

    /** The held live notes: key-down notes among the tracker's first 24. */
    LiveNotes collectHeldNotes() const;

    MidiMessageScheduler scheduler { 2048 };

private:
    bool playerBuilt = false; // the group reports its output before the player exists

public:
    PatternGroup group;
    PatternPlayer player { scheduler };
    PatternModulationMap modulationMap;
    juce::ValueTree state { "PatternGroupProcessor" };
    juce::AudioProcessorValueTreeState valueTreeState;
    std::vector<std::unique_ptr<ParameterValueWithRangeBinding>> parameterBindings;
    std::vector<std::unique_ptr<AttachmentBase>> macroAttachments;
    ActiveNotesTracker liveNoteTracker;
    ActiveNotesListener liveNoteListener;
    double beatPosition = 0.0;
    double tempo = 120.0;
    int samplesSinceLiveUpdate = 0;
    int liveExpressionInterval = 0;
    juce::RangedAudioParameter* bypassParameter = nullptr;
    juce::RangedAudioParameter* swingParameter = nullptr;

    static juce::Identifier macroId (int index);

protected:
    bool isBypassed() const;

private:
    void handOverToSidechains (const LiveNotes& held);
    /** Sends the change message from the message thread; the audio thread
        only raises a flag that a timer there picks up. */
    void announceChange();
    void timerCallback() override;
    void applyGestureMutesIfChanged();

    // The gesture mutes of the 16 pads (timbre, pitch bend, pressure each),
    // set on the message thread and taken by the audio thread as a whole, so
    // that no number of restores before a block can lose any of them.
    std::array<std::atomic<bool>, numLayers * 3> gestureMuteFlags {};
    std::atomic<bool> gestureMutesChanged { false };
    std::atomic<bool> changePending { false };
    double currentSampleRate = 44100.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatternGroupProcessor)
};
} // namespace kavi
