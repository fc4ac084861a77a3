#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

#include "kavi_core_framework/state/ValueTreeStream.h"
#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/SoundLibraryStartup.h"
#include "kavi_ostrel_plugin_core/processor/ZRQPresetUpgrades.h"

#include <atomic>
#include <climits>
#include <memory>
#include <cmath>

using namespace kavi;

namespace
{
constexpr double loopStartWindow = 0.01;
constexpr double positionPostThreshold = 0.0625;
const char* const stateVersionText = "1.2.0";
} // namespace

//==============================================================================
class OstrelPluginProcessor::Impl
{
public:
    Impl (OstrelPluginProcessor& owner, PluginsConfig&& config, const std::vector<PluginType>& defaultLayout,
          const OstrelPluginFactories& factories);
    ~Impl() { *alive = false; }

    void prepareToPlay (double sampleRate, int blockSize);
    void waitForGraphRebuild();
    static constexpr int graphRebuildTimeoutMs = 2000;
    /** Off the message thread: waits, bounded, until the message thread has
        passed everything posted so far. False when it did not answer. */
    static bool waitForMessageThread (int timeoutMs);
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** How long an offline block waits, in all, for a start-up, restore or
        prepare to finish before it renders anyway. */
    static constexpr int offlineStartTimeoutMs = 30000;
    /** How long an offline block waits for the state lock (a save or a
        restore being applied) before it gives up and stays silent. */
    static constexpr int offlineStateLockTimeoutMs = 5000;
    /** Something that leaves the chain unready for a while has been asked
        for (a restore, a prepare): offline blocks wait for it again. */
    void chainChanged() noexcept { ++changeCount; }
    /** Offline, before any lock is taken: waits (bounded) until the message
        thread reports the instance settled, so that an offline render starts
        with everything the state asks for. */
    void waitUntilSettledForOffline();
    /** Message thread: nothing asked for is still on its way (the restore,
        the chain's build, the graph's processing order, the start-up
        presets). */
    bool isSettled() const;
    /** The state lock for one block: tried once in real time, waited for
        (bounded) offline, where a silent block would end up in the bounce. */
    bool enterStateLockForBlock();
    void getStateInformation (juce::MemoryBlock& destination);
    /** How long a save off the message thread waits, once, for the
        instance's start-up (the start-up kit and rack presets) to finish. */
    static constexpr int startupSaveTimeoutMs = 10000;
    /** Off the message thread: waits, bounded, until the message thread
        reports the instance settled. False when it did not (or when called
        on the message thread, where nothing can be waited for). */
    bool waitUntilSettled (int timeoutMs);
    void setStateInformation (const void* data, int sizeInBytes);

    /** Applies a restored state on the message thread, child by child, while
        audio blocks stay silent. */
    class AsyncStateApplicator : public juce::AsyncUpdater
    {
    public:
        explicit AsyncStateApplicator (Impl& i) : impl (i) {}
        ~AsyncStateApplicator() override { cancelPendingUpdate(); }

        void handOver (const juce::ValueTree& tree);
        void handleAsyncUpdate() override;
        /** Whether a handed-over state still waits for the message thread. */
        bool isPending() const noexcept { return pending.load(); }
        /** The state handed over last while it still waits; invalid otherwise. */
        juce::ValueTree getPendingState();

    private:
        /** With the state lock held: applies the state handed over last. */
        void applyPendingState();
        void applyInstanceState (const juce::ValueTree& node);

        Impl& impl;
        juce::ValueTree pendingState;
        juce::CriticalSection lock;
        std::atomic<bool> pending { false };
    };

    OstrelPluginProcessor& processor;
    PlayHeadBroadcaster playHeadBroadcaster;
    CoreDependencyManager coreDependencies;

    KaviPluginChain& pluginChain;
    KadiZeruvChainArranger& synthChainArranger;
    OstrelState& state;
    OstrelPluginParameters& parameters;
    KHWDClient& hardwareClient;
    SoundLibrary& soundLibrary;
    AudioHooks& audioHooks;
    PluginsConfig& pluginsConfig;
    juce::MidiMessageCollector& midiMessageCollector;
    MidiPanic& midiPanic;
    DeviceManager& deviceManager;

    KelvanePlayHead playHead;
    juce::MidiBuffer scratchMidi;
    juce::int64 lastTimeInSamples = 0;
    int jumpThreshold = 0;
    juce::SpinLock stateLock;
    juce::SpinLock outputMidiLock;
    std::atomic<juce::uint32> changeCount { 1 }; ///< the start-up counts as a change
    std::atomic<juce::uint32> settledCount { 0 }; ///< the changeCount last reported settled
    std::atomic<int> offlineWaitLeftMs { offlineStartTimeoutMs };
    std::atomic<bool> startupSeenSettled { false }; ///< a save has seen the start-up finished
    /** Cleared (on the message thread, or under its lock) when the instance
        goes: a question posted to the message thread answers nothing then. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    juce::MidiBuffer outputMidi;
    ScopedConnection midiTapConnection;
    AsyncStateApplicator stateApplicator { *this };

private:
    void midiTap (const juce::MidiBuffer& midi);
    void applyPositionJump (juce::MidiBuffer& midi, int numSamples);
};

OstrelPluginProcessor::Impl::Impl (OstrelPluginProcessor& owner, PluginsConfig&& config, const std::vector<PluginType>& defaultLayout,
                                   const OstrelPluginFactories& factories)
    : processor (owner),
      coreDependencies (owner, std::move (config), playHeadBroadcaster, factories),
      pluginChain (coreDependencies.pluginChain),
      synthChainArranger (coreDependencies.synthChainArranger),
      state (coreDependencies.state),
      parameters (*coreDependencies.parameters),
      hardwareClient (coreDependencies.hardwareClient),
      soundLibrary (coreDependencies.soundLibrary),
      audioHooks (coreDependencies.audioHooks),
      pluginsConfig (coreDependencies.pluginsConfig),
      midiMessageCollector (coreDependencies.midiMessageCollector),
      midiPanic (coreDependencies.midiPanic),
      deviceManager (coreDependencies.deviceManager),
      playHead (owner, parameters),
      midiTapConnection (coreDependencies.midiHooks.onMidiBuffer.connect ([this] (const juce::MidiBuffer& m) { midiTap (m); }))
{
    pluginChain.getGraph().setPlayHead (&playHead);

    for (auto type : defaultLayout)
        synthChainArranger.addPlugin (getPluginFormatType (type).description, PluginTypeHelpers::getFromType (type).identifier, INT_MAX);

    initialiseSoundLibrary (pluginsConfig, soundLibrary);
}

void OstrelPluginProcessor::Impl::prepareToPlay (double sampleRate, int blockSize)
{
    playHead.internalTransport.sampleRate = sampleRate;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    chainChanged();
    offlineWaitLeftMs = offlineStartTimeoutMs;
    pluginChain.prepareToPlay (sampleRate, blockSize);
    waitForGraphRebuild();
    midiMessageCollector.reset (sampleRate);
    jumpThreshold = 2 * blockSize;
    scratchMidi.ensureSize ((size_t) (2 * blockSize));
    midiPanic.sampleRate = sampleRate;

    const juce::SpinLock::ScopedLockType lock (outputMidiLock);
    outputMidi.ensureSize ((size_t) (2 * blockSize));
}

void OstrelPluginProcessor::Impl::waitForGraphRebuild()
{
    // The graph rebuilds its processing order for the new settings on the
    // message thread; until then its blocks are silent and drop their MIDI.
    // A host that prepares the plug-in on another thread would lose the
    // first notes after every prepare. The rebuild is already queued, so once
    // a message posted now arrives the graph is ready. The wait is bounded
    // in case the message thread is held up.
    if (! waitForMessageThread (graphRebuildTimeoutMs))
        juce::Logger::writeToLog ("Kavi Kelvane Rodev: the message thread did not answer while preparing; "
                                  "the first blocks may be silent");
}

bool OstrelPluginProcessor::Impl::waitForMessageThread (int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return true; // nothing to wait for: work for this thread runs at once

    auto arrived = std::make_shared<juce::WaitableEvent>();
    if (! juce::MessageManager::callAsync ([arrived] { arrived->signal(); }))
        return false;
    return arrived->wait (timeoutMs);
}

bool OstrelPluginProcessor::Impl::isSettled() const
{
    if (stateApplicator.isPending() || stateApplicator.isUpdatePending() || ! pluginChain.isSettled())
        return false;
    const auto* startup = coreDependencies.stateSynchroniser.getStartupSynchroniser();
    return startup == nullptr || startup->hasSettled();
}

void OstrelPluginProcessor::Impl::waitUntilSettledForOffline()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return; // what is asked for runs on this thread, before the block

    while (settledCount.load() != changeCount.load() && offlineWaitLeftMs.load() > 0)
    {
        // Asked on the message thread, where everything it looks at lives;
        // a message posted now arrives after the work queued before it.
        const auto asked = changeCount.load();
        struct Answer
        {
            juce::WaitableEvent arrived;
            std::atomic<bool> settled { false };
        };
        auto answer = std::make_shared<Answer>();
        const auto started = juce::Time::getMillisecondCounter();
        const bool posted = juce::MessageManager::callAsync ([this, answer, stillAlive = alive] {
            if (*stillAlive)
                answer->settled = isSettled();
            answer->arrived.signal();
        });
        if (! posted)
            return;
        answer->arrived.wait (juce::jmax (1, offlineWaitLeftMs.load()));
        if (answer->settled)
            settledCount = asked;
        else
            juce::Thread::sleep (2);

        const auto waited = (int) (juce::Time::getMillisecondCounter() - started);
        if ((offlineWaitLeftMs -= juce::jmax (1, waited)) <= 0 && settledCount.load() != changeCount.load())
            juce::Logger::writeToLog ("Kavi Kelvane Rodev: the instance did not finish starting within "
                                      + juce::String (offlineStartTimeoutMs / 1000) + " s; rendering anyway");
    }
}

bool OstrelPluginProcessor::Impl::enterStateLockForBlock()
{
    if (stateLock.tryEnter())
        return true;
    if (! processor.isNonRealtime())
        return false;

    // Nothing that holds the state lock waits for this thread meanwhile.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) offlineStateLockTimeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::Thread::sleep (1);
        if (stateLock.tryEnter())
            return true;
    }
    return false;
}

void OstrelPluginProcessor::Impl::midiTap (const juce::MidiBuffer& midi)
{
    const juce::SpinLock::ScopedLockType lock (outputMidiLock);
    outputMidi.clear();
    for (const auto event : midi)
    {
        if (event.samplePosition == INT_MAX)
            break;
        if (event.samplePosition >= 0)
            outputMidi.addEvent (event.data, event.numBytes, event.samplePosition);
    }
}

void OstrelPluginProcessor::Impl::applyPositionJump (juce::MidiBuffer& midi, int numSamples)
{
    // All notes off on every channel first, at the block's first sample, then
    // the block's own events where they were: a jump (a host bouncing again
    // from the start, say) must not move the notes that follow it, or a
    // second bounce would not sound as the first.
    const int lastSample = juce::jmax (0, numSamples - 1);
    for (int channel = 0; channel < 16; ++channel)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (0xB0 + channel), 123, 0 };
        scratchMidi.addEvent (bytes, 3, 0);
    }
    for (const auto event : midi)
        scratchMidi.addEvent (event.data, event.numBytes, juce::jlimit (0, lastSample, event.samplePosition));

    midi.swapWith (scratchMidi);
}

void OstrelPluginProcessor::Impl::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();

    if (processor.isNonRealtime())
        waitUntilSettledForOffline();

    if (! enterStateLockForBlock())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    auto& transport = playHead.internalTransport;

    {
        const auto scope = playHead.commandFifo.read (playHead.commandFifo.getNumReady());
        scope.forEach ([&] (int index) {
            const auto command = playHead.commands[(size_t) index];
            if (command.kind == TransportCommand::Kind::play)
            {
                transport.ppqPosition = 0.0;
                transport.timeInSamples = 0;
                transport.playing = command.play;
            }
        });
    }

    auto* hostPlayHead = processor.getPlayHead();

    // Leaving the block, normally or by an exception: advance the internal
    // transport when nothing else drives it, then let state writers in.
    struct BlockExit
    {
        ~BlockExit()
        {
            if (! hadHostPlayHead && transport.playing.load())
            {
                transport.timeInSamples += samples;
                transport.ppqPosition += transport.bpm.load() * samples / (transport.sampleRate * 60.0);
            }
            lock.exit();
        }
        DummyPlayHead& transport;
        bool hadHostPlayHead;
        int samples;
        juce::SpinLock& lock;
    } blockExit { transport, hostPlayHead != nullptr, numSamples, stateLock };

    if (hostPlayHead != nullptr && parameters.global.syncToHost->isOn())
    {
        // A host may report no tempo: the last known tempo stays.
        if (const auto hostPosition = hostPlayHead->getPosition())
            if (const auto hostBpm = hostPosition->getBpm(); hostBpm.hasValue() && *hostBpm > 0.0)
                transport.bpm = *hostBpm;
    }

    midiMessageCollector.removeNextBlockOfMessages (midi, numSamples);

    scratchMidi.clear();
    const auto info = playHead.getPosition();
    if (info.hasValue())
    {
        const auto timeInSamples = info->getTimeInSamples().orFallback (lastTimeInSamples);
        if (info->getIsPlaying())
        {
            const double loopStart = info->getLoopPoints().hasValue() ? info->getLoopPoints()->ppqStart : 0.0;
            const bool outsideLoopStart = ! info->getIsLooping() || info->getPpqPosition().orFallback (0.0) - loopStart >= loopStartWindow;
            if (outsideLoopStart && std::abs (timeInSamples - lastTimeInSamples) > (juce::int64) jumpThreshold)
                applyPositionJump (midi, numSamples);
        }
        lastTimeInSamples = timeInSamples;
    }

    if (playHeadBroadcaster.lock.tryEnter())
    {
        if (const auto position = playHead.getPosition())
        {
            if (std::abs (position->getPpqPosition().orFallback (0.0) - playHeadBroadcaster.position.ppqPosition) > positionPostThreshold)
            {
                playHeadBroadcaster.position = toCurrentPositionInfo (*position);
                playHeadBroadcaster.triggerAsyncUpdate();
            }
        }
        playHeadBroadcaster.lock.exit();
    }

    {
        // Only this block's MIDI goes back to the host: nothing when the tap is not called.
        const juce::SpinLock::ScopedLockType lock (outputMidiLock);
        outputMidi.clear();
    }

    pluginChain.processBlock (buffer, midi, processor.isNonRealtime());

    float left = 0.0f, right = 0.0f;
    if (! buffer.hasBeenCleared() && buffer.getNumChannels() > 0)
    {
        auto magnitude = [&] (int channel) {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), numSamples);
            return juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
        };
        left = magnitude (0);
        right = buffer.getNumChannels() >= 2 ? magnitude (1) : left;
    }
    audioHooks.setLevels (left, right);

    const juce::SpinLock::ScopedLockType lock (outputMidiLock);
    midi.swapWith (outputMidi);
}

//==============================================================================
bool OstrelPluginProcessor::Impl::waitUntilSettled (int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return false;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        struct Answer
        {
            juce::WaitableEvent arrived;
            std::atomic<bool> settled { false };
        };
        auto answer = std::make_shared<Answer>();
        if (! juce::MessageManager::callAsync ([this, answer, stillAlive = alive] {
                if (*stillAlive)
                    answer->settled = isSettled();
                answer->arrived.signal();
            }))
            return false;
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end || ! answer->arrived.wait ((int) (end - now)))
            return false;
        if (answer->settled)
            return true;
        juce::Thread::sleep (5);
    }
}

void OstrelPluginProcessor::Impl::getStateInformation (juce::MemoryBlock& destination)
{
    // A host that saves (or reads the state to change it and restore it)
    // right after creating the instance must get the instance as it starts,
    // with its start-up kit and rack presets, not the empty racks of the
    // moment before they arrive: restored, those would stay empty or not
    // depending on how far the start-up had got. The first save off the
    // message thread waits (bounded) for the start-up to finish.
    if (! startupSeenSettled.load())
    {
        if (waitUntilSettled (startupSaveTimeoutMs))
            startupSeenSettled = true;
        else if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->isThisTheMessageThread())
            juce::Logger::writeToLog ("Kavi Kelvane Rodev: the instance did not finish starting before a save; "
                                      "the state is saved as it is");
    }

    // A state restored off the message thread is applied by the message loop.
    // A host that saves right after restoring must get what it restored, not
    // the state before, so the save waits (bounded) for that to happen.
    if (stateApplicator.isPending() && ! waitForMessageThread (graphRebuildTimeoutMs))
    {
        // Still not applied (a busy machine): what the host restored is
        // what it saves, not the state from before.
        if (auto restored = stateApplicator.getPendingState(); restored.isValid())
        {
            juce::Logger::writeToLog ("Kavi Kelvane Rodev: the message thread did not answer while saving; "
                                      "the state restored just before is saved as it was handed over");
            for (auto child : restored.getChildWithName (ids::PluginGraph::typeId))
                child.removeProperty (ids::PluginGraph::graphNodeId, nullptr);
            juce::MemoryOutputStream stream (destination, false);
            restored.writeToStream (stream);
            return;
        }
    }

    const juce::SpinLock::ScopedLockType lock (stateLock);

    juce::ValueTree root (ids::KaviKelvaneOstrel);
    root.setProperty (ids::version, stateVersionText, nullptr);

    // A node ID names a node of this run's graph only, and the chain drops it
    // from every tree it is given: it is not saved, so that saving a restored
    // state gives the same bytes.
    auto chain = pluginChain.getStateForSerialisation().createCopy();
    for (auto child : chain)
        child.removeProperty (ids::PluginGraph::graphNodeId, nullptr);
    root.appendChild (chain, nullptr);

    if (hardwareClient.tree.isValid())
        root.appendChild (hardwareClient.tree.createCopy(), nullptr);

    juce::ValueTree instanceState (ids::OstrelState::typeId);
    // This may run off the message thread, where the live tree is not touched.
    instanceState.appendChild (parameters.copyStateForSaving(), nullptr);
    instanceState.appendChild (state.guiState.getSnapshot(), nullptr);

    juce::ValueTree keyboard (ids::KeyboardState::typeId);
    keyboard.setProperty (ids::KeyboardState::hardwareOctave, state.keyboardState.hardwareOctave.getValue(), nullptr);
    keyboard.setProperty (ids::KeyboardState::autoConnectToKaviSw, state.keyboardState.autoConnect.getValue(), nullptr);
    instanceState.appendChild (keyboard, nullptr);

    juce::ValueTree connectivity (ids::CubelsConnectivityState::typeId);
    connectivity.setProperty (ids::CubelsConnectivityState::enabled, state.connectivityState.enabled.getValue(), nullptr);
    instanceState.appendChild (connectivity, nullptr);

    root.appendChild (instanceState, nullptr);

    juce::MemoryOutputStream stream (destination, false);
    root.writeToStream (stream);
}

void OstrelPluginProcessor::Impl::setStateInformation (const void* data, int sizeInBytes)
{
    juce::ValueTree tree;
    if (data != nullptr && sizeInBytes > 0)
        tree = kavi::ValueTreeStream::read (data, (size_t) sizeInBytes, "Kavi Kelvane Rodev");

    if (! tree.isValid())
        juce::Logger::writeToLog ("Kavi Kelvane Rodev: the saved state could not be read; nothing is restored");

    const auto upgraded = ZRQPresetUpgrades::upgradeAndValidate (tree);

    // Off the message thread the state is applied later, by the message loop;
    // a host reads the parameters right after restoring, so their values are
    // set now. The parameter tree follows with the rest of the state.
    if (upgraded.isValid() && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        parameters.applyStoredValues (upgraded.getChildWithName (ids::OstrelState::typeId).getChildWithName (ids::ParameterState));

    stateApplicator.handOver (upgraded);
}

void OstrelPluginProcessor::Impl::AsyncStateApplicator::handOver (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (lock);
        pendingState = tree.createCopy();
        pending = true;
    }
    impl.chainChanged();
    impl.offlineWaitLeftMs = offlineStartTimeoutMs;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Applied before returning, as a caller on this thread expects: a
        // block holds the lock only for its own length and waits for
        // nothing on this thread meanwhile.
        cancelPendingUpdate();
        const juce::SpinLock::ScopedLockType stateLock (impl.stateLock);
        applyPendingState();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

juce::ValueTree OstrelPluginProcessor::Impl::AsyncStateApplicator::getPendingState()
{
    const juce::ScopedLock sl (lock);
    return pending ? pendingState.createCopy() : juce::ValueTree();
}

void OstrelPluginProcessor::Impl::AsyncStateApplicator::handleAsyncUpdate()
{
    if (! pending)
        return; // applied already, by a restore on this thread

    // Queued work never blocks the message thread on the state lock: were a
    // block ever to wait for this thread while holding it, the two would
    // wait for each other. Busy for more than a moment, it tries again after
    // the messages queued meanwhile.
    bool locked = impl.stateLock.tryEnter();
    for (int attempt = 0; ! locked && attempt < 100; ++attempt)
    {
        juce::Thread::yield();
        locked = impl.stateLock.tryEnter();
    }
    if (! locked)
    {
        triggerAsyncUpdate();
        return;
    }

    struct ExitAtEnd
    {
        juce::SpinLock& lock;
        ~ExitAtEnd() { lock.exit(); }
    } exitAtEnd { impl.stateLock };
    applyPendingState();
}

void OstrelPluginProcessor::Impl::AsyncStateApplicator::applyPendingState()
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock sl (lock);
        tree = pendingState.createCopy();
    }

    // Cleared once the state lock is held: a save that saw the flag waits
    // for this message, and the lock keeps it from reading a half-applied state.
    pending = false;
    if (! tree.isValid())
        return;

    if (auto instanceState = tree.getChildWithName (ids::OstrelState::typeId); instanceState.isValid())
        applyInstanceState (instanceState);

    if (auto chain = tree.getChildWithName (ids::PluginGraph::typeId); chain.isValid())
        impl.pluginChain.setSerialisedState (chain.createCopy());

    if (auto client = tree.getChildWithName (KHWDProtocol::IDs::cubelsClient); client.isValid())
    {
        impl.hardwareClient.tree = client.createCopy();
        impl.state.assignmentState.restoreAssignmentsFromClientConfig();
    }
}

void OstrelPluginProcessor::Impl::AsyncStateApplicator::applyInstanceState (const juce::ValueTree& node)
{
    auto& state = impl.state;

    if (auto parameters = node.getChildWithName (ids::ParameterState); parameters.isValid())
        impl.parameters.valueTreeState.replaceState (parameters.createCopy());

    if (auto gui = node.getChildWithName (gui::ids::GUIState::typeId); gui.isValid())
        state.guiState.applyNewState (gui);

    // A property the stored node lacks keeps the current value.
    auto setIfPresent = [] (juce::Value& value, const juce::ValueTree& from, const juce::Identifier& property) {
        if (from.hasProperty (property))
            value = from[property];
    };

    if (auto keyboard = node.getChildWithName (ids::KeyboardState::typeId); keyboard.isValid())
    {
        setIfPresent (state.keyboardState.hardwareOctave, keyboard, ids::KeyboardState::hardwareOctave);
        setIfPresent (state.keyboardState.autoConnect, keyboard, ids::KeyboardState::autoConnectToKaviSw);
    }

    if (auto connectivity = node.getChildWithName (ids::CubelsConnectivityState::typeId); connectivity.isValid())
        setIfPresent (state.connectivityState.enabled, connectivity, ids::CubelsConnectivityState::enabled);
}

//==============================================================================
OstrelPluginProcessor::OstrelPluginProcessor() : OstrelPluginProcessor (OstrelPluginFactories::getInstalled()) {}

OstrelPluginProcessor::OstrelPluginProcessor (const OstrelPluginFactories& factories)
    : PluginProcessorBase (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    auto config = PluginsConfig::makeForThisProduct();
    const auto layout = ChainLayout::getDefaultChainLayout();

    // A host may create and destroy the plug-in on a thread of its own while
    // the framework's message thread runs (a VST3 host on Linux does): the
    // instance's objects post work to the message thread as they are built,
    // so the message thread is held off until the whole graph exists, and
    // again while it is taken down. On the message thread this costs nothing.
    const juce::MessageManagerLock messageThreadLock;
    impl = std::make_unique<Impl> (*this, std::move (config), layout, factories);
}

OstrelPluginProcessor::~OstrelPluginProcessor()
{
    const juce::MessageManagerLock messageThreadLock;
    impl.reset();
}

bool OstrelPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void OstrelPluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    impl->prepareToPlay (sampleRate, maximumBlockSize);
}

void OstrelPluginProcessor::releaseResources()
{
    impl->pluginChain.releaseResources();
}

void OstrelPluginProcessor::reset()
{
    const juce::ScopedLock lock (getCallbackLock());
    // A chain that is being built starts from fresh plug-ins anyway, and its
    // graph must not be walked while the message thread changes it.
    auto& chain = impl->pluginChain;
    if (chain.getBuildState() != PluginChain::connected || chain.isUpdatePending())
        return;
    auto& graph = chain.getGraph();
    const juce::ScopedLock graphLock (graph.getCallbackLock());
    graph.reset();
}

void OstrelPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    impl->processBlock (buffer, midi);
}

void OstrelPluginProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    PluginProcessorBase::setNonRealtime (isNonRealtime);
    if (impl != nullptr)
        impl->pluginChain.setNonRealtime (isNonRealtime);
}

bool OstrelPluginProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* OstrelPluginProcessor::createEditor()
{
    auto& core = getCoreDependencies();
    return core.factories.createEditor (*this, core);
}

void OstrelPluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    impl->getStateInformation (destination);
}

void OstrelPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    impl->setStateInformation (data, sizeInBytes);
}

void OstrelPluginProcessor::setAudioDeviceManager (juce::AudioDeviceManager* manager)
{
    impl->deviceManager.setAudioDeviceManager (manager);
}

CoreDependencyManager& OstrelPluginProcessor::getCoreDependencies() { return impl->coreDependencies; }
KelvanePlayHead& OstrelPluginProcessor::getKelvanePlayHead() { return impl->playHead; }
PlayHeadBroadcaster& OstrelPluginProcessor::getPlayHeadBroadcaster() { return impl->playHeadBroadcaster; }
juce::SpinLock& OstrelPluginProcessor::getStateLock() { return impl->stateLock; }
