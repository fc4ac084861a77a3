#include "kavi_audio_effects/delay/DelayParameters.h"

#include "kavi_audio_effects/TempoMapper.h"

#include <cmath>
#include <cstdio>

namespace kavi::delay::Parameter
{
using parameterText::leadingInteger;
using parameterText::leadingNumber;
using parameterText::roundHalfEven;

const juce::String& getKey (Kind kind)
{
    static const std::array<juce::String, numKinds> keys {
        "delayModel", "delaySlewTime", "pingPong", "delayTime", "sync", "delayOffset", "delayWidth", "feedback", "xfeedback",
        "feedbackFXPosition", "delayTone", "feedbackLowPass", "feedbackHighPass", "feedbackDrive", "inputGain", "mix",
        "active", "trails"
    };
    return keys[static_cast<size_t> (kind)];
}

const juce::String& getParameterKindName (Kind kind)
{
    static const std::array<juce::String, numKinds> names {
        "Delay Model", "Slew Time", "Ping Pong", "Delay Time", "Sync", "Delay Offset", "Delay Width", "Feedback", "X-Feedback",
        "FeedbackFXPosition", "Tone", "Feedback Low pass", "Feedback High pass", "Feedback Drive", "Input Gain", "Mix",
        "active", "trails"
    };
    return names[static_cast<size_t> (kind)];
}

const juce::StringArray& getModelNames()
{
    static const juce::StringArray names { "Digital", "BBD", "Tape" };
    return names;
}

const juce::StringArray& getPositionNames()
{
    static const juce::StringArray names { "Pre Feedback", "In Feedback", "Post Feedback" };
    return names;
}

const juce::NormalisableRange<float>& freeTimeRange()
{
    static const juce::NormalisableRange<float> range (1.0f, 4000.0f, 0.0f, 0.5f);
    return range;
}

const juce::NormalisableRange<float>& syncTimeRange()
{
    static const juce::NormalisableRange<float> range (0.0f, static_cast<float> (plugins::TempoMapper::getTempoDivisions().size() - 1));
    return range;
}

juce::String delayTimeToText (float value, bool syncMode)
{
    if (syncMode)
    {
        const int i = roundHalfEven (syncTimeRange().convertFrom0to1 (value));
        const auto& divisions = plugins::TempoMapper::getTempoDivisions();
        return juce::isPositiveAndBelow (i, divisions.size()) ? divisions[i] : juce::String();
    }
    char text[32];
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (freeTimeRange().convertFrom0to1 (value)));
    return juce::String (text) + " ms";
}

float textToDelayTime (const juce::String& text, bool syncMode)
{
    if (syncMode)
    {
        const int i = juce::jmax (0, plugins::TempoMapper::getTempoDivisions().indexOf (text));
        return syncTimeRange().convertTo0to1 (static_cast<float> (i));
    }
    const float ms = leadingNumber (text.replace (" ms", "").trim());
    return freeTimeRange().convertTo0to1 (juce::jlimit (freeTimeRange().start, freeTimeRange().end, std::isfinite (ms) ? ms : 1.0f));
}

juce::String toneToText (float value, int model)
{
    switch (model)
    {
        case 0: return juce::String (roundHalfEven (value * 16.0f + 8.0f)) + " bits";
        case 1: return juce::String (roundHalfEven (value * 3840.0f + 256.0f)) + " buckets";
        case 2:
            if (std::abs (value) < 1.0e-6f)
                return "Really old";
            if (std::abs (value - 1.0f) < 1.0e-6f)
                return "Really new";
            return juce::String (roundHalfEven (value * 100.0f)) + "%";
        default: return {};
    }
}

float textToTone (const juce::String& text, int model)
{
    const auto r = text.replace (" bits", "").replace (" buckets", "").replace ("%", "").trim();
    switch (model)
    {
        case 0: return static_cast<float> (leadingInteger (r) - 8) * 0.0625f;
        case 1: return static_cast<float> (leadingInteger (r) - 256) / 3840.0f;
        case 2:
            if (r == "Really old")
                return 0.0f;
            if (r == "Really new")
                return 1.0f;
            return juce::jlimit (0.0f, 1.0f, leadingNumber (r) / 100.0f);
        default: return 0.0f;
    }
}

juce::String decibelsToText (float value)
{
    return juce::Decibels::toString (value, 2, -60.0f);
}
} // namespace kavi::delay::Parameter
