#pragma once

// What the oscillator nodes do alike around their blocks: sizing their work
// areas, handing a block to the vector worker, and clearing lanes that a
// block did not render, so that no stale audio is left behind.

#include "dsp/framework/SongInfo.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace VDSP
{
/** The rows of the current block: its length, at most the prepared maximum,
    never below 0. */
inline int OscBlockRows (const SongInfo* info)
{
    const int rows = info->m_blockLength < info->m_blockLengthMax ? info->m_blockLength : info->m_blockLengthMax;
    return rows > 0 ? rows : 0;
}

/** Floats in a work area of one prepared block for every voice. */
inline int OscWorkAreaLength (const SongInfo* info)
{
    const int samples = info != nullptr && info->m_blockLengthMax > 0 ? info->m_blockLengthMax : 0;
    const int voices = info != nullptr && info->m_maxVoices > 0 ? info->m_maxVoices : 0;
    return samples * voices;
}

/** Clears `columns` lanes from lane `first` in every row of each output, the
    rows being `rowLanes` wide. Where such rows do not fit a node of
    `voiceCount` lanes, the whole of what the node owns is cleared instead. */
inline void SilenceOscRows (const SongInfo* info, std::initializer_list<float*> outputs, int voiceCount, int rowLanes,
                            int first, int columns)
{
    const int rows = OscBlockRows (info);
    for (float* out : outputs)
    {
        if (out == nullptr)
            continue;
        if (rowLanes > voiceCount || first < 0 || first + columns > rowLanes)
        {
            // Rows this wide do not fit the node's buffers: clear what it owns.
            std::memset (out, 0, sizeof (float) * static_cast<size_t> (rows * voiceCount));
            continue;
        }
        for (int r = 0; r < rows; ++r)
            std::memset (out + r * rowLanes + first, 0, sizeof (float) * static_cast<size_t> (columns));
    }
}

/** Hands the block to the node's vector worker at the level this processor
    takes; where no level can run, the outputs are silenced instead, rather
    than left holding the last block's audio. */
template <class Node>
void DispatchOscBlock (Node* node, const SongInfo* info)
{
    if (info == nullptr)
        return;
    if (NodeDispatchPath (info->m_voicesToProcess) < 0)
    {
        node->SilenceOutputs (info, kDispatchRowLanes, 0, kDispatchRowLanes);
        return;
    }
    VDSPNodeDispatch<Node>::Dispatch (node, info);
}

/** The width of the voice groups that the worker of this processor's level
    forms for the block: 8 lanes at the AVX levels, else 4; 0 when the block
    is not run (a single silent voice, or no usable level). */
inline int OscGroupWidth (const SongInfo* info)
{
    const int n = info->m_voicesToProcess;
    const bool silentBlock = n == 1 && info->m_voiceLevels.Count() > 0 && std::fabs (info->m_voiceLevels[0]) < 0.000001f;
    const int path = NodeDispatchPath (n);
    if (silentBlock || path < 0)
        return 0;
    return path >= 3 ? 8 : 4;
}

/** The block preparation of the voices from `first` in a group of `width`
    that the node holds. */
template <class Voice>
void PrepareOscGroup (Voice* voices, int voiceCount, const SongInfo* info, int first, int width)
{
    if (voices == nullptr)
        return;
    const int end = first + width < voiceCount ? first + width : voiceCount;
    for (int v = first < 0 ? 0 : first; v < end; ++v)
        voices[v].PreProcessBuffer (info);
}

/** Runs the block voice by voice (every voice to process when `poly`, else
    voice 0 alone); the lanes of `out` whose voices did not run are cleared. */
template <class Voice>
void ProcessOscVoices (Voice* voices, const SongInfo* info, bool poly, int voiceCount, float* out)
{
    const int count = poly ? (info->m_voicesToProcess < voiceCount ? info->m_voicesToProcess : voiceCount) : 1;
    for (int v = 0; v < count; ++v)
        voices[v].ProcessBuffer (info);

    // Voices not processed this block leave silence, not their last block.
    const int n = OscBlockRows (info);
    if (out != nullptr && count < voiceCount)
        for (int s = 0; s < n; ++s)
            std::memset (out + s * voiceCount + count, 0, sizeof (float) * static_cast<size_t> (voiceCount - count));
}
} // namespace VDSP
