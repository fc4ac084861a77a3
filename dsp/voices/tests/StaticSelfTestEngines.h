#pragma once

// The static frame's self-check graphs as engines of the root factories.
// They live in the tests' own library (kavi_dsp_voices_selftest), never in the
// production one: a test that wants them calls RegisterStaticSelfTestEngines,
// which adds them through the same by-name registration the engine graphs use.

#include "dsp/voices/DSPRootFactory.h"

namespace VDSP
{
/** 8 slots over rows of 32 lanes. */
constexpr const char* kStaticSelfTestEngine = DSPRootFactory::kSelfTestEngine;
/** 16 slots over rows of 4 lanes. */
constexpr const char* kStaticSelfTestEngine4 = DSPRootFactory::kSelfTestEngine4;

/** Adds both graphs to DSPRootFactory (once; later calls change nothing).
    True when both names build the self-check graphs. */
bool RegisterStaticSelfTestEngines();
} // namespace VDSP
