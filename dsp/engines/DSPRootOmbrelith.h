#pragma once

// The engine roots of the drum engine's voice graph, per processor level. A
// root factory makes the root for the engine name "Ombrelith" with
// NewOmbrelithRoot and its level's blocks.

#include "dsp/engines/DSPGraphStaticOmbrelith.h"
#include "dsp/voices/DSPRootStaticTmpl.h"

namespace VDSP
{
/** The engine name the root factories answer with this graph. */
constexpr const char* kOmbrelithEngine = "Ombrelith";

/** A new root of the graph running the given level's blocks (null without
    them); owned by the caller, deleted through IDSPRoot. */
IDSPRoot* NewOmbrelithRoot (const StaticFrameKernels<DSPGraphStaticOmbrelith>* kernels);

/** Each level's blocks (matrix, parameter step and the graph's nodes). */
const StaticFrameKernels<DSPGraphStaticOmbrelith>* OmbrelithKernels_SSE2();
const StaticFrameKernels<DSPGraphStaticOmbrelith>* OmbrelithKernels_SSE4();
const StaticFrameKernels<DSPGraphStaticOmbrelith>* OmbrelithKernels_AVX();
const StaticFrameKernels<DSPGraphStaticOmbrelith>* OmbrelithKernels_FMA();

/** Each level's widest batches of one-voice pieces. */
OmbrelithWideBatches OmbrelithWideBatches_SSE2();
OmbrelithWideBatches OmbrelithWideBatches_SSE4();
OmbrelithWideBatches OmbrelithWideBatches_AVX();
OmbrelithWideBatches OmbrelithWideBatches_FMA();
/** The root at a level (1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX with FMA); null for
    another level. Its pads' one-voice pieces run in batches at the widest
    level that computes the same values as the root's: the SSE4.1 root's at
    the AVX level where the processor has AVX (eight lanes, no fused
    multiply-adds, as SSE4.1), the AVX and FMA roots' at their own (eight
    lanes), the SSE2 root's at its own (four). */
IDSPRoot* NewOmbrelithRootAtLevel (int level);

/** Registers the graph with the root factories under "Ombrelith". Done at
    static initialisation whenever this library's root object is linked; the
    engine calls it at start so that a static link always keeps it. True once
    registered. */
bool RegisterOmbrelithEngine();
} // namespace VDSP
