#pragma once

// Shared rig of the amplifier, mixer and envelope tests: library start and
// stop, the engine's floating-point environment, and a block context.

#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VArray.h"

namespace kavi::test
{
/** A block context of `voices` voices at 48 kHz with blocks of `block`
    samples, every voice sounding, and varied analog noise. */
struct BlockContext
{
    static constexpr int kMaxBlock = 64;

    explicit BlockContext (int voices = 32, int block = 32) { PrepareBlockContext (info, voices, kMaxBlock, block); }

    VDSP::SongInfo info;
};
} // namespace kavi::test
