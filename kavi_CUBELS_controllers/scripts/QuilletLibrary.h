#pragma once

// Shared pieces of the device scripts, put at the head of a script that
// includes them.

#include <juce_core/juce_core.h>

#include <unordered_set>

namespace kavi
{
struct QuilletLibrary
{
    enum class Include : int
    {
        Scale = 0,
        ConfigId = 1,
        ClusterSync = 2,
        NoteGridBase = 3
    };

    /** Appends the pieces (with the pieces they need) to `text`. */
    static void addIncludes (juce::String& text, std::unordered_set<Include> includes);

    /** The text of one piece. */
    static const juce::String& getPiece (Include include);
};

/** Numbers of the units' configuration items (the script library's
    ConfigId_ names). */
namespace ConfigId
{
enum : int
{
    midiStartChannel = 0, midiEndChannel = 1, midiUseMPE = 2, pitchBendRange = 3, octave = 4, transpose = 5,
    slideCC = 6, slideMode = 7, octaveTopology = 8, midiChannelRange = 9, MPEZone = 40,
    velocitySensitivity = 10, glideSensitivity = 11, slideSensitivity = 12, pressureSensitivity = 13,
    liftSensitivity = 14, fixedVelocity = 15, fixedVelocityValue = 16, pianoMode = 17, glideLockRate = 18,
    glideLockEnable = 19,
    mode = 20, volume = 21, scale = 22, hideMode = 23, chord = 24, arpPattern = 25, tempo = 26, rootKey = 27,
    transposeToKey = 28,
    xTrackingMode = 30, yTrackingMode = 31, zTrackingMode = 32,
    gammaCorrection = 33, globalKeyColour = 34, rootKeyColour = 35, brightness = 36,
    user0 = 64, user31 = 95
};
} // namespace ConfigId
} // namespace kavi
