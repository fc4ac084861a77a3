#pragma once

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPGraph.h"

namespace kavi::test
{
/** Stand-ins for node classes of other subsystems that the graph treats
    specially by class name, and two plain nodes to connect. */
class ShapeModes : public VDSP::VConvertEnum
{
public:
    ShapeModes()
    {
        AppendItem ("Sine");
        AppendItem ("Saw");
        AppendItem ("Square");
        AppendItem ("Noise");
        AppendItem ("Pulse");
    }
};

/** Ports: control in "Gain", "Cutoff", "Shape" (choice); audio in "In";
    control out "Level"; audio out "Out". Its voices record the block order. */
class GraphNodeA : public VDSP::VDSPNodeTmpl<GraphNodeA>
{
    V_DECLARE_CLASS (GraphNodeA)
    explicit GraphNodeA (VFoundation::VClass* cls = nullptr);
    const char* GetDescriptorString() const override { return "Morvantix/Func/A-TestA"; }
    static const VDSP::VDSPPortTable<GraphNodeA>& GetPortTable();
    class Voice : public VDSP::VDSPVoiceTmpl<GraphNodeA>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const VDSP::SongInfo*);
    };
    static std::vector<GraphNodeA*> s_order;
    static ShapeModes s_shapes;

    VDSP::SPortControlIn m_gain;
    VDSP::SPortControlIn m_cutoff;
    VDSP::SPortControlIn m_shape;
    VDSP::SPortAudioIn m_in;
    VDSP::SPortControlOut m_level;
    VDSP::SPortAudioOut m_out;
};

/** The same kind of node with its inputs in another order and no "Gain":
    control in "Shape", "Other", "Cutoff"; audio in "In"; outputs as A. */
class GraphNodeB : public VDSP::VDSPNodeTmpl<GraphNodeB>
{
    V_DECLARE_CLASS (GraphNodeB)
    GraphNodeB();
    const char* GetDescriptorString() const override { return "Morvantix/Func/A-TestB"; }
    static const VDSP::VDSPPortTable<GraphNodeB>& GetPortTable();
    class Voice : public VDSP::VDSPVoiceTmpl<GraphNodeB>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const VDSP::SongInfo*) {}
    };

    VDSP::SPortControlIn m_shape;
    VDSP::SPortControlIn m_other;
    VDSP::SPortControlIn m_cutoff;
    VDSP::SPortAudioIn m_in;
    VDSP::SPortControlOut m_level;
    VDSP::SPortAudioOut m_out;
};

/** Named like the MIDI input node: its edges sort first. */
class VMidiIn : public GraphNodeA
{
    V_DECLARE_CLASS (VMidiIn)
    VMidiIn() : GraphNodeA (TheClass()) {}
};

/** Named like the eight-way control switch: its edges sort second. */
class VControlSwitch8 : public GraphNodeA
{
    V_DECLARE_CLASS (VControlSwitch8)
    VControlSwitch8() : GraphNodeA (TheClass()) {}
};

/** Named like the graph's parameter input: drives its target port. */
class VParamIn : public GraphNodeA, public VDSP::IDSPParamInTarget
{
    V_DECLARE_CLASS (VParamIn)
    VParamIn() : GraphNodeA (TheClass()) {}
    int Flags() const override { return 10; }
    void SetTargetControlIn (VDSP::VDSPNode* node, int index) override
    {
        targetNode = node;
        targetIndex = index;
    }
    VDSP::VDSPNode* targetNode = nullptr;
    int targetIndex = -1;
};

/** Named like the graph's parameter output: reads its source output. */
class VParamOut : public GraphNodeA, public VDSP::IDSPParamOutTarget
{
    V_DECLARE_CLASS (VParamOut)
    VParamOut() : GraphNodeA (TheClass()) {}
    int Flags() const override { return 10; }
    void SetTargetControlOut (VDSP::VDSPNode* node, int index) override
    {
        sourceNode = node;
        sourceIndex = index;
    }
    VDSP::VDSPNode* sourceNode = nullptr;
    int sourceIndex = -1;
};
} // namespace kavi::test
