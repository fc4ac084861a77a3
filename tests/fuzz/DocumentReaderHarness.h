#pragma once

// The readers of the documents a user or a host can hand the plug-in, each
// behind one entry point that takes raw bytes: the libFuzzer targets call
// them, and the normal test run replays the committed corpus through them.
// Files are written to a scratch folder below the (redirected) HOME first
// where the reader only reads files.

#include <cstddef>
#include <cstdint>

namespace kavi::fuzz
{
/** Points HOME at a temporary folder and starts JUCE's message manager,
    once per process. Every feed calls it. */
void prepareReaderEnvironment();

/** The plug-in's saved state as a host hands it over: the stream check,
    the value tree and the state upgrades. */
void feedHostState (const std::uint8_t* data, std::size_t size);

/** The drum engine's chunk: as a whole state and as one pad's chunk. Bytes
    too short for a document are also tried padded to document length. */
void feedEngineChunk (const std::uint8_t* data, std::size_t size);

/** A kit preset file and a pad preset file: loaded by the engine from its
    own folder and read by the sound library's preset parser. */
void feedPresetFile (const std::uint8_t* data, std::size_t size);

/** An effect-rack document applied to a rack. */
void feedRackDocument (const std::uint8_t* data, std::size_t size);

/** A step-pattern file read and prepared for the sequencer. */
void feedPatternFile (const std::uint8_t* data, std::size_t size);

/** A soundpack manifest, a user collection and a favourites file, each read
    by the sound library from a folder of its own. */
void feedLibraryFiles (const std::uint8_t* data, std::size_t size);

/** A sample's metadata file, as the sample database reads its UUID. */
void feedSampleMetadata (const std::uint8_t* data, std::size_t size);

/** Every reader above in turn. */
void feedAllReaders (const std::uint8_t* data, std::size_t size);
} // namespace kavi::fuzz
