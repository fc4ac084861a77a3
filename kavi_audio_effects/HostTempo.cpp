#include "kavi_audio_effects/HostTempo.h"

#include <cmath>

namespace kavi::effects
{
HostTempo HostTempo::read (juce::AudioPlayHead* playHead)
{
    HostTempo result;
    if (playHead == nullptr)
        return result;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return result;

    result.valid = true;
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        result.bpm = (float) *bpm;
    if (const auto signature = position->getTimeSignature(); signature.hasValue())
    {
        result.numerator = signature->numerator;
        result.denominator = signature->denominator > 0 ? signature->denominator : 4;
    }
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        result.hasPpqPosition = true;
        result.ppqPosition = *ppq;
    }
    result.isPlaying = position->getIsPlaying();
    return result;
}
} // namespace kavi::effects
