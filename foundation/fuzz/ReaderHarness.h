#pragma once

#include <cstddef>
#include <cstdint>

namespace kavi::fuzz
{
/** Reads `data` as an XML object document: every element below the first
    element is created by its class name and reads itself; the whole tree is
    walked through the cursor as well. */
void readXmlObjects (const std::uint8_t* data, std::size_t size);

/** Writes `data` to a scratch file and walks it as a chunk file (padded,
    little-endian, chunk-safe), reading strings, numbers, buffers and values
    from every chunk and descending into nested ones. */
void readChunkFile (const std::uint8_t* data, std::size_t size);
} // namespace kavi::fuzz
