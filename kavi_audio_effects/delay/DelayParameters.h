#pragma once

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <array>

namespace kavi::delay::Parameter
{
enum Kind
{
    delayModel = 0,
    delaySlewTime,
    pingPong,
    delayTime,
    sync,
    delayOffset,
    delayWidth,
    feedback,
    xfeedback,
    feedbackFXPosition,
    delayTone,
    feedbackLowPass,
    feedbackHighPass,
    feedbackDrive,
    inputGain,
    mix,
    active,
    trails,
    numKinds
};

inline constexpr std::array<Kind, numKinds> allKinds { delayModel, delaySlewTime, pingPong, delayTime, sync, delayOffset,
                                                       delayWidth, feedback, xfeedback, feedbackFXPosition, delayTone,
                                                       feedbackLowPass, feedbackHighPass, feedbackDrive, inputGain,
                                                       mix, active, trails };

const juce::String& getKey (Kind);
const juce::String& getParameterKindName (Kind);

/** "Digital", "BBD", "Tape". */
const juce::StringArray& getModelNames();
/** "Pre Feedback", "In Feedback", "Post Feedback". */
const juce::StringArray& getPositionNames();

/** Delay time in ms when free: 1 + 3999 v². */
const juce::NormalisableRange<float>& freeTimeRange();
/** Tempo-division index when synced: 21 v. */
const juce::NormalisableRange<float>& syncTimeRange();

/** Texts of the delay time, in sync or free mode. */
juce::String delayTimeToText (float value, bool syncMode);
float textToDelayTime (const juce::String& text, bool syncMode);

/** Texts of the tone, by delay model (bits, buckets or tape age). */
juce::String toneToText (float value, int model);
float textToTone (const juce::String& text, int model);

/** "+6.00 dB", "-12.50 dB"; "-INF dB" at -60 or below. */
juce::String decibelsToText (float value);
} // namespace kavi::delay::Parameter
