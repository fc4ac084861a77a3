#pragma once

// A host-visible parameter of an insert effect with its own text functions
// and a second, modulated reading of its value.
//
// The base value is what the host, the editor and saved state see and set.
// The modulation is a normalised offset that the effect rack writes on the
// audio thread; effects read base + modulation through get().

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace kavi
{
class ModdableParameter : public juce::RangedAudioParameter
{
public:
    using ValueToText = std::function<juce::String (float)>;
    using TextToValue = std::function<float (const juce::String&)>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void moddableParameterChanged (ModdableParameter&) = 0;
    };

    /** The listeners of one parameter.

        Adding and removing take a spin flag and may wait briefly (never call
        them on the audio thread). Notifying never waits: when the flag is
        taken, the notification is left pending and whoever holds the flag
        delivers it right after releasing it. Notifications that meet while
        one is pending are delivered as one call. */
    class ProtectedListeners
    {
    public:
        explicit ProtectedListeners (ModdableParameter& ownerToUse) : owner (ownerToUse) {}

        void add (Listener&);
        void remove (Listener&);
        int size() const;

        /** Calls every listener, last added first, on this thread when the
            list is free, otherwise as soon as its holder lets go. */
        void notify();

    private:
        bool tryAcquire() noexcept { return ! busy.exchange (true); }
        void acquire() noexcept;
        void release() noexcept { busy.store (false); }
        void deliverPending();

        ModdableParameter& owner;
        juce::Array<Listener*> listeners;
        mutable std::atomic<bool> busy { false };
        std::atomic<bool> pending { false };
    };

    /** `defaultValue` is a plain value. Empty text functions are replaced by
        two decimal places and the leading decimal number of the text. */
    ModdableParameter (const juce::String& parameterId,
                       const juce::String& name,
                       const juce::String& label,
                       juce::NormalisableRange<float> range,
                       float defaultValue,
                       ValueToText valueToText,
                       TextToValue textToValue,
                       bool isMetaParameter = false,
                       bool isDiscrete = false);

    float getValue() const override { return value.load(); }
    /** Stores the normalised value as given (no clamping) and notifies
        every listener, also when the value did not change. */
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    bool isDiscrete() const override { return discrete; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return metaParameter; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** Base value plus modulation, clamped to 0 ... 1, as a snapped plain
        value. Lock-free; any thread. */
    float get() const noexcept;

    /** Stores a new modulation offset (normalised) and notifies the
        listeners when it differs from the stored one. Never waits. */
    void setModulation (float newModulation);
    float getModulation() const noexcept { return modulation.load(); }

    /** The plain value of a normalised one through the range (not snapped). */
    float toPlain (float normalised) const { return range.convertFrom0to1 (normalised); }

    const juce::Identifier& getId() const noexcept { return id; }
    ProtectedListeners& getListeners() noexcept { return listeners; }

    const juce::NormalisableRange<float> range;
    const ValueToText valueToText;
    const TextToValue textToValue;

private:
    const float defaultValue;
    std::atomic<float> value;
    std::atomic<float> modulation { 0.0f };
    const bool metaParameter;
    const bool discrete;
    const juce::Identifier id;
    ProtectedListeners listeners { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModdableParameter)
};

//==============================================================================
/** Text functions shared by the effects' parameters. */
namespace parameterText
{
/** The leading decimal number of a text (white space, sign, fraction and
    exponent allowed; 0 when there is none). */
float leadingNumber (const juce::String& text);

/** The on/off "active" parameter: "Active" from 0.5 on, else "Bypassed";
    any text containing "active" in any letter case reads as 1, else 0. */
juce::String activeToText (float value);
float textToActive (const juce::String& text);

/** The leading decimal integer of a text as atoi reads it (white space and
    a sign allowed; 0 when there is none; saturates instead of overflowing). */
int leadingInteger (const juce::String& text);

/** Percentages: value × 100 rounded (halves to even), as a bare integer; a
    text reads as its leading integer divided by 100. The label is "%". */
juce::String percentToText (float value);
float textToPercent (const juce::String& text);

/** Rounds to the nearest integer, halves to even. */
int roundHalfEven (float value) noexcept;
} // namespace parameterText
} // namespace kavi
