#pragma once

#include "dsp/framework/DSPNodeState.h"
#include "dsp/framework/VDSPSlotNodeState.h"
#include "foundation/VObject.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

#include <vector>

namespace SynthEngine
{
using NodeStringState = VDSP::VDSPSlotNodeTypes::NodeStringState;
using SlotNodeState = VDSP::VDSPSlotNodeTypes::NodeState;

/** One saved value: a parameter or setting name and its text. */
class SynthParamTuple : public VFoundation::VObject
{
    V_DECLARE_CLASS (SynthParamTuple)
public:
    SynthParamTuple (const char* name = "", const char* val = "");
    VFoundation::VObject* Copy() const override { return new SynthParamTuple (name.CString(), val.CString()); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    VFoundation::VString name;
    VFoundation::VString val;
};

/** Descriptor and value list of a sound. */
class SynthPreset : public VFoundation::VObject
{
    V_DECLARE_CLASS (SynthPreset)
public:
    SynthPreset();
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    /** "a.b.c.d" as a*1000 + b*100 + c*10 + d; 0 for a text without a point. */
    static int ParseVersion (const char* text);

    VFoundation::VString name { "Unnamed Preset" };
    VFoundation::VString path { "" };
    int version = 0;
    VFoundation::VObjectArrayTmpl<SynthParamTuple> params;
};

/** The string form of one pad's sound. */
class SynthStringState : public VFoundation::VObject
{
    V_DECLARE_CLASS (SynthStringState)
public:
    SynthStringState();
    SynthStringState (const SynthStringState& other);
    SynthStringState& operator= (const SynthStringState& other);
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    SynthPreset preset;
    VFoundation::VObjectArrayTmpl<NodeStringState> effectNodes;
    VFoundation::VObjectArrayTmpl<VDSP::DSPStringState> dspNodes;
    NodeStringState arpNode;
    VFoundation::VString presetName { "" };
    VFoundation::VString perfName[5];
    VFoundation::VString description { "" };
    VFoundation::VString uuid { "" };
    VFoundation::VString tags { "" };
};

/** The numeric arrays of one pad, laid out like its engine parameters. */
struct SynthFloatPreset
{
    void init (int nParams, int nMods);
    SynthFloatPreset& operator= (const SynthFloatPreset& other);
    int ParamCount() const { return static_cast<int> (values.size()); }
    float& Depth (int slot, int param) { return modDepth[static_cast<size_t> (slot) * values.size() + static_cast<size_t> (param)]; }
    float Depth (int slot, int param) const { return modDepth[static_cast<size_t> (slot) * values.size() + static_cast<size_t> (param)]; }
    /** Every depth set to its parameter's value: no modulation. */
    void ResetModulation (int nParams, int nMods);

    int voiceCount = 1;
    int unisonCount = 1;
    int nMods = 0;
    std::vector<float> values;
    std::vector<float> modDepth;   ///< nMods rows of values.size()
    std::vector<int> modRoute[2];  ///< source and scaling source per slot
    std::vector<int> modMute;
    int auxSources[16] = { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 };
    int searchCursor = -1;
};

/** The float form of one pad: arrays plus live node states. */
class SynthFloatState : public VFoundation::VObject
{
    V_DECLARE_CLASS (SynthFloatState)
public:
    SynthFloatState();
    SynthFloatState (const SynthFloatState& other);
    SynthFloatState& operator= (const SynthFloatState& other);

    SynthFloatPreset preset;
    VFoundation::VObjectArrayTmpl<SlotNodeState> insertStates;
    VFoundation::VObjectArrayTmpl<VDSP::DSPNodeState> nodeStates;
    VFoundation::VString name { "" };
    VFoundation::VString perfName[5];
    VFoundation::VString description { "" };
    VFoundation::VString uuid { "" };
    VFoundation::VString tags { "" };
};

/** Registers the state classes with the class registry (once). */
void RegisterStateClasses();
} // namespace SynthEngine
