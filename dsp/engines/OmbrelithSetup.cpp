#include "dsp/engines/OmbrelithSetup.h"

#include "dsp/engines/GraphRecords.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VControlSwitch.h"
#include "dsp/voices/ITransmod.h"
#include "foundation/VLog.h"
#include "foundation/VString.h"

#include <cstring>

namespace VDSP::Ombrelith
{
namespace
{
    const VConvertEnum* switchChoices (VDSPNode* node)
    {
        if (auto* s8 = dynamic_cast<VControlSwitch8*> (node))
            return &s8->GetChoiceList();
        if (auto* s4 = dynamic_cast<VControlSwitch4*> (node))
            return &s4->GetChoiceList();
        return nullptr;
    }

    /** The "Switch" range by the switch's own choice texts, so that a second
        set-up (after the renames gave the choices new texts) finds the same
        choices as the first. */
    void setSwitchRange (VDSPNode* node, int lastChoice)
    {
        const VConvertEnum* choices = switchChoices (node);
        SPortControlIn* port = node->ControlInNamed ("Switch");
        if (choices == nullptr || port == nullptr || lastChoice >= choices->EnumCount())
        {
            VFoundation::VLog::Trace ("Ombrelith graph: node %s has no switch with %d choices; its range is left as it is.\n",
                         node->GetDescriptorString(), lastChoice + 1);
            return;
        }
        port->SetValMinMaxStr (choices->Item (0), choices->Item (0), choices->Item (lastChoice));
    }
} // namespace

using GraphRecords::audioInIndex;
using GraphRecords::audioOutIndex;

void FillRecords (NodeList nodes, ParamRecords params, ParamOutRecords outs)
{
    GraphRecords::FillParams ("Ombrelith", nodes, kNodes, kParams, kParamCount, params);
    GraphRecords::FillParamOuts ("Ombrelith", nodes, kNodes, kParamOuts, kParamOutCount, outs, 0);
}

void SetUpPorts (NodeList nodes)
{
    for (const SwitchRangeRow& row : kSwitchRanges)
        setSwitchRange (nodes[row.node], row.lastChoice);

    for (const RenameRow& row : kRenames)
    {
        VDSPNode* node = nodes[row.node];
        if (row.input < node->ControlInCount())
            node->ControlIn (row.input)->SetName (row.to);
        else
            VFoundation::VLog::Trace ("Ombrelith graph: node %s has no control input %d to rename \"%s\".\n", kNodes[row.node].name,
                         row.input, row.to);
    }

    for (int i = 0; i < kNodeCount; ++i)
        nodes[i]->UpdateValuesFromStrings (nullptr);

    for (const RangeRow& row : kRanges)
    {
        if (SPortControlIn* port = nodes[row.node]->ControlInNamed (row.input))
            port->SetValMinMaxStr (row.value, row.minimum, row.maximum);
        else
            VFoundation::VLog::Trace ("Ombrelith graph: node %s has no control input \"%s\"; its range is not set.\n",
                         kNodes[row.node].name, row.input);
    }

    for (const ControlLinkRow& row : kControlLinks)
    {
        VDSPNode* target = nodes[row.target];
        VDSPNode* source = nodes[row.source];
        const bool outputExists = row.output < source->ControlOutCount()
                                  && source->ControlOutValueArray().Count() >= (row.output + 1) * source->AllocatedVoiceCount();
        if (! outputExists || row.input >= target->ControlInCount())
        {
            VFoundation::VLog::Trace ("Ombrelith graph: cannot connect %s input %d to %s output %d.\n", kNodes[row.target].name,
                         row.input, kNodes[row.source].name, row.output);
            continue;
        }
        target->SetControlInConnection (row.input, source->ControlOutValues (row.output));
    }

    for (int i = 0; i < kNodeCount; ++i)
        nodes[i]->SetDisplayName (VFoundation::VString (kNodes[i].name));
}

void ConnectAudio (NodeList nodes)
{
    for (const AudioLinkRow& row : kAudioLinks)
    {
        VDSPNode& target = *nodes[row.target];
        VDSPNode& source = *nodes[row.source];
        const int in = audioInIndex (target, row.input);
        const int out = audioOutIndex (source, row.output);
        if (in < 0 || out < 0)
        {
            VFoundation::VLog::Trace ("Ombrelith graph: cannot connect audio %s \"%s\" to %s \"%s\".\n", kNodes[row.target].name,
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
    for (int k = 0; k < 5; ++k)
        if (auto* curve = dynamic_cast<IDSPAuxInputNode*> (nodes[kCurve1 + k]))
            curve->SetAuxInput (transmod->GetModAuxFrame (kCurveAuxFirst + k));
}

bool ContextFits (const SongInfo* info)
{
    if (info == nullptr)
        return false;
    if (info->m_maxVoices != kStride || info->m_blockLengthMax <= 0)
    {
        VFoundation::VLog::Trace ("Ombrelith graph: a block context of %d voices and %d samples does not fit rows of %d voices; "
                     "the graph stays silent.\n",
                     info->m_maxVoices, info->m_blockLengthMax, kStride);
        return false;
    }
    return true;
}
} // namespace VDSP::Ombrelith
