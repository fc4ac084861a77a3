#pragma once

// Maps a normalised control to a frequency from 20 Hz to 22 kHz along a
// fourth-power curve, and formats and parses frequencies.

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::plugins
{
class FilterFrequencyMapping
{
public:
    /** 20 + 21980 · p⁴ and its inverse. Builds a new range on every call:
        call it when settings change, not per sample. */
    static juce::NormalisableRange<float> getFrequencyRange();

    /** "440.00 Hz" below 1 kHz, "1.50 Khz" from there on. */
    static juce::String toString (float hertz);

    /** The leading number of the text, times 1000 when its unit is kHz
        (any letter case). */
    static float toFrequencyInHertz (const juce::String& text);

    /** Text functions of a frequency parameter whose own range is 0 ... 1. */
    static juce::String proportionToText (float proportion);
    static float textToProportion (const juce::String& text);
};
} // namespace kavi::plugins
