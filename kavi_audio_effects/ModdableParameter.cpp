#include "kavi_audio_effects/ModdableParameter.h"

#include <cmath>
#include <limits>
#include <thread>

namespace kavi
{
//==============================================================================
void ModdableParameter::ProtectedListeners::acquire() noexcept
{
    while (! tryAcquire())
        std::this_thread::yield();
}

void ModdableParameter::ProtectedListeners::add (Listener& listener)
{
    acquire();
    listeners.addIfNotAlreadyThere (&listener);
    release();
    deliverPending();
}

void ModdableParameter::ProtectedListeners::remove (Listener& listener)
{
    acquire();
    listeners.removeFirstMatchingValue (&listener);
    release();
    deliverPending();
}

int ModdableParameter::ProtectedListeners::size() const
{
    while (busy.exchange (true))
        std::this_thread::yield();
    const auto n = listeners.size();
    busy.store (false);
    return n;
}

void ModdableParameter::ProtectedListeners::notify()
{
    pending.store (true);
    deliverPending();
}

// Whoever releases the flag looks for a pending notification afterwards, so
// one left by a thread that found the flag taken is never lost. All these
// atomics use sequentially consistent ordering: the store of `pending`
// followed by the exchange of `busy` on one side and the release of `busy`
// followed by the load of `pending` on the other must not be reordered.
void ModdableParameter::ProtectedListeners::deliverPending()
{
    while (pending.load())
    {
        if (! tryAcquire())
            return; // the holder delivers it after releasing

        if (pending.exchange (false))
        {
            for (int i = listeners.size(); --i >= 0;)
            {
                listeners.getUnchecked (i)->moddableParameterChanged (owner);
                i = juce::jmin (i, listeners.size());
            }
        }

        release();
    }
}

//==============================================================================
ModdableParameter::ModdableParameter (const juce::String& parameterId,
                                      const juce::String& name,
                                      const juce::String& label,
                                      juce::NormalisableRange<float> rangeToUse,
                                      float defaultPlainValue,
                                      ValueToText valueToTextToUse,
                                      TextToValue textToValueToUse,
                                      bool isMetaParameterToUse,
                                      bool isDiscreteToUse)
    : juce::RangedAudioParameter (juce::ParameterID { parameterId, 1 }, name,
                                  juce::AudioProcessorParameterWithIDAttributes().withLabel (label)),
      range (std::move (rangeToUse)),
      valueToText (valueToTextToUse ? std::move (valueToTextToUse)
                                    : ValueToText ([] (float v) { return juce::String (v, 2); })),
      textToValue (textToValueToUse ? std::move (textToValueToUse)
                                    : TextToValue ([] (const juce::String& t) { return parameterText::leadingNumber (t); })),
      defaultValue (range.convertTo0to1 (defaultPlainValue)),
      value (defaultValue),
      metaParameter (isMetaParameterToUse),
      discrete (isDiscreteToUse),
      id (parameterId)
{
}

void ModdableParameter::setValue (float newValue)
{
    value.exchange (newValue);
    listeners.notify();
}

juce::String ModdableParameter::getText (float normalisedValue, int maximumStringLength) const
{
    auto text = valueToText (range.convertFrom0to1 (normalisedValue));
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float ModdableParameter::getValueForText (const juce::String& text) const
{
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (textToValue (text)));
}

float ModdableParameter::get() const noexcept
{
    // Written so that a sum that is not a number reads as the start.
    const auto sum = value.load() + modulation.load();
    const auto proportion = sum > 0.0f ? (sum < 1.0f ? sum : 1.0f) : 0.0f;
    return range.snapToLegalValue (range.convertFrom0to1 (proportion));
}

void ModdableParameter::setModulation (float newModulation)
{
    if (modulation.load() == newModulation)
        return;

    modulation.exchange (newModulation);
    listeners.notify();
}

//==============================================================================
namespace parameterText
{
float leadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    const auto c = *p;
    if (c != '-' && c != '+' && c != '.' && ! juce::CharacterFunctions::isDigit (c))
        return 0.0f;
    const auto number = (float) juce::CharacterFunctions::readDoubleValue (p);
    return std::isfinite (number) ? number : 0.0f;
}

int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    long long result = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        result = juce::jmin (result * 10 + (p.getAndAdvance() - '0'), (long long) std::numeric_limits<int>::max());
    }
    return (int) (negative ? -result : result);
}

juce::String activeToText (float value)
{
    return value >= 0.5f ? "Active" : "Bypassed";
}

float textToActive (const juce::String& text)
{
    return text.containsIgnoreCase ("active") ? 1.0f : 0.0f;
}

juce::String percentToText (float value)
{
    return juce::String (roundHalfEven (value * 100.0f));
}

float textToPercent (const juce::String& text)
{
    return (float) leadingInteger (text) / 100.0f;
}

int roundHalfEven (float value) noexcept
{
    const auto below = std::floor (value);
    const auto fraction = value - below;
    if (fraction < 0.5f)
        return (int) below;
    if (fraction > 0.5f)
        return (int) below + 1;
    return std::fmod (below, 2.0f) == 0.0f ? (int) below : (int) below + 1;
}
} // namespace parameterText
} // namespace kavi
