#pragma once

// The engine roots of the synth engine's voice graph, per processor level.
// The root factories make the root for the engine name "Quorin2" with
// NewQuorinRoot and its level's blocks.

#include "dsp/engines/DSPGraphStaticQuorin.h"
#include "dsp/voices/DSPRootStaticTmpl.h"

namespace VDSP
{
/** The engine name the root factories answer with this graph. */
constexpr const char* kQuorinEngine = "Quorin2";

/** A new root of the graph running the given level's blocks (null without
    them); owned by the caller, deleted through IDSPRoot. */
IDSPRoot* NewQuorinRoot (const StaticFrameKernels<DSPGraphStaticQuorin>* kernels);

/** Each level's blocks (matrix, parameter step and the graph's nodes). */
const StaticFrameKernels<DSPGraphStaticQuorin>* QuorinKernels_SSE2();
const StaticFrameKernels<DSPGraphStaticQuorin>* QuorinKernels_SSE4();
const StaticFrameKernels<DSPGraphStaticQuorin>* QuorinKernels_AVX();
const StaticFrameKernels<DSPGraphStaticQuorin>* QuorinKernels_FMA();

/** The root at a level (1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX with FMA); null for
    another level. */
IDSPRoot* NewQuorinRootAtLevel (int level);

/** Registers the graph with the root factories under "Quorin2". Done at
    static initialisation whenever this library's root object is linked; a
    caller that links the library statically calls it to keep it. True once
    registered. */
bool RegisterQuorinEngine();
} // namespace VDSP
