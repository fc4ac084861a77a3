#include "dsp/engines/VelmarSetup.h"

#include "dsp/engines/GraphRecords.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/ITransmod.h"
#include "foundation/VLog.h"
#include "foundation/VString.h"

#include <cstring>

namespace VDSP::Velmar
{
using GraphRecords::audioInIndex;
using GraphRecords::audioOutIndex;

void FillRecords (NodeList nodes, ParamRecords params, ParamOutRecords outs)
{
    GraphRecords::FillParams ("Velmar", nodes, kNodes, kParams, kParamCount, params);
    GraphRecords::FillParamOuts ("Velmar", nodes, kNodes, kParamOuts, kParamOutCount, outs, 0);
}

void ApplyPortDefaults (ParamRecords params, const float (&constructed)[kParamCount])
{
    for (int i = 0; i < kParamCount; ++i)
    {
        StaticParam<kSlots>& r = params[i];
        if (r.port == nullptr || kParams[i].node == kNoNode || r.value.load() != constructed[i])
            continue;
        r.value = r.port->GetValue();
        r.value01 = r.port->GetValue01();
    }
}

void SetUpPorts (NodeList nodes)
{
    for (const RenameRow& row : kRenames)
    {
        VDSPNode* node = nodes[row.node];
        if (row.input < node->ControlInCount())
            node->ControlIn (row.input)->SetName (row.to);
        else
            VFoundation::VLog::Trace ("Velmar graph: node %s has no control input %d to rename \"%s\".\n", kNodes[row.node].name,
                                      row.input, row.to);
    }

    for (int i = 0; i < kNodeCount; ++i)
        nodes[i]->UpdateValuesFromStrings (nullptr);

    for (const ConverterRow& row : kConverters)
    {
        SPortControlIn* target = nodes[row.target]->ControlInNamed (row.input);
        SPortControlIn* source = nodes[row.source]->ControlInNamed (row.from);
        if (target != nullptr && source != nullptr)
            target->SetConvert (source->GetConvert());
        else
            VFoundation::VLog::Trace ("Velmar graph: cannot share the converter of %s \"%s\" with %s \"%s\".\n",
                                      kNodes[row.source].name, row.from, kNodes[row.target].name, row.input);
    }

    for (const RangeRow& row : kRanges)
    {
        if (SPortControlIn* port = nodes[row.node]->ControlInNamed (row.input))
            port->SetValMinMaxStr (row.value, row.minimum, row.maximum);
        else
            VFoundation::VLog::Trace ("Velmar graph: node %s has no control input \"%s\"; its range is not set.\n",
                                      kNodes[row.node].name, row.input);
    }

    for (const ControlLinkRow& row : kControlLinks)
    {
        VDSPNode* target = nodes[row.target];
        VDSPNode* source = nodes[row.source];
        const int input = target->ControlInIndex (row.input);
        const int output = source->ControlOutIndex (row.output);
        const bool outputExists = output >= 0 && output < source->ControlOutCount()
                                  && source->ControlOutValueArray().Count() >= (output + 1) * source->AllocatedVoiceCount();
        if (! outputExists || input < 0)
        {
            VFoundation::VLog::Trace ("Velmar graph: cannot connect %s \"%s\" to %s \"%s\".\n", kNodes[row.target].name, row.input,
                                      kNodes[row.source].name, row.output);
            continue;
        }
        target->SetControlInConnection (input, source->ControlOutValues (output));
    }

    for (int i = 0; i < kNodeCount; ++i)
        nodes[i]->SetDisplayName (VFoundation::VString (kNodes[i].name));
}

void ConnectAudio (NodeList nodes, const SongInfo* info)
{
    const float* silence = info != nullptr && info->m_silentBuffer.Count() > 0 ? info->m_silentBuffer.Data() : nullptr;
    for (const AudioLinkRow& row : kAudioLinks)
    {
        VDSPNode& target = *nodes[row.target];
        const int in = audioInIndex (target, row.input);
        if (row.source == kNoNode)
        {
            if (in >= 0)
                target.SetAudioInP (in, silence);
            continue;
        }
        VDSPNode& source = *nodes[row.source];
        const int out = audioOutIndex (source, row.output);
        if (in < 0 || out < 0)
        {
            VFoundation::VLog::Trace ("Velmar graph: cannot connect audio %s \"%s\" to %s \"%s\".\n", kNodes[row.target].name,
                                      row.input, kNodes[row.source].name, row.output);
            continue;
        }
        target.SetAudioInP (in, source.GetAudioOutPtr (out));
    }
}

void BindCurves (NodeList nodes, ITransmod* transmod)
{
    if (transmod == nullptr)
        return;
    for (int k = 0; k < kSplineCount; ++k)
        if (auto* curve = dynamic_cast<IDSPAuxInputNode*> (nodes[kSplineAux[k]]))
            curve->SetAuxInput (transmod->GetModAuxFrame (k));
}

bool ContextFits (const SongInfo* info)
{
    if (info == nullptr)
        return false;
    if (info->m_maxVoices != kStride || info->m_blockLengthMax <= 0)
    {
        VFoundation::VLog::Trace ("Velmar graph: a block context of %d voices and %d samples does not fit rows of %d voices; "
                                  "the graph stays silent.\n",
                                  info->m_maxVoices, info->m_blockLengthMax, kStride);
        return false;
    }
    return true;
}
} // namespace VDSP::Velmar
