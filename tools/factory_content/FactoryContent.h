#pragma once

// Writes the factory content from the tables: the kits and pad presets with
// the drum engine's own writers, the effect-rack presets with the rack's own
// model, and the engine's settings files. Every file is written again on each
// run, so installing twice gives the same files.

#include "tools/factory_content/ContentTables.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kavi::factory
{
/** Where the content goes. An empty folder is skipped.

    The drum engine loads kit and pad files only from its own folders, so the
    kits and pads are written below the engine's user root (enginePresets,
    enginePads) and the sound library's folders (libraryKits, libraryPads)
    become links to them: the library lists what the engine may load. Without
    an engine folder the files are written into the library's folder itself. */
struct InstallFolders
{
    juce::File libraryKits;      ///< in the sound library's Ombrelith folder: the kits
    juce::File libraryPads;      ///< in the sound library's Ombrelith folder: the pad presets
    juce::File libraryRacks;     ///< in the sound library's Vodiv folder: the rack presets
    juce::File enginePresets;    ///< below the engine's patch folder ("Presets" of its user root): the kits
    juce::File enginePads;       ///< below the engine's user root: the pad presets
    juce::File engineSettings;   ///< the engine's user settings folder (ui.xml, Categories.xml)
    juce::File engineResources;  ///< the engine's "Resources" folder (default pad preset, step patterns; factory settings beside it); none by default
    juce::File engineSamples;    ///< the sample player's default sample folder (its database scans it)
    juce::File engineTunings;    ///< the engine's "Tunings" folder of its user files

    /** The folders of the current HOME, as the sound library and the engine look them up. */
    static InstallFolders forCurrentUser();
};

struct InstallReport
{
    juce::StringArray written, errors;
    bool ok() const { return errors.isEmpty(); }
};

/** The file names the kits and rack presets are written as. */
juce::String kitFileName (const KitRow&);
juce::String rackFileName (const RackRow&);

/** The text of a tuning file of the table. */
juce::String tuningFileText (const TuningRow&);

/** Synthesises one sample of the table (44.1 kHz mono). */
juce::AudioBuffer<float> synthesiseSample (const SampleRow&);

/** Writes everything the tables describe into the folders. */
InstallReport installFactoryContent (const Tables&, const InstallFolders&);

/** Every parameter of the drum voice graph: name and its texts at 0, 0.5 and 1. */
std::string describeDrumParameters();
} // namespace kavi::factory
