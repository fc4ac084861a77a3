#pragma once

// Block processing of dynamic-graph nodes whose voices are computed with
// vector code, one group of lanes at a time, by the build of the node's vector
// worker for the processor level.
//
// Voice k of a node computes in lane k (0 to 31). A control buffer holds one
// float per lane; an audio buffer holds, for each sample, one float per lane
// (sample n of lane k at n * 32 + k). A group of W voices starting at lane g is
// therefore one W-float vector at offset g of a control buffer and of every
// sample row of an audio buffer.
//
// This header is level-neutral: Dispatch and DispatchMod choose the path on
// every call. The paths themselves are defined in VDSPNodeDispatchTmpl.h and
// compiled once per processor level (kavi_add_simd_levels); a node class's
// per-level source instantiates its paths with KAVI_INSTANTIATE_NODE_DISPATCH.

#include "dsp/framework/SongInfo.h"

namespace VDSP
{
/** Lanes per sample row of the buffers that dispatching nodes use. */
constexpr int kDispatchRowLanes = 32;

/** The path for a block: 0 the one-vector SSE2 path (at most four voices to
    process, at any level), 1 to 4 the level that the processor probe reports
    (VCPUInfo::GetSIMDSupport, asked on every call), -1 nothing (no usable
    level, or a forced level that this processor cannot run). Reads flags only;
    safe on the audio thread. */
int NodeDispatchPath (int voicesToProcess);

/** Runs a node class X's vector worker over the block's voices. X supplies:
    - `template <class G> struct Worker` whose group operation is
      `static void ProcessBufferN (const SongInfo*, G& io)`, or which runs its
      own groups with `static void ProcessBufferLoop (X*, const SongInfo*)`;
    - `Voice* Voices()`, the voice objects (lane k is voice k);
    - `kDispatchInputs`, `kDispatchOutputs` and `DispatchInput (i)`,
      `DispatchOutput (i)`: the port buffers the worker reads and writes, at
      lane 0 (null for an absent buffer).
    Voice objects and buffer lanes must exist up to the end of the last group. */
template <class X>
struct VDSPNodeDispatch
{
    static void Dispatch (X* node, const SongInfo* songInfo)
    {
        switch (NodeDispatchPath (songInfo->m_voicesToProcess))
        {
            case 0: ProcessBufferSSE2_1V (node, songInfo); break;
            case 1: ProcessBufferSSE2 (node, songInfo); break;
            case 2: ProcessBufferSSE4 (node, songInfo); break;
            case 3: ProcessBufferAVX (node, songInfo); break;
            case 4: ProcessBufferFMA (node, songInfo); break;
            default: break; // outputs keep their previous contents
        }
    }

    static void ProcessBufferSSE2_1V (X* node, const SongInfo* songInfo);
    static void ProcessBufferSSE2 (X* node, const SongInfo* songInfo);
    static void ProcessBufferSSE4 (X* node, const SongInfo* songInfo);
    static void ProcessBufferAVX (X* node, const SongInfo* songInfo);
    static void ProcessBufferFMA (X* node, const SongInfo* songInfo);
};

/** Computes a modulated parameter input's per-lane values: base plus, over the
    Slots modulation slots, depth times that lane of the slot's row of the
    SongInfo's modulation frame. X supplies `m_values` (a 32-byte-aligned
    buffer holding at least 32 floats), `m_count` (its lane count), `m_base`
    and `m_depths[Slots]`. */
template <class X, int Slots>
struct VDSPNodeDispatchMod
{
    static void DispatchMod (X* input, const SongInfo* songInfo)
    {
        switch (NodeDispatchPath (songInfo->m_voicesToProcess))
        {
            case 0: ProcessBufferSSE2_1V (input, songInfo); break;
            case 1: ProcessBufferSSE2 (input, songInfo); break;
            case 2: ProcessBufferSSE4 (input, songInfo); break;
            case 3: ProcessBufferAVX (input, songInfo); break;
            case 4: ProcessBufferFMA (input, songInfo); break;
            default: break;
        }
    }

    static void ProcessBufferSSE2_1V (X* input, const SongInfo* songInfo);
    static void ProcessBufferSSE2 (X* input, const SongInfo* songInfo);
    static void ProcessBufferSSE4 (X* input, const SongInfo* songInfo);
    static void ProcessBufferAVX (X* input, const SongInfo* songInfo);
    static void ProcessBufferFMA (X* input, const SongInfo* songInfo);
};
} // namespace VDSP
