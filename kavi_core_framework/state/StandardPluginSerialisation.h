#pragma once

// The one place where the built-in plug-ins turn their state into the data
// that the host (or the plug-in chain) stores, and back.
//
// What is written is always XML text. What is read may be XML text, the
// framework's binary XML form, or the path of an XML file (text beginning
// with "/" or "~").

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <utility>

namespace kavi::StandardPluginSerialisation
{
/** Largest state file that a path in the state data may name. */
constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;

/** Writes the tree as XML text; an invalid tree leaves the destination as it was. */
void writeTree (const juce::ValueTree& state, juce::MemoryBlock& destination);

/** Writes the element as XML text into the destination, which then holds
    exactly that text. A null element leaves the destination as it was. */
void writeXml (std::unique_ptr<juce::XmlElement> xml, juce::MemoryBlock& destination);

/** Reads XML text, binary XML or an XML file named by the data. The flag is
    true when the data was taken as a file path, whether or not the file
    could be read. Nothing readable gives a null element. */
std::pair<std::unique_ptr<juce::XmlElement>, bool> readXml (const void* data, int sizeInBytes);

/** readXml, then the element as a value tree (invalid when nothing could be read). */
std::pair<juce::ValueTree, bool> readTree (const void* data, int sizeInBytes);

/** Reads the document element of an XML state file. Only an existing regular
    file of at most `maxBytes` is read; anything else (missing, a directory,
    a FIFO, a device, too large, unreadable, not XML) is refused with a
    logged error and gives a null element. */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes = maxStateFileBytes);
} // namespace kavi::StandardPluginSerialisation
