#include "dsp/engines/QuorinSetup.h"

#include "dsp/engines/GraphRecords.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VControlSwitch.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VLog.h"
#include "foundation/VString.h"

#include <cstring>

namespace VDSP::Quorin
{
namespace
{
    int choiceCount (const SwitchRow& row)
    {
        int n = 0;
        while (n < kMaxChoices && row.choices[n] != nullptr)
            ++n;
        return n;
    }

    const ChoiceSourceRow* choiceSource (const char* choice)
    {
        for (const ChoiceSourceRow& row : kChoiceSources)
            if (std::strcmp (row.choice, choice) == 0)
                return &row;
        return nullptr;
    }

    /** Connects input `input` of target to the named output of source. */
    bool connect (VDSPNode* target, int input, VDSPNode* source, const char* output)
    {
        const int out = source->ControlOutIndex (output);
        const int voices = source->AllocatedVoiceCount();
        if (out < 0 || input < 0 || input >= target->ControlInCount()
            || source->ControlOutValueArray().Count() < (out + 1) * voices)
            return false;
        target->SetControlInConnection (input, source->ControlOutValues (out));
        return true;
    }
} // namespace

using GraphRecords::audioInIndex;
using GraphRecords::audioOutIndex;

int FillRecords (NodeList nodes, ParamRecords params, ParamOutRecords outs)
{
    return GraphRecords::FillParams ("Quorin2", nodes, kNodes, kParams, kParamCount, params)
         + GraphRecords::FillParamOuts ("Quorin2", nodes, kNodes, kParamOuts, kParamOutCount, outs, -1);
}

int SetUpPorts (NodeList nodes)
{
    int failed = 0;

    // The switches' inputs take their choice names; the "Switch" range runs
    // over those choices, found by the choice list's own texts so that a
    // second set-up (after the list took the new names) finds the same ones.
    for (const SwitchRow& row : kSwitches)
    {
        VDSPNode* node = nodes[row.node];
        const int count = choiceCount (row);
        for (int k = 0; k < count; ++k)
            if (k + 1 < node->ControlInCount())
                node->ControlIn (k + 1)->SetName (row.choices[k]);
        auto* sw = dynamic_cast<VControlSwitch8*> (node);
        SPortControlIn* port = node->ControlInNamed ("Switch");
        if (sw == nullptr || port == nullptr || count > sw->GetChoiceList().EnumCount())
        {
            VFoundation::VLog::Trace ("Quorin2 graph: node %d has no switch with %d choices.\n", row.node, count);
            ++failed;
            continue;
        }
        const VConvertEnum& choices = sw->GetChoiceList();
        port->SetValMinMaxStr (choices.Item (0), choices.Item (0), choices.Item (count - 1));
    }

    for (int i = 0; i < kNodeCount; ++i)
        nodes[i]->UpdateValuesFromStrings (nullptr);

    // The constant behind the pan shows and takes pan positions.
    SPortControlIn* panIn = nodes[kConst]->ControlInNamed ("In");
    SPortControlIn* pan = nodes[kAmpPan]->ControlInNamed ("Pan");
    if (panIn != nullptr && pan != nullptr)
        panIn->SetConvert (pan->GetConvert());
    else
        ++failed;

    for (const RangeRow& row : kRanges)
    {
        if (SPortControlIn* port = nodes[row.node]->ControlInNamed (row.input))
            port->SetValMinMaxStr (row.value, row.minimum, row.maximum);
        else
        {
            VFoundation::VLog::Trace ("Quorin2 graph: node %s has no control input \"%s\"; its range is not set.\n",
                                      kNodes[row.node].name, row.input);
            ++failed;
        }
    }

    for (const SwitchRow& row : kSwitches)
        for (int k = 0; k < choiceCount (row); ++k)
        {
            const ChoiceSourceRow* source = choiceSource (row.choices[k]);
            if (source == nullptr || ! connect (nodes[row.node], k + 1, nodes[source->node], source->output))
            {
                VFoundation::VLog::Trace ("Quorin2 graph: cannot connect choice \"%s\" of switch %d.\n", row.choices[k], row.node);
                ++failed;
            }
        }

    for (const ControlLinkRow& row : kControlLinks)
    {
        VDSPNode* target = nodes[row.target];
        if (! connect (target, target->ControlInIndex (row.input), nodes[row.source], row.output))
        {
            VFoundation::VLog::Trace ("Quorin2 graph: cannot connect %s \"%s\" to %s \"%s\".\n", kNodes[row.target].name,
                                      row.input, kNodes[row.source].name, row.output);
            ++failed;
        }
    }

    for (int i = 0; i < kNodeCount; ++i)
        nodes[i]->SetDisplayName (VFoundation::VString (kNodes[i].name));
    return failed;
}

int ConnectAudio (NodeList nodes)
{
    int failed = 0;
    for (const AudioLinkRow& row : kAudioLinks)
    {
        VDSPNode& target = *nodes[row.target];
        VDSPNode& source = *nodes[row.source];
        const int in = audioInIndex (target, row.input);
        const int out = audioOutIndex (source, row.output);
        if (in < 0 || out < 0)
        {
            VFoundation::VLog::Trace ("Quorin2 graph: cannot connect audio %s \"%s\" to %s \"%s\".\n", kNodes[row.target].name,
                                      row.input, kNodes[row.source].name, row.output);
            ++failed;
            continue;
        }
        target.SetAudioInP (in, source.GetAudioOutPtr (out));
    }
    return failed;
}

void BindModSources (NodeList nodes, VMidiInRoot& root, ITransmod* transmod)
{
    if (transmod == nullptr)
        return;
    for (int i = 0; i < kMathsFrames; ++i)
        root.SetMathPtr (i / 2, i % 2, transmod->GetModAuxFrame (i));
    for (int k = 0; k < kSplineFrameCount; ++k)
        if (auto* spline = dynamic_cast<IDSPAuxInputNode*> (nodes[kSplineFrames[k]]))
            spline->SetAuxInput (transmod->GetModAuxFrame (kSplineFrameFirst + k));
}

bool ContextFits (const SongInfo* info)
{
    if (info == nullptr)
        return false;
    if (info->m_maxVoices != kStride || info->m_blockLengthMax <= 0)
    {
        VFoundation::VLog::Trace ("Quorin2 graph: a block context of %d voices and %d samples does not fit rows of %d voices; "
                                  "the graph stays silent.\n",
                                  info->m_maxVoices, info->m_blockLengthMax, kStride);
        return false;
    }
    return true;
}
} // namespace VDSP::Quorin
