#pragma once

// The engine roots of the Velmar2 voice graph, per processor level. A root
// factory makes the root for the engine name "Velmar2" with NewVelmarRoot and
// its level's blocks.

#include "dsp/engines/DSPGraphStaticVelmar.h"
#include "dsp/voices/DSPRootStaticTmpl.h"

namespace VDSP
{
/** The engine name the root factories answer with this graph. */
constexpr const char* kVelmarEngine = "Velmar2";

/** A new root of the graph running the given level's blocks (null without
    them); owned by the caller, deleted through IDSPRoot. */
IDSPRoot* NewVelmarRoot (const StaticFrameKernels<DSPGraphStaticVelmar>* kernels);

/** Each level's blocks (matrix, parameter step and the graph's nodes). */
const StaticFrameKernels<DSPGraphStaticVelmar>* VelmarKernels_SSE2();
const StaticFrameKernels<DSPGraphStaticVelmar>* VelmarKernels_SSE4();
const StaticFrameKernels<DSPGraphStaticVelmar>* VelmarKernels_AVX();
const StaticFrameKernels<DSPGraphStaticVelmar>* VelmarKernels_FMA();

/** The root at a level (1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX with FMA); null for
    another level. */
IDSPRoot* NewVelmarRootAtLevel (int level);

/** Registers the graph with the root factories under "Velmar2" (done at
    static initialisation whenever the root object is linked). True once
    registered. */
bool RegisterVelmarEngine();
} // namespace VDSP
