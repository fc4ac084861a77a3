#include "dsp/framework/DSPNodeState.h"

#include "foundation/VXMLFile.h"

#include <cstring>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS (DSPNodeState, VObject)

DSPNodeState::DSPNodeState (VDSPNode* node, VObject* payload) : VObject (TheClass()), m_node (node), m_payload (payload) {}

VObject* DSPNodeState::Copy() const
{
    auto* copy = new DSPNodeState (m_node);
    if (m_payload)
        copy->m_payload.adopt (m_payload->Copy());
    return copy;
}

V_IMPLEMENT_CLASS_RECORD (DSPParamTuple, VObject, "DSPParamTuple")
DSPParamTuple* DSPParamTuple::New() { return new DSPParamTuple ("", ""); }
void DSPParamTuple::InitializeClass() {}
void DSPParamTuple::UninitializeClass() {}

DSPParamTuple::DSPParamTuple (const char* name, const char* value)
    : VObject (TheClass()), m_name (name != nullptr ? name : ""), m_value (value != nullptr ? value : "")
{
}

void DSPParamTuple::SerializeAsXML (VXMLFile& file)
{
    const VString empty ("");
    file.SerializeAttribute ("name", m_name, empty);
    file.SerializeAttribute ("value", m_value, empty);
}

V_IMPLEMENT_CLASS (DSPStringState, VObject)

DSPStringState::DSPStringState() : VObject (TheClass()) {}

DSPStringState::DSPStringState (const DSPStringState& other) : VObject (TheClass()), m_targetNodeName (other.m_targetNodeName)
{
    m_params.DeepCopyContents (other.m_params);
}

void DSPStringState::SerializeAsXML (VXMLFile& file)
{
    file.SerializeAttribute ("TargetNodeName", m_targetNodeName, VString (""));
    file.SerializeObject ("StringParamData", &m_params);
    if (file.IsLoading())
        for (int i = m_params.Count() - 1; i >= 0; --i)
        {
            VObject* object = m_params.ObjectAtIndex (i);
            if (object == nullptr || ! object->IsKindOfClass (DSPParamTuple::TheClass()))
                m_params.RemoveObjectAtIndex (i);
        }
}

void DSPStringState::AddParam (const char* name, const char* value)
{
    auto* tuple = new DSPParamTuple (name, value);
    m_params.AddObject (tuple);
    tuple->Release();
}

const char* DSPStringState::FindParam (const char* name) const
{
    for (int i = 0; i < m_params.Count(); ++i)
        if (auto* tuple = m_params[i]; tuple != nullptr && tuple->m_name == (name != nullptr ? name : ""))
            return tuple->m_value.CString();
    return nullptr;
}
} // namespace VDSP
