#pragma once

#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VStateExchange.h"
#include "foundation/VThread.h"

namespace VDSP
{
/** The node template of classes that keep a state the editor changes while
    audio runs. X names its state type `X::StateData` (a VObject class with
    a default constructor and a deep Copy(); a new one is the initial state) and fills
    GetStringsFromState and GetStateFromStrings. The audio side reads the
    state through CurrentState(); a class that derives data from it does so
    in its DSPEngineUpdateState override when DSPUpdateState() returns true. */
template <class X>
class VDSPNodeTmplStateful : public VDSPNodeTmpl<X>
{
public:
    explicit VDSPNodeTmplStateful (VFoundation::VClass* cls = nullptr) : VDSPNodeTmpl<X> (cls)
    {
        VFoundation::VObject* initial = new typename X::StateData();
        m_states.SetInitial (initial);
        initial->Release();
    }

    /** The copy starts from a deep copy of the other node's newest state. */
    VDSPNodeTmplStateful& operator= (const VDSPNodeTmplStateful& other)
    {
        VDSPNodeTmpl<X>::operator= (other);
        if (this != &other)
            if (VFoundation::VObject* latest = other.m_states.Latest())
            {
                VFoundation::VObject* copy = latest->Copy();
                m_states.SetInitial (copy);
                if (copy != nullptr)
                    copy->Release();
            }
        return *this;
    }

    bool HasStateSerialization() const override { return true; }

    VFoundation::VObjectRef<DSPNodeState> CopyState() override
    {
        if (! this->HasStateSerialization())
            return {};
        VFoundation::VObjectRef<DSPNodeState> state;
        state.adopt (new DSPNodeState (this));
        if (VFoundation::VObject* latest = m_states.Latest())
            state->m_payload.adopt (latest->Copy());
        return state;
    }

    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const override = 0;
    VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override = 0;

    /** Hands the state's payload to the audio thread. Waits up to 50 ms for
        an earlier publication to be taken; one that is still waiting then is
        replaced (it never reached the audio thread). */
    bool PublishState (DSPNodeState* state, bool noWait) override
    {
        if (! this->HasStateSerialization() || state == nullptr)
            return false;
        VFoundation::VObject* payload = state->m_payload.get();
        if (VFoundation::VObject* latest = m_states.Latest())
            if (payload == nullptr || payload->Class() != latest->Class())
                return false;
        if (! noWait)
            for (int i = 0; i < 50 && m_states.HasPending(); ++i)
                VFoundation::VThread::Sleep (1);
        UICompletePendingExchange();
        m_states.Publish (payload);
        return true;
    }

    void UICompletePendingExchange() override { m_states.ReleaseRetired(); }

    /** Audio side: takes a published state when the previous one is released. */
    bool DSPUpdateState() override { return m_states.Take(); }

    /** The state the audio side uses. */
    VFoundation::VObject* CurrentState() const { return m_states.Current(); }
    bool HasPendingState() const { return m_states.HasPending(); }
    bool HasRetiredState() const { return m_states.HasRetired(); }

private:
    VStateExchange<VFoundation::VObject> m_states;
};
} // namespace VDSP
