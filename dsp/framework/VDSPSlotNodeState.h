#pragma once

#include "dsp/framework/DSPNodeState.h"
#include "dsp/framework/IDSPAdaptor2.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace VDSP
{
/** The types an insert or arpeggiator slot carries its node in: the node
    state, its saved text form and the table of insert-effect classes. The
    slot class derives from this, so they read VDSPNodeAdaptorMod::NodeState
    and so on. */
class VDSPSlotNodeTypes
{
public:
    enum
    {
        kMaxParameters = 96,
        kModSlots = 32
    };

    /** One row of an insert-effect class table. */
    struct NodeClass
    {
        const char* m_menuName;
        const char* m_className;
        const char* m_browserPath;
    };
    static constexpr int kNodeClassCount = 31;
    static const NodeClass s_veNodeClasses[kNodeClassCount];

    using ClassSubstitutions = std::vector<std::pair<std::string, std::string>>;

    /** A parameter's saved name and exact value text. */
    class EffectParamTuple : public VFoundation::VObject
    {
        V_DECLARE_CLASS (EffectParamTuple)
        EffectParamTuple (const char* name = "", const char* value = "");
        VFoundation::VObject* Copy() const override { return new EffectParamTuple (m_name.CString(), m_value.CString()); }
        void SerializeAsXML (VFoundation::VXMLFile& file) override;
        VFoundation::VString m_name;
        VFoundation::VString m_value;
    };

    /** The saved form of a slot. */
    class NodeStringState : public VFoundation::VObject
    {
        V_DECLARE_CLASS (NodeStringState)
        NodeStringState();
        NodeStringState (const NodeStringState& other);
        VFoundation::VObject* Copy() const override { return new NodeStringState (*this); }
        void SerializeAsXML (VFoundation::VXMLFile& file) override;
        void AddParam (const char* name, const char* value);

        VFoundation::VString m_effectName;
        VFoundation::VString m_effectClass;
        VFoundation::VString m_effectPath; ///< not written to XML
        VFoundation::VObjectArrayTmpl<EffectParamTuple> m_params;
        VFoundation::VString m_presetName;
        DSPStringState m_nodeInternalState;
    };

    /** A slot's node with its parameter values and modulation depths. The
        editing side builds and edits it; once published, the audio side reads
        the values and depths every block (each float whole). */
    class NodeState : public VFoundation::VObject, public IDSPAdaptor2
    {
        V_DECLARE_CLASS (NodeState)
        NodeState();
        NodeState (const NodeState&) = delete;

        /** A state with the same values and a fresh node of the same class;
            null when this state has no node. */
        VFoundation::VObject* Copy() const override;
        void SerializeAsXML (VFoundation::VXMLFile&) override {}

        virtual void InitBlank();
        /** Loads name, class, node and values; stops early (without a node)
            for an unknown class or a class that cannot run in stereo. A node
            of previous with the same class is taken over. */
        virtual void LoadFromStringState (const NodeStringState& saved, const char* defaultClass,
                                          const ClassSubstitutions& substitutions, NodeState* previous);
        virtual void SaveToStringState (NodeStringState& saved) const;

        // IDSPAdaptor2
        int GetParameterCount() const override;
        float GetParameterValue01 (int i) const override;
        float GetParameterValueMod01 (int i, int slot) const override;
        void GetParameterInformation (SParameterInfo& info, VDSPPortConvert::ConvertType type) override;
        virtual float GetParameterDefaultValue01 (int i);
        int GetParameterSnapMode (int i) const override;
        void SetParameterValue01 (int i, float v) override;
        void SetParameterValueMod01 (int i, int slot, float v) override;
        void SetParameterValue01Smooth (int i, float v) override { SetParameterValue01 (i, v); }
        int GetParameterOutCount() const override;
        virtual void GetParameterOutName (int i, VFoundation::VString& name) const;

        /** A new mono node of the class; a one-input class runs as a
            two-instance array where one is known for it, else gives null. */
        VFoundation::VObjectRef<VDSPNode> MakeStereoNodeForClass (const char* className) const;
        void BindModeParam();

        VDSPNode* GetNode() const { return m_node.get(); }
        /** The value in port units (audio side reads it). */
        float GetParameterValue (int i) const { return validIndex (i) ? m_value[i].load() : 0.0f; }

        /** Makes the two-instance node for a one-input class; the subsystem
            that owns such a class installs its maker here. */
        using StereoArrayMaker = VDSPNode* (*)();
        static void SetStereoArrayMaker (const char* className, StereoArrayMaker maker);

        VFoundation::VObjectRef<DSPNodeState> m_heldNodeState;
        SharedFloat m_value01[kMaxParameters];
        SharedFloat m_modDepth01[kMaxParameters][kModSlots];
        /** Set once any route has been given a depth other than 0 (and kept
            while the state lives), so that the audio side can skip the
            routes of a state that has none. */
        std::atomic<bool> m_anyModDepth { false };
        SharedFloat m_value[kMaxParameters];
        float m_defaultValue01[kMaxParameters] = {};
        VFoundation::VString m_name;
        VFoundation::VString m_className;
        VFoundation::VString m_effectPath;
        VFoundation::VObjectRef<VDSPNode> m_node;
        VFoundation::VString m_presetName;
        std::int32_t m_modeParamIndex = -1;

    private:
        bool validIndex (int i) const { return i >= 0 && i < GetParameterCount(); }
        void clearValues();
    };
};

/** An older single-node slot kept for its class record; nothing builds it. */
class VDSPNodeAdaptor : public VFoundation::VObject
{
    V_DECLARE_CLASS (VDSPNodeAdaptor)
    VDSPNodeAdaptor();
    virtual void InitializeSongInfo (SongInfo* info);
    virtual void Reset();

    static constexpr int kNodeClassCount = 30;
    static const VDSPSlotNodeTypes::NodeClass s_nodeClasses[kNodeClassCount];

    void* m_owner = nullptr;
    std::int64_t m_position = -1;
    VFoundation::VObjectRef<VDSPNode> m_nodes[3];
    std::int32_t m_state = 0;
    VFoundation::VObjectArrayTmpl<VFoundation::VObject> m_queue;
    VFoundation::VObjectArrayTmpl<VDSPNode> m_nodeList;
};
} // namespace VDSP
