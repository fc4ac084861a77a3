#pragma once

// The factory content as tables a person reads and edits: one row per pad
// sound, per kit and per rack preset (tables/*.txt). Fields are separated by
// '|', lines starting with '#' and blank lines are skipped.

#include <juce_core/juce_core.h>

#include <vector>

namespace kavi::factory
{
/** "Name=Value" pairs in the order written; later pairs win. */
using Settings = std::vector<std::pair<juce::String, juce::String>>;

/** Parses "a=1; b=2 st" (pairs separated by ';'). Malformed pairs are reported. */
Settings parseSettings (const juce::String& text, juce::StringArray& errors);

/** A modulation route of a pad: the source's value times the depth is
    added to the target parameter. The depth is written in the target's own
    units as the engine shows them ("+30 dB", "+6 st", "+20 %"): the value the
    parameter reaches at a source of 1 is its setting plus the depth. */
struct ModRoute
{
    juce::String source; ///< a modulation source of the drum voice, e.g. "OnVel+"
    juce::String target; ///< a drum parameter, e.g. "Level"
    double depth = 0.0;  ///< in the target's units
    juce::String unit;   ///< the depth's unit as written, e.g. "dB"; may be empty
};
using ModRoutes = std::vector<ModRoute>;

/** Parses "OnVel+ > Level = +30 dB; ..." (routes separated by ';'). Malformed routes are reported. */
ModRoutes parseRoutes (const juce::String& text, juce::StringArray& errors);

struct PadRow
{
    juce::String kit;      ///< the kit's key; "base" for the settings every pad starts from
    int pad = -1;          ///< 0..15; -1 for the kit-wide row ("*")
    juce::String name, category;
    juce::StringArray tags;
    Settings settings;
    ModRoutes routes;
};

struct KitRow
{
    juce::String key, name, uid, description;
    juce::StringArray tags;
};

struct RackEffect
{
    juce::String identifier; ///< the rack's effect identifier, e.g. "kaviReverb"
    Settings settings;       ///< parameter id = plain value
};

struct RackRow
{
    juce::String uid, name;
    juce::StringArray tags;
    std::vector<RackEffect> effects;
};

struct PatternRow
{
    int index = 0;           ///< the pattern slot, 0..31
    juce::String name;
    juce::String resolution; ///< "1/4", "1/8", "1/16", "1/32", "1/8T" or "1/16T"
    juce::StringArray tracks; ///< one text per track: 'x' accented step, 'o' step, '.' rest
};

struct SampleRow
{
    juce::String name, uid;
    int lengthMs = 0;
    Settings synthesis; ///< recipe values by name (see tables/samples.txt)
};

struct TuningRow
{
    juce::String name, description;
    std::vector<double> cents; ///< twelve degrees above C
};

struct Tables
{
    std::vector<KitRow> kits;
    std::vector<PadRow> pads;
    std::vector<RackRow> racks;
    std::vector<PatternRow> patterns;
    std::vector<SampleRow> samples;
    std::vector<TuningRow> tunings;
    juce::StringArray errors;

    const SampleRow* findSample (const juce::String& name) const;

    const PadRow* findPad (const juce::String& kit, int pad) const;
    /** The settings of a pad: the base row, the kit-wide row, then the pad's own. */
    Settings padSettings (const juce::String& kit, int pad) const;
    /** The routes of a pad, gathered the same way: a later route of the same
        source and target replaces an earlier one, and a zero depth removes it. */
    ModRoutes padRoutes (const juce::String& kit, int pad) const;
};

/** Reads kits.txt, pads.txt, racks.txt, patterns.txt, samples.txt and tunings.txt of a folder. */
Tables readTables (const juce::File& folder);

/** The folder of tables next to the generator's sources. */
juce::File getDefaultTablesFolder();

/** A stable 32-digit lower-case hexadecimal identifier made from a text. */
juce::String stableUid (const juce::String& seed);
} // namespace kavi::factory
