#include "kavi_vodiv_core/EffectFactory.h"

#include "kavi_audio_effects/beatRepeat/BeatRepeatProcessor.h"
#include "kavi_audio_effects/compressor/CompressorProcessor.h"
#include "kavi_audio_effects/delay/DelayProcessor.h"
#include "kavi_audio_effects/distortion/DistortionProcessor.h"
#include "kavi_audio_effects/filter/FilterProcessor.h"
#include "kavi_audio_effects/reverb/ReverbProcessor.h"
#include "kavi_audio_effects/rhythmGate/RhythmGateProcessor.h"
#include "kavi_audio_effects/tapeStop/TapeStopProcessor.h"
#include "kavi_audio_effects/xyfilter/XYFilterProcessor.h"

namespace kavi::vodiv
{
namespace
{
const juce::StringArray& identifiers()
{
    static const juce::StringArray ids { "kaviCompressor", "kaviDelay", "kaviDistortion", "kaviFilter", "kaviXYFilter",
                                         "kaviReverb", "kaviRhythmGate", "kaviBeatRepeat", "kaviTapeStop" };
    return ids;
}
} // namespace

std::unique_ptr<AudioEffectProcessor> Effect::createEffect (Kind kind, juce::UndoManager* undoManager)
{
    switch (kind)
    {
        case Kind::compressor: return std::make_unique<compressor::PluginProcessor> (undoManager);
        case Kind::delay:      return std::make_unique<delay::PluginProcessor> (undoManager);
        case Kind::distortion: return std::make_unique<distortion::PluginProcessor> (undoManager);
        case Kind::filter:     return std::make_unique<filter::PluginProcessor> (undoManager);
        case Kind::xyfilter:   return std::make_unique<xyfilter::PluginProcessor> (undoManager);
        case Kind::reverb:     return std::make_unique<reverb::PluginProcessor> (undoManager);
        case Kind::rhythmGate: return std::make_unique<rhythmGate::PluginProcessor> (undoManager);
        case Kind::beatRepeat: return std::make_unique<beatRepeat::PluginProcessor> (undoManager);
        case Kind::tapeStop:   return std::make_unique<tapeStop::PluginProcessor> (undoManager);
    }
    return {};
}

const juce::String& Effect::getIdentifier (Kind kind)
{
    static const juce::String none;
    const int i = (int) kind;
    return juce::isPositiveAndBelow (i, numKinds) ? identifiers().getReference (i) : none;
}

std::optional<Effect::Kind> Effect::fromIdentifier (const juce::String& text)
{
    const int i = identifiers().indexOf (text);
    if (i < 0)
        return std::nullopt;
    return static_cast<Kind> (i);
}
} // namespace kavi::vodiv
