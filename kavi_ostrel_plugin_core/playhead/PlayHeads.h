#pragma once

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace kavi
{
class OstrelPluginParameters;

/** The transport the chained plug-ins see while the host is not playing:
    4/4 at its own tempo, moved only by block processing, rewinds and play
    commands. */
class DummyPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;
    bool canControlTransport() override { return true; }
    void transportPlay (bool shouldStartPlaying) override { playing = shouldStartPlaying; }
    void transportRewind() override;

    std::atomic<double> bpm { 120.0 };
    double sampleRate = 44100.0;
    double ppqPosition = 0.0;
    juce::int64 timeInSamples = 0;
    std::atomic<bool> playing { false };
};

/** A transport command queued for the audio thread: none, or play (with
    the wanted playing state). */
struct TransportCommand
{
    enum class Kind : juce::uint8
    {
        none = 0,
        play = 1
    };
    Kind kind = Kind::none;
    bool play = false;
};

/** The play head of every chained plug-in: the host's while the host plays,
    the internal transport otherwise. */
class KelvanePlayHead : public juce::AudioPlayHead
{
public:
    static constexpr int commandCapacity = 20;

    KelvanePlayHead (juce::AudioProcessor& processor, OstrelPluginParameters& parameters);
    ~KelvanePlayHead() override;

    juce::Optional<PositionInfo> getPosition() const override;
    bool canControlTransport() override;
    void transportPlay (bool shouldStartPlaying) override;
    void transportRewind() override;

    /** Single producer: false when the queue is full. */
    bool pushCommand (TransportCommand command);

    juce::AbstractFifo commandFifo { commandCapacity };
    std::vector<TransportCommand> commands;
    DummyPlayHead internalTransport;

private:
    /** The host's play head while it reports playing, else null. */
    juce::AudioPlayHead* getPlayingHostPlayHead() const;

    juce::AudioProcessor& processor;
    OstrelPluginParameters& parameters;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KelvanePlayHead)
    JUCE_DECLARE_NON_COPYABLE (KelvanePlayHead)
};

/** Carries the transport position from the audio thread to the message thread. */
class PlayHeadBroadcaster : public juce::AsyncUpdater
{
public:
    PlayHeadBroadcaster();
    ~PlayHeadBroadcaster() override;

    PolicyMulticallback<detail::NoLockingPolicy, const juce::AudioPlayHead::CurrentPositionInfo&> positionChanged;
    juce::CriticalSection lock;
    juce::AudioPlayHead::CurrentPositionInfo position;

    void handleAsyncUpdate() override;
};

/** Converts a position answer into the framework's flat record. */
juce::AudioPlayHead::CurrentPositionInfo toCurrentPositionInfo (const juce::AudioPlayHead::PositionInfo& info);
} // namespace kavi
