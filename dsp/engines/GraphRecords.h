#pragma once

// What every compiled voice graph's set-up shares (level-neutral code): the
// parameter and parameter-output records filled from its tables, and finding
// a node's audio ports by name.

#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"
#include "foundation/VLog.h"

#include <cstring>

namespace VDSP::GraphRecords
{
/** The index of the node's audio input / output of that name, or -1. */
inline int audioInIndex (VDSPNode& node, const char* name)
{
    for (int i = 0; i < node.AudioInCount(); ++i)
        if (std::strcmp (node.AudioIn (i)->GetName(), name) == 0)
            return i;
    return -1;
}

inline int audioOutIndex (VDSPNode& node, const char* name)
{
    for (int i = 0; i < node.AudioOutCount(); ++i)
        if (std::strcmp (node.AudioOut (i)->GetName(), name) == 0)
            return i;
    return -1;
}

/** Each parameter record from its row: the port, node and index found by name
    on the node, zero depths, no value row, the port's default as value. A row
    without node (-1) keeps only its name; a row whose port the node lacks is
    logged and left without port. Returns the number of such rows. */
template <int Slots, typename ParamRow, typename NodeRow>
int FillParams (const char* graph, VDSPNode* const* nodes, const NodeRow* nodeRows, const ParamRow* rows, int count,
                StaticParam<Slots>* params)
{
    int missing = 0;
    for (int i = 0; i < count; ++i)
    {
        const ParamRow& row = rows[i];
        StaticParam<Slots>& r = params[i];
        r = StaticParam<Slots>();
        r.name = row.name;
        if (row.node < 0)
            continue;
        VDSPNode* node = nodes[row.node];
        SPortControlIn* port = node->ControlInNamed (row.port);
        if (port == nullptr)
        {
            VFoundation::VLog::Trace ("%s graph: node %s has no control input \"%s\"; parameter \"%s\" drives nothing.\n",
                                      graph, nodeRows[row.node].name, row.port, row.name);
            ++missing;
            continue;
        }
        r.port = port;
        r.node = node;
        r.portIndex = node->ControlInIndex (row.port);
        r.value = port->GetValue();
        r.value01 = port->GetValue01();
    }
    return missing;
}

/** Each output record from its row: node, port and index found by name. A row
    whose port the node lacks is logged and gets `missingIndex` as its index.
    Returns the number of such rows. */
template <typename ParamOutRow, typename NodeRow>
int FillParamOuts (const char* graph, VDSPNode* const* nodes, const NodeRow* nodeRows, const ParamOutRow* rows, int count,
                   StaticParamOut* outs, int missingIndex)
{
    int missing = 0;
    for (int i = 0; i < count; ++i)
    {
        const ParamOutRow& row = rows[i];
        VDSPNode* node = nodes[row.node];
        StaticParamOut& o = outs[i];
        o.name = row.name;
        o.node = node;
        o.port = node->ControlOutNamed (row.port);
        o.portIndex = node->ControlOutIndex (row.port);
        if (o.port == nullptr)
        {
            VFoundation::VLog::Trace ("%s graph: node %s has no control output \"%s\"; output \"%s\" publishes nothing.\n",
                                      graph, nodeRows[row.node].name, row.port, row.name);
            o.portIndex = missingIndex;
            ++missing;
        }
    }
    return missing;
}
} // namespace VDSP::GraphRecords
