#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavi::fuzz
{
/** Runs bytes through every RIFF WAVE reading path (full load, header-only
    open with float and integer reads, the wave cache, a save of what was
    read). `scratchPath` is the file the bytes are written to. */
void feedWav (const std::uint8_t* data, std::size_t size, const std::string& scratchPath);

/** Runs bytes through the TUN reader and the lookups of the scale it leaves. */
void feedTun (const std::uint8_t* data, std::size_t size);
} // namespace kavi::fuzz
