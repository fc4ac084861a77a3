#pragma once

// The effect rack's model: its parameters, modulation sources and maps and
// the chain of effects, as a document that the editor edits, loads and
// saves, and as the object the processor drives sub-block by sub-block on
// the audio thread.

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/state/PresetVersion.h"
#include "kavi_vodiv_core/AudioProcessorChain.h"
#include "kavi_vodiv_core/FileBasedDocumentWithUndo.h"
#include "kavi_vodiv_core/ModulationSources.h"

namespace kavi::vodiv
{
class VodivAudioProcessor;

/** The preset format version written; 2.0.0 <= v < 3.0.0 is read. */
extern const PresetVersion version;

enum class ShouldResetMacros
{
    no = 0,
    yes = 1
};

class VodivModel : public gui::FileBasedDocumentWithUndo,
                   private juce::AsyncUpdater,
                   private juce::Timer
{
public:
    /** Whether the rack keeps an undo history. */
    enum class Memories
    {
        none = 0,
        undoable = 1
    };

    VodivModel (VodivAudioProcessor&, Memories);
    ~VodivModel() override;

    //==============================================================================
    /** What a sub-block takes from the host's transport. A host's position
        holds for a whole block: the processor reads it once per block. */
    struct HostTransport
    {
        float bpm = 120.0f;
        int numerator = 4;
        int denominator = 4;
        bool playing = false;

        /** The tempo and signature of a play head's position (120 bpm in 4/4
            for what it does not report), and whether it plays. */
        static HostTransport read (juce::AudioPlayHead*);
    };

    /** Audio thread, state lock held: picks up new maps, samples and advances
        the sources and runs the effect graph on one sub-block. */
    void processSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, const HostTransport&);
    /** The same, with the transport read from a play head and `playing` as given. */
    void processSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, juce::AudioPlayHead*, bool playing);
    /** Audio thread: the summed modulation of a parameter (normalised units). */
    float computeModOnAudioThread (const ParamID&) const noexcept;
    /** Audio thread, state lock held: gives every parameter of the rack and
        of its slots its summed modulation. The maps' targets are resolved to
        parameters once after the maps or the chain change, not per call. */
    void handOverModulation();
    void prepare (double sampleRate, int blockSize);
    /** Audio side, state lock held: the sources, the sub-block grid and the
        effects start again as after loading. */
    void reset();
    /** Audio side, state lock held, before every block: the first block
        after a prepare starts every slot at its gain. */
    void startStream();

    //==============================================================================
    /** The rack's whole state as a preset document. Holds the document lock,
        never the audio thread's state lock, so the rack keeps playing while
        a host saves. */
    std::unique_ptr<juce::XmlElement> createXml (bool forceNewUuid, ShouldResetMacros);
    /** Applies a preset document; a document without a readable version in
        2.0.0 <= v < 3.0.0 is refused (logged) and changes nothing. */
    juce::Result restoreFromXml (const juce::XmlElement&);

    juce::Result saveStateToFile (const juce::File&) override;
    juce::Result loadStateFromFile (const juce::File&) override;
    void loadDefaultState() override {}
    bool getShouldShowCpu() override { return true; }

    //==============================================================================
    Parameters& getParameters() noexcept { return parameters; }
    Macros& getMacros() noexcept { return macros; }
    Lfos& getLfos() noexcept { return lfos; }
    Envelopes& getEnvelopes() noexcept { return envelopes; }
    AudioProcessorChain& getChain() noexcept { return chain; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager.get(); }
    juce::SpinLock& getStateLock() noexcept { return stateLock; }
    const juce::String& getUuid() const noexcept { return uuid; }

    int subBlockSize = 100;
    int samplesLeftInSubBlock = 0;
    bool streamStarted = false; ///< a block has run since the last prepare
    bool isActive = true;

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void resolveModulation();

    /** A parameter that takes modulation, with its three families' sums. */
    struct ModTarget
    {
        ModdableParameter* parameter = nullptr;
        float sums[3] = {};
    };
    /** One map entry that reaches a target. */
    struct ModRoute
    {
        size_t target = 0;
        int family = 0;
        const MapParameters::ReadOnly* record = nullptr;
        const std::atomic<float>* source = nullptr;
    };

    VodivAudioProcessor& processor;
    std::unique_ptr<juce::UndoManager> undoManager;
    Parameters parameters;
    Macros macros;
    Lfos lfos;
    Envelopes envelopes;
    AudioProcessorChain chain;
    juce::String uuid;
    juce::File presetFile;
    juce::SpinLock stateLock;
    juce::CriticalSection documentLock;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    std::vector<ScopedConnection> connections;
    double currentSampleRate = 44100.0;

    std::vector<ModTarget> modTargets;
    std::vector<ModRoute> modRoutes;
    juce::uint32 resolvedChainGeneration = 0;
    bool modulationResolved = false;
};
} // namespace kavi::vodiv
