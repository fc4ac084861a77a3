#pragma once

// A curve given by a list of points, kept both as a plain array (for fast
// reading) and as a value tree (the form stored with its owner's state). Each
// line carries an identifier that stays with it through save and restore.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace kavi
{
class MultiPointLine
{
public:
    /** A fresh identifier and the default line from (0, 0) to (1, 1). */
    MultiPointLine();

    /** Rebuilds the points (and identifier) from a "MultiPointLine" tree and
        binds the line to that tree; an invalid tree gives the default line
        with the line's own identifier. Points are taken as they stand: not
        sorted, not clamped, possibly none. */
    void restoreState (juce::ValueTree tree);

    int uid = 0;
    juce::ValueTree state;
    juce::Array<juce::Point<float>> points;
    /** Set by owners whose input and output range over -1 ... 1. */
    bool bipolar = false;

    /** The highest identifier handed out or seen in a restored tree. */
    static std::atomic<int> uidCounter;

    static const juce::Identifier valueTreeId; // "MultiPointLine"
    static const juce::Identifier uidId;       // "MultiPointLineUid"
    static const juce::Identifier nodeId;      // "Node"
};
} // namespace kavi
