#pragma once

#include "dsp/framework/VDSPNode.h"

namespace VDSP
{
/** N instances of node class T side by side as one node, so that a
    one-input effect runs on each channel of a stereo slot. Audio port k is
    port 0 of instance k; every control port is instance 0's, and a control
    connection drives all instances alike. Not registered by name. */
template <class T, int N>
class VDSPNodeArray : public VDSPNode
{
public:
    VDSPNodeArray()
    {
        for (int k = 0; k < N; ++k)
            m_nodes[k].adopt (new T());
    }

    VFoundation::VObject* Copy() const override
    {
        auto* copy = new VDSPNodeArray();
        static_cast<VDSPNode&> (*copy) = *this;
        for (int k = 0; k < N; ++k)
            *copy->m_nodes[k] = *m_nodes[k];
        return copy;
    }

    T* Instance (int k) const { return m_nodes[k].get(); }

    int AudioInCount() const override { return N; }
    int AudioOutCount() const override { return N; }
    SPortAudioIn* AudioIn (int k) override { return m_nodes[k]->AudioIn (0); }
    SPortAudioOut* AudioOut (int k) override { return m_nodes[k]->AudioOut (0); }
    void SetAudioInP (int k, const float* p) override { m_nodes[k]->SetAudioInP (0, p); }
    float* GetAudioOutPtr (int k) override { return m_nodes[k]->GetAudioOutPtr (0); }
    void SetAudioOutP (int k, float* p) override { m_nodes[k]->SetAudioOutP (0, p); }

    SPortControlIn* SetControlInConnection (int i, const float* values) override
    {
        for (int k = 0; k < N; ++k)
        {
            m_nodes[k]->SetControlInConnection (i, values);
            m_nodes[k]->ControlIn (i)->SetValue (0.0f);
        }
        return ControlIn (i);
    }

    void VoiceInitializeSongInfo (const SongInfo* info, bool b, bool mono) override
    {
        for (int k = 0; k < N; ++k)
        {
            m_nodes[k]->SetPoly (false);
            m_nodes[k]->VoiceInitializeSongInfo (info, b, mono);
        }
    }
    void VoicePrepareStream (const SongInfo* info, bool mono) override
    {
        for (int k = 0; k < N; ++k)
        {
            m_nodes[k]->SetPoly (false);
            m_nodes[k]->VoicePrepareStream (info, mono);
        }
    }
    void VoiceReset() override
    {
        for (int k = 0; k < N; ++k)
            m_nodes[k]->VoiceReset();
    }
    void InitVoices (int count) override
    {
        m_voiceCount = count;
        for (int k = 0; k < N; ++k)
            m_nodes[k]->InitVoices (count);
    }
    void ProcessBuffer (const SongInfo* info) override
    {
        for (int k = 0; k < N; ++k)
            m_nodes[k]->ProcessBuffer (info);
    }

    int ControlInCount() const override { return m_nodes[0]->ControlInCount(); }
    int ControlOutCount() const override { return m_nodes[0]->ControlOutCount(); }
    SPortControlIn* ControlIn (int i) override { return m_nodes[0]->ControlIn (i); }
    SPortControlOut* ControlOut (int i) const override { return m_nodes[0]->ControlOut (i); }
    SPortControlIn* ControlInNamed (const char* name) const override { return m_nodes[0]->ControlInNamed (name); }
    SPortControlOut* ControlOutNamed (const char* name) const override { return m_nodes[0]->ControlOutNamed (name); }
    int ControlInIndex (const char* name) const override { return m_nodes[0]->ControlInIndex (name); }
    int ControlOutIndex (const char* name) const override { return m_nodes[0]->ControlOutIndex (name); }
    float GetValueInternal (int i) override { return m_nodes[0]->GetValueInternal (i); }
    const char* GetDescriptorString() const override { return m_nodes[0]->GetDescriptorString(); }

private:
    VFoundation::VObjectRef<T> m_nodes[N];
};
} // namespace VDSP
