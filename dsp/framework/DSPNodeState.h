#pragma once

#include "foundation/VObject.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

namespace VDSP
{
class VDSPNode;

/** A node's edited state on its way between the editing and the audio thread:
    the node it belongs to and the state object itself (the payload). */
class DSPNodeState : public VFoundation::VObject
{
    V_DECLARE_CLASS (DSPNodeState)
    DSPNodeState (VDSPNode* node = nullptr, VFoundation::VObject* payload = nullptr);
    /** A state for the same node with a deep copy of the payload. */
    VFoundation::VObject* Copy() const override;

    VDSPNode* m_node = nullptr;
    VFoundation::VObjectRef<VFoundation::VObject> m_payload;
};

/** One name/value pair of a state's text form. */
class DSPParamTuple : public VFoundation::VObject
{
    V_DECLARE_CLASS (DSPParamTuple)
    DSPParamTuple (const char* name = "", const char* value = "");
    VFoundation::VObject* Copy() const override { return new DSPParamTuple (m_name.CString(), m_value.CString()); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    VFoundation::VString m_name;
    VFoundation::VString m_value;
};

/** The text form of a node state: the target node's name and name/value pairs. */
class DSPStringState : public VFoundation::VObject
{
    V_DECLARE_CLASS (DSPStringState)
    DSPStringState();
    DSPStringState (const DSPStringState& other);
    VFoundation::VObject* Copy() const override { return new DSPStringState (*this); }
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    void AddParam (const char* name, const char* value);
    /** The value of the first pair with that name, or null. */
    const char* FindParam (const char* name) const;

    VFoundation::VString m_targetNodeName;
    VFoundation::VObjectArrayTmpl<DSPParamTuple> m_params;
};
} // namespace VDSP
