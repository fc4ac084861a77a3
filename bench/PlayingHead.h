#pragma once

// A host transport for the effect benchmarks: playing at 120 bpm in 4/4 from
// the quarter-note position the benchmark moves on.

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::bench
{
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
    double ppq = 0.0;
};
} // namespace kavi::bench
