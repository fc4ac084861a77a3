#pragma once

// The set-up of the synth engine's voice graph "Quorin2", over its node
// table: the records built from the tables, the port texts and control
// connections of InitializeSongInfo, the audio connections of
// PrepareForStreaming and the matrix frames of SetModSources. Level-neutral
// code, compiled once.

#include "dsp/engines/QuorinTables.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"

namespace VDSP
{
class ITransmod;
class SongInfo;
class VDSPNode;
class VMidiInRoot;

namespace Quorin
{
    using NodeList = VDSPNode* const (&)[kNodeCount];
    using ParamRecords = StaticParam<kSlots> (&)[kParamCount];
    using ParamOutRecords = StaticParamOut (&)[kParamOutCount];

    /** Each record from its table row: the port, node and index found by name
        on the node, zero depths, no value row, the port's value as base. A
        row whose port the node lacks is logged and left without port (index
        -1 for an output). Returns the number of rows left without port. */
    int FillRecords (NodeList nodes, ParamRecords params, ParamOutRecords outs);

    /** After the nodes are initialised for a block context: the switches'
        input names and ranges, every node's value refresh, the pan converter
        lent to "C-Const", the range texts, the 99 control connections and
        the display names, in this order. Repeatable: a second call leaves the
        same names, ranges and connections. Returns the number of rows it
        could not apply (logged). */
    int SetUpPorts (NodeList nodes);

    /** The fifteen audio connections, made anew on every call; returns the
        number it could not make (logged). */
    int ConnectAudio (NodeList nodes);

    /** Aux frames 0..7 to the MIDI-in root's combiners, 8..15 to the splines.
        The follower's "In_X" and "In_Y" keep their parameter rows. */
    void BindModSources (NodeList nodes, VMidiInRoot& root, ITransmod* transmod);

    /** Whether the block context suits the graph's rows of 32 voice lanes
        (32 voices of room, a maximum block length); logs why when it does not. */
    bool ContextFits (const SongInfo* info);
} // namespace Quorin
} // namespace VDSP
