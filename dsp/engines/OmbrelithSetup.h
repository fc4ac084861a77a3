#pragma once

// The set-up of the drum engine's voice graph, over its node table: the
// records built from the tables, the port texts and control connections of
// InitializeSongInfo, the audio connections of PrepareForStreaming and the
// curves' matrix frames. Level-neutral code, compiled once.

#include "dsp/engines/OmbrelithTables.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"

namespace VDSP
{
class ITransmod;
class SongInfo;
class VDSPNode;

namespace Ombrelith
{
    using NodeList = VDSPNode* const (&)[kNodeCount];
    using ParamRecords = StaticParam<kSlots> (&)[kParamCount];
    using ParamOutRecords = StaticParamOut (&)[kParamOutCount];

    /** Each record from its table row: the port, node and index found by name
        on the node, zero depths, no value row, the port's default as value.
        A row whose port the node lacks is logged and left without port. */
    void FillRecords (NodeList nodes, ParamRecords params, ParamOutRecords outs);

    /** After the nodes are initialised for a block context: switch ranges,
        input renames, every node's value refresh, the range texts, the
        control connections and the display names, in this order. Repeatable:
        a second call leaves the same ranges, names and connections. */
    void SetUpPorts (NodeList nodes);

    /** The audio connections, made anew on every call. */
    void ConnectAudio (NodeList nodes);

    /** "CCurve1".."CCurve5" read the matrix's auxiliary frames 8..12. */
    void BindCurves (NodeList nodes, ITransmod* transmod);

    /** Whether the block context suits the graph's rows of four voice lanes
        (maximum voices 4, a maximum block length); logs why when it does not. */
    bool ContextFits (const SongInfo* info);
} // namespace Ombrelith
} // namespace VDSP
