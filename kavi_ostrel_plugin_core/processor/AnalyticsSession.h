#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_nexlo_api/Analytics.h"
#include "kavi_nexlo_api/ProfileSource.h"
#include "kavi_sound_library/SoundLibrary.h"

namespace kavi
{
/** How an instance describes itself to the analytics service when it starts,
    and how the effect-rack preset list is ordered. Message thread. */
namespace AnalyticsSession
{
/** "machine.id" in the machine data folder (see ProductFolders). */
juce::File getMachineIdFile();

/** The machine identifier kept in the file: creates the file (with its
    folders) and writes a new dashed lower-case UUID when it is missing, then
    reads its first line. Empty when the file cannot be created. */
juce::String readOrCreateMachineId (const juce::File& file);

/** The wrapper type as the "format" session property names it. */
juce::String getWrapperTypeText (juce::AudioProcessor::WrapperType type);

/** Identifies the user to every endpoint (the signed-in account's id, else
    the machine identifier) and, unless the session has already started, sets
    the session properties, starts the session (nothing is sent while the user
    has opted out of analytics) and logs "session_initialised". */
void start (Analytics& analytics, const juce::File& machineIdFile, juce::AudioProcessor::WrapperType wrapperType, int instanceIndex,
            const nexlo::ProfileSource& profiles = nexlo::ProfileSource::getShared());

/** First tag, then name; case-sensitive by character code. A preset without
    tags has the empty first tag. */
bool comparePresetsByFirstTagThenName (const Preset& a, const Preset& b);
} // namespace AnalyticsSession
} // namespace kavi
