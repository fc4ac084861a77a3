#pragma once

// What the tempo-synced effects take from the host: tempo, time signature,
// musical position and transport state, with 120 beats per minute and 4/4
// when the host reports nothing.

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::effects
{
struct HostTempo
{
    bool valid = false;        ///< the play head answered
    float bpm = 120.0f;        ///< finite and above 0
    int numerator = 4;
    int denominator = 4;       ///< above 0: a host's 0 (or less) reads as 4
    bool hasPpqPosition = false;
    double ppqPosition = 0.0;  ///< finite
    bool isPlaying = false;

    /** Asks the play head (may be null) for its position. Audio thread. */
    static HostTempo read (juce::AudioPlayHead* playHead);
};
} // namespace kavi::effects
