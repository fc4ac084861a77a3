#pragma once

// The set-up of the Velmar2 engine's voice graph, over its node table: the
// records built from the tables, the port texts, converters and control
// connections of InitializeSongInfo, the audio connections of
// PrepareForStreaming and the matrix frames of the response curves.
// Level-neutral code, compiled once.

#include "dsp/engines/VelmarTables.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"

namespace VDSP
{
class ITransmod;
class SongInfo;
class VDSPNode;

namespace Velmar
{
    using NodeList = VDSPNode* const (&)[kNodeCount];
    using ParamRecords = StaticParam<kSlots> (&)[kParamCount];
    using ParamOutRecords = StaticParamOut (&)[kParamOutCount];

    /** Each record from its table row: the port, node and index found by name
        on the node, zero depths, no value row, the port's current value. A
        row whose port the node lacks is logged and left without port. */
    void FillRecords (NodeList nodes, ParamRecords params, ParamOutRecords outs);

    /** Each bound record's value and 0..1 position taken again from its port,
        once the range texts gave the ports this graph's defaults; a record
        whose value no longer equals the one it was constructed with (a
        setter changed it) is left as it is. */
    void ApplyPortDefaults (ParamRecords params, const float (&constructed)[kParamCount]);

    /** After the nodes are initialised for a block context: input renames,
        every node's value refresh, shared converters, range texts, control
        connections and display names, in this order. Repeatable. */
    void SetUpPorts (NodeList nodes);

    /** The audio connections; unconnected inputs read the context's silence. */
    void ConnectAudio (NodeList nodes, const SongInfo* info);

    /** The response curves read the matrix's auxiliary frames 0..4. */
    void BindCurves (NodeList nodes, ITransmod* transmod);

    /** Whether the block context suits the graph's rows of 32 voice lanes;
        logs why when it does not. */
    bool ContextFits (const SongInfo* info);
} // namespace Velmar
} // namespace VDSP
