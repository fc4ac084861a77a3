#include "kavi_ostrel_plugin_core/playhead/PlayHeads.h"

#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"

#include <cmath>

namespace kavi
{
juce::Optional<juce::AudioPlayHead::PositionInfo> DummyPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm.load());
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds (static_cast<double> (timeInSamples) / sampleRate);
    info.setPpqPosition (ppqPosition);
    info.setPpqPositionOfLastBarStart (std::floor (ppqPosition * 0.25) * 4.0);
    info.setIsPlaying (playing.load());
    info.setIsRecording (false);
    info.setIsLooping (false);
    info.setLoopPoints (LoopPoints { 0.0, 0.0 });
    info.setEditOriginTime (0.0);
    info.setFrameRate (FrameRate());
    return info;
}

void DummyPlayHead::transportRewind()
{
    timeInSamples = 0;
    ppqPosition = 0.0;
}

KelvanePlayHead::KelvanePlayHead (juce::AudioProcessor& p, OstrelPluginParameters& params)
    : commands ((size_t) commandCapacity), processor (p), parameters (params)
{
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
        *parameters.global.bpm, [this] (float value) { internalTransport.bpm = static_cast<double> (value); }, SendInitialUpdate::yes));
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<bool>>> (
        *parameters.global.syncToHost,
        [this] (bool sync) {
            if (! sync)
                internalTransport.bpm = static_cast<double> (parameters.global.bpm->get());
        },
        SendInitialUpdate::yes));
}

KelvanePlayHead::~KelvanePlayHead()
{
    // The host-sync attachment goes first, then the tempo's.
    while (! attachments.empty())
        attachments.pop_back();
    masterReference.clear();
}

juce::AudioPlayHead* KelvanePlayHead::getPlayingHostPlayHead() const
{
    auto* host = processor.getPlayHead();
    if (host == nullptr)
        return nullptr;
    const auto position = host->getPosition();
    return position.hasValue() && position->getIsPlaying() ? host : nullptr;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> KelvanePlayHead::getPosition() const
{
    // The host's answer is asked for once: it both tells whether the host
    // plays and is the position then.
    if (auto* host = processor.getPlayHead())
        if (auto position = host->getPosition(); position.hasValue() && position->getIsPlaying())
            return position;
    return internalTransport.getPosition();
}

bool KelvanePlayHead::canControlTransport()
{
    if (auto* host = getPlayingHostPlayHead())
        return host->canControlTransport();
    return internalTransport.canControlTransport();
}

void KelvanePlayHead::transportPlay (bool shouldStartPlaying)
{
    if (auto* host = getPlayingHostPlayHead())
        host->transportPlay (shouldStartPlaying);
    else
        internalTransport.transportPlay (shouldStartPlaying);
}

void KelvanePlayHead::transportRewind()
{
    if (auto* host = getPlayingHostPlayHead())
        host->transportRewind();
    else
        internalTransport.transportRewind();
}

bool KelvanePlayHead::pushCommand (TransportCommand command)
{
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return false;
    commands[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = command;
    return true;
}

PlayHeadBroadcaster::PlayHeadBroadcaster()
{
    position.resetToDefault();
}

PlayHeadBroadcaster::~PlayHeadBroadcaster()
{
    cancelPendingUpdate();
}

void PlayHeadBroadcaster::handleAsyncUpdate()
{
    const juce::ScopedLock sl (lock);
    positionChanged (position);
}

juce::AudioPlayHead::CurrentPositionInfo toCurrentPositionInfo (const juce::AudioPlayHead::PositionInfo& info)
{
    juce::AudioPlayHead::CurrentPositionInfo result;
    result.resetToDefault();
    result.bpm = info.getBpm().orFallback (120.0);
    if (const auto sig = info.getTimeSignature())
    {
        result.timeSigNumerator = sig->numerator;
        result.timeSigDenominator = sig->denominator;
    }
    result.timeInSamples = info.getTimeInSamples().orFallback (0);
    result.timeInSeconds = info.getTimeInSeconds().orFallback (0.0);
    result.editOriginTime = info.getEditOriginTime().orFallback (0.0);
    result.ppqPosition = info.getPpqPosition().orFallback (0.0);
    result.ppqPositionOfLastBarStart = info.getPpqPositionOfLastBarStart().orFallback (0.0);
    if (const auto loop = info.getLoopPoints())
    {
        result.ppqLoopStart = loop->ppqStart;
        result.ppqLoopEnd = loop->ppqEnd;
    }
    result.isPlaying = info.getIsPlaying();
    result.isRecording = info.getIsRecording();
    result.isLooping = info.getIsLooping();
    return result;
}
} // namespace kavi
