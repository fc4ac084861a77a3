#pragma once

// The one place where the rack turns an effect kind into a working insert effect.

#include "kavi_audio_effects/AudioEffectProcessor.h"

#include <memory>
#include <optional>

namespace kavi::vodiv
{
struct Effect
{
    enum class Kind
    {
        compressor = 0,
        delay,
        distortion,
        filter,
        xyfilter,
        reverb,
        rhythmGate,
        beatRepeat,
        tapeStop
    };
    static constexpr int numKinds = 9;

    /** A new, fully built effect of the kind, not yet prepared; null for a
        value outside the enumeration. */
    static std::unique_ptr<AudioEffectProcessor> createEffect (Kind, juce::UndoManager*);

    /** The identifier of a kind ("kaviCompressor" ... "kaviTapeStop"). */
    static const juce::String& getIdentifier (Kind);

    /** The kind whose identifier equals the text exactly; nothing otherwise. */
    static std::optional<Kind> fromIdentifier (const juce::String&);
};
} // namespace kavi::vodiv
