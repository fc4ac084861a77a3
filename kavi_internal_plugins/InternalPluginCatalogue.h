#pragma once

#include "kavi_internal_plugins/InternalPluginFormat.h"
#include "kavi_internal_plugins/PluginTypes.h"

#include <map>

namespace kavi
{
/** The built-in plug-ins that can be instantiated, keyed (and iterated) by type.
    Every call builds all entries afresh. */
std::map<PluginType, InternalPluginFormat::Type> getListOfInternalPluginTypes();

/** A copy of the catalogue's entry for the type, or an empty entry (empty
    description, no factory) for None and for types without an entry. */
InternalPluginFormat::Type getPluginFormatType (PluginType type);

/** One function per catalogue entry. */
InternalPluginFormat::Type getOmbrelithPluginType();
InternalPluginFormat::Type getVodivPluginType();
InternalPluginFormat::Type getVolumePluginType();
InternalPluginFormat::Type getStereoPanPluginType();
InternalPluginFormat::Type getLimiterPluginType();
InternalPluginFormat::Type getKelvaneArpeggiatorPluginType();
InternalPluginFormat::Type getKelvaneChordGeneratorPluginType();
InternalPluginFormat::Type getKelvaneGrooveGenPluginType();
InternalPluginFormat::Type getTransposerPluginType();
InternalPluginFormat::Type getMidiInspectorType();

/** The description every catalogue entry of this type has: name and
    descriptiveName from the type table, manufacturer "KAVI", uid of the type,
    format "Built-In". */
juce::PluginDescription makeInternalPluginDescription (PluginType type,
                                                       const juce::String& fileOrIdentifier,
                                                       const juce::String& category,
                                                       bool isInstrument,
                                                       int numInputChannels,
                                                       int numOutputChannels);

/** Hosts a VST 2.4-style effect in process, started from its entry function,
    through the framework's VST2 hosting. Nothing when the entry function is
    null or creating the effect fails. */
std::unique_ptr<juce::AudioProcessor> createHostedVstFromMainFunction (void* mainFunction,
                                                                       double initialSampleRate,
                                                                       int initialBlockSize);
} // namespace kavi
