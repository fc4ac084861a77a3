#pragma once

// The identifiers that name the pattern engine's trees and properties. Each
// identifier's text equals its name.

#include <juce_core/juce_core.h>

namespace kavi::ids
{
#define KAVI_PATTERN_IDS(X)                                                                                     \
    X (PatternGroupProcessor) X (PatternGroupProcessorParameters) X (PatternGroup) X (PatternModulations)        \
    X (Modulation) X (ExpressiveNote) X (ExpressionValue) X (ExpressiveNoteClip) X (PatternLensChain)            \
    X (EuclidPatternGate) X (PatternGate) X (LoopingNotePattern) X (GrooveKitPatterns) X (EuclidPattern)         \
    X (SimplifiedEuclidPattern) X (MetroPattern) X (ShuffleLens) X (HumaniseLens) X (QuantiseTimeLens)           \
    X (OverlapGuardLens) X (LegatoLens) X (AccentLens) X (MutingLens) X (DelayLens) X (SliceRepeatLens)          \
    X (SliceChooseLens) X (SliceRearrangeLens) X (ArpeggiateLens) X (CombiningLens) X (ExpressionBindLens)       \
    X (LeadingNoteLens) X (modulationSource) X (paramId) X (intensity) X (lensUid) X (bypassed)                  \
    X (timbreBypassed) X (pitchbendBypassed) X (pressureBypassed) X (noteUid) X (channel) X (noteNumber)         \
    X (velocityOn) X (velocityOff) X (startBeat) X (lengthInBeats) X (initialTimbre) X (numDivisions)            \
    X (complete) X (type) X (value) X (clipStartOffset) X (transpose) X (numLoops) X (selector) X (division)     \
    X (numSteps) X (stepBehaviour) X (numHits) X (offset) X (noteLength) X (tuplet) X (pattern) X (permutation) \
    X (octaves) X (resetOnLoop) X (taps) X (fadeMultiplier) X (swingFeel) X (threshold) X (length) X (gap)       \
    X (isActive) X (global) X (position) X (noteOnStrength) X (noteOffStrength) X (slice) X (sliceDivisions)    \
    X (seed) X (variant) X (frequency) X (startOffset) X (accentMultiplier) X (deaccentMultiplier)

struct Patterns
{
#define KAVI_DECLARE_PATTERN_ID(name) static const juce::Identifier name;
    KAVI_PATTERN_IDS (KAVI_DECLARE_PATTERN_ID)
#undef KAVI_DECLARE_PATTERN_ID
};
} // namespace kavi::ids
