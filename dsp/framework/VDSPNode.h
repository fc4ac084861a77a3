#pragma once

#include "dsp/framework/DSPNodeState.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPPort.h"
#include "foundation/VArray.h"
#include "foundation/VString.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace VDSP
{
class VMidiInRoot;

/** The base of every DSP node: ports, per-voice state, output buffers and the
    per-block context it is bound to. Node classes derive through
    VDSPNodeTmpl<X> (or VDSPNodeTmplStateful<X>), never from this directly. */
class VDSPNode : public VFoundation::VObject, public ConvertHelpers
{
    V_DECLARE_CLASS (VDSPNode)

    using DSPNodeState = VDSP::DSPNodeState;
    using DSPStringState = VDSP::DSPStringState;
    using DSPParamTuple = VDSP::DSPParamTuple;

    enum eNodeType
    {
        kNodeMono = 0,
        kNodePoly = 1
    };

    /** Capability bits of Flags(). */
    enum
    {
        kFlagMayRunMono = 1,
        kFlagMayRunPoly = 2,
        kFlagConnectWithoutEdges = 4,
        kFlagGraphParameter = 8
    };

    explicit VDSPNode (VFoundation::VClass* cls = nullptr);
    ~VDSPNode() override = default;
    VDSPNode (const VDSPNode&) = delete;
    /** Copies the display texts and the context pointer, nothing else. */
    VDSPNode& operator= (const VDSPNode& other);

    VFoundation::VObject* Copy() const override = 0;
    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    virtual void InitializeSongInfo (const SongInfo* info, eNodeType type);
    virtual void PrepareStream (const SongInfo*) {}
    virtual void Reset() { VoiceReset(); }
    virtual void VoiceInitializeSongInfo (const SongInfo* info, bool, bool mono) = 0;
    virtual void VoicePrepareStream (const SongInfo* info, bool mono) = 0;
    virtual void VoiceReset() = 0;
    virtual void InitVoices (int count) = 0;
    virtual void ProcessBuffer (const SongInfo* info) = 0;
    virtual int Flags() const { return kFlagMayRunMono | kFlagMayRunPoly; }
    virtual const char* GetDescriptorString() const = 0;
    virtual const VFoundation::VString* GetDisplayName() const { return m_displayName.get(); }
    virtual void SetDisplayName (const VFoundation::VString& name) { *m_displayName = name; }
    virtual void SetDisplayNameFromDescriptorString();
    virtual const VFoundation::VString* GetDisplayIdentifier() const { return m_displayIdentifier.get(); }
    virtual void SetDisplayIdentifier (const VFoundation::VString& id) { *m_displayIdentifier = id; }
    virtual SongInfo* GetSongInfo() { return m_songInfo; }
    virtual void InitializeVoices (int);
    virtual void SetMidiInRoot (VMidiInRoot* root) { m_midiInRoot = root; }
    virtual void SetNodeID (int id) { m_nodeID = id; }
    virtual int GetNodeID() { return m_nodeID; }
    virtual void ResourcePathsChanged() {}
    virtual void Idle() {}

    // Edited-state exchange; the stateful node template fills these.
    virtual bool HasStateSerialization() const { return false; }
    virtual VFoundation::VObjectRef<DSPNodeState> CopyState() { return {}; }
    virtual bool GetStringsFromState (const DSPNodeState*, DSPStringState&) const { return false; }
    virtual VFoundation::VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState*) { return {}; }
    virtual bool PublishState (DSPNodeState*, bool) { return false; }
    virtual void UICompletePendingExchange() {}
    virtual bool DSPUpdateState() { return false; }
    virtual bool DSPEngineUpdateState() { return DSPUpdateState(); }

    /** Applies saved value and range texts to the control inputs. */
    virtual void UpdateValuesFromStrings (VDSPPortArray* saved);

    virtual int AudioInCount() const = 0;
    virtual int AudioOutCount() const = 0;
    virtual int ControlInCount() const = 0;
    virtual int ControlOutCount() const = 0;
    virtual SPortControlIn* ControlIn (int i) = 0;
    virtual SPortAudioIn* AudioIn (int i) = 0;
    virtual SPortControlOut* ControlOut (int i) const = 0;
    virtual SPortAudioOut* AudioOut (int i) = 0;
    virtual SPortControlIn* ControlInNamed (const char* name) const = 0;
    virtual SPortControlOut* ControlOutNamed (const char* name) const = 0;
    virtual int ControlInIndex (const char* name) const = 0;
    virtual int ControlOutIndex (const char* name) const = 0;
    virtual float GetValueInternal (int i) = 0;
    /** Control input i reads values[v] for voice v from now on; returns the input. */
    virtual SPortControlIn* SetControlInConnection (int i, const float* values)
    {
        SPortControlIn* port = ControlIn (i);
        port->SetConnection (values);
        return port;
    }
    virtual void SetAudioInP (int i, const float* p) { AudioIn (i)->m_input = p; }
    virtual float* GetAudioOutPtr (int i) { return AudioOut (i)->m_buffer; }
    virtual void SetAudioOutP (int, float*) {}

    // Non-virtual helpers
    SPortID GetInPortIDFromName (const char* name);
    SPortID GetOutPortIDFromName (const char* name);
    VFoundation::VString GetNameFromPortID (const SPortID& id);
    /** The display name as an identifier: "-" to "_", "+" to "UNI", "±" to "BI". */
    VFoundation::VString GetNameCode() const;
    void SetAllPortsConnected (bool connected);
    /** Re-initialises the node poly or mono as far as its flags allow. */
    void SetPoly (bool poly);
    bool IsPoly() const { return m_poly; }
    int AllocatedVoiceCount() const { return m_voiceCount; }
    VMidiInRoot* GetMidiInRoot() const { return m_midiInRoot; }
    /** The per-voice values of control output o (allocated-voice-count floats). */
    float* ControlOutValues (int o) { return m_controlOutValues.Data() + o * m_voiceCount; }
    const VFoundation::VArray1<float>& ControlOutValueArray() const { return m_controlOutValues; }
    const VFoundation::VArray1<float>& AudioOutBuffer() const { return m_audioOutBuffer; }

protected:
    std::int32_t m_nodeID = 0;
    VFoundation::VObjectRef<VFoundation::VString> m_displayName;
    VFoundation::VObjectRef<VFoundation::VString> m_displayIdentifier;
    VMidiInRoot* m_midiInRoot = nullptr;
    std::int32_t m_voiceCount = 0;
    bool m_poly = true;
    SongInfo* m_songInfo = nullptr;
    VFoundation::VArray1<float> m_controlOutValues;
    VFoundation::VArray1<float> m_audioOutBuffer;
};

//==============================================================================
/** The fields every node voice carries, after its own virtual table. */
template <class X>
class VDSPVoiceTmpl
{
public:
    std::int32_t m_voiceIndex = 0;
    float m_antiDenormal = 1e-8f;
    X* m_node = nullptr;
};

/** How node class X lists its ports, per kind in index order. Single ports
    and arrays of ports may be listed:

        static const VDSPPortTable<X>& GetPortTable()
        {
            static const auto table = VDSPPortTable<X>().In (&X::m_pitch).In (&X::m_in).Out (&X::m_out);
            return table;
        }
*/
template <class X>
class VDSPPortTable
{
public:
    template <class P>
    using Getter = std::function<P* (X&)>;

    VDSPPortTable& In (SPortControlIn X::*port) { return add (m_controlIns, port); }
    VDSPPortTable& In (SPortAudioIn X::*port) { return add (m_audioIns, port); }
    VDSPPortTable& Out (SPortControlOut X::*port) { return add (m_controlOuts, port); }
    VDSPPortTable& Out (SPortAudioOut X::*port) { return add (m_audioOuts, port); }
    template <size_t N>
    VDSPPortTable& In (SPortControlIn (X::*ports)[N]) { return addArray (m_controlIns, ports); }
    template <size_t N>
    VDSPPortTable& In (SPortAudioIn (X::*ports)[N]) { return addArray (m_audioIns, ports); }
    template <size_t N>
    VDSPPortTable& Out (SPortControlOut (X::*ports)[N]) { return addArray (m_controlOuts, ports); }
    template <size_t N>
    VDSPPortTable& Out (SPortAudioOut (X::*ports)[N]) { return addArray (m_audioOuts, ports); }

    std::vector<Getter<SPortControlIn>> m_controlIns;
    std::vector<Getter<SPortAudioIn>> m_audioIns;
    std::vector<Getter<SPortControlOut>> m_controlOuts;
    std::vector<Getter<SPortAudioOut>> m_audioOuts;

private:
    template <class P>
    VDSPPortTable& add (std::vector<Getter<P>>& list, P X::*port)
    {
        list.push_back ([port] (X& x) { return &(x.*port); });
        return *this;
    }
    template <class P, size_t N>
    VDSPPortTable& addArray (std::vector<Getter<P>>& list, P (X::*ports)[N])
    {
        for (size_t i = 0; i < N; ++i)
            list.push_back ([ports, i] (X& x) { return &(x.*ports)[i]; });
        return *this;
    }
};

namespace detail
{
    template <class V, class = void>
    struct VoiceHasPrepareStream : std::false_type
    {
    };
    template <class V>
    struct VoiceHasPrepareStream<V, std::void_t<decltype (std::declval<V&>().PrepareStream (static_cast<const SongInfo*> (nullptr)))>>
        : std::true_type
    {
    };
    template <class V, class = void>
    struct VoiceHasReset : std::false_type
    {
    };
    template <class V>
    struct VoiceHasReset<V, std::void_t<decltype (std::declval<V&>().Reset())>> : std::true_type
    {
    };
} // namespace detail

/** The node template: voice storage, per-voice calls and port access for node
    class X. X declares a nested Voice (deriving from VDSPVoiceTmpl<X>, with
    ProcessBuffer and optionally PrepareStream and Reset) and GetPortTable().
    Voices live in one 64-byte-aligned block allocated at initialisation;
    their destructors run when the block is freed. */
template <class X>
class VDSPNodeTmpl : public VDSPNode
{
public:
    explicit VDSPNodeTmpl (VFoundation::VClass* cls = nullptr) : VDSPNode (cls) {}
    ~VDSPNodeTmpl() override { freeVoices(); }

    /** The voices are never shared with the node copied from. */
    VDSPNodeTmpl& operator= (const VDSPNodeTmpl& other)
    {
        VDSPNode::operator= (other);
        return *this;
    }

    /** A new X by its default constructor, assigned from this node. */
    VFoundation::VObject* Copy() const override
    {
        X* copy = new X();
        *copy = static_cast<const X&> (*this);
        return copy;
    }

    int AudioInCount() const override { return static_cast<int> (X::GetPortTable().m_audioIns.size()); }
    int AudioOutCount() const override { return static_cast<int> (X::GetPortTable().m_audioOuts.size()); }
    int ControlInCount() const override { return static_cast<int> (X::GetPortTable().m_controlIns.size()); }
    int ControlOutCount() const override { return static_cast<int> (X::GetPortTable().m_controlOuts.size()); }
    SPortControlIn* ControlIn (int i) override { return X::GetPortTable().m_controlIns[static_cast<size_t> (i)] (self()); }
    SPortAudioIn* AudioIn (int i) override { return X::GetPortTable().m_audioIns[static_cast<size_t> (i)] (self()); }
    SPortControlOut* ControlOut (int i) const override
    {
        return X::GetPortTable().m_controlOuts[static_cast<size_t> (i)] (const_cast<VDSPNodeTmpl*> (this)->self());
    }
    SPortAudioOut* AudioOut (int i) override { return X::GetPortTable().m_audioOuts[static_cast<size_t> (i)] (self()); }

    SPortControlIn* ControlInNamed (const char* name) const override
    {
        const int i = ControlInIndex (name);
        return i >= 0 ? const_cast<VDSPNodeTmpl*> (this)->ControlIn (i) : nullptr;
    }
    SPortControlOut* ControlOutNamed (const char* name) const override
    {
        const int i = ControlOutIndex (name);
        return i >= 0 ? ControlOut (i) : nullptr;
    }
    int ControlInIndex (const char* name) const override
    {
        auto& x = const_cast<VDSPNodeTmpl*> (this)->self();
        const auto& list = X::GetPortTable().m_controlIns;
        for (size_t i = 0; i < list.size(); ++i)
            if (std::strcmp (list[i](x)->GetName(), name != nullptr ? name : "") == 0)
                return static_cast<int> (i);
        return -1;
    }
    int ControlOutIndex (const char* name) const override
    {
        auto& x = const_cast<VDSPNodeTmpl*> (this)->self();
        const auto& list = X::GetPortTable().m_controlOuts;
        for (size_t i = 0; i < list.size(); ++i)
            if (std::strcmp (list[i](x)->GetName(), name != nullptr ? name : "") == 0)
                return static_cast<int> (i);
        return -1;
    }
    float GetValueInternal (int i) override { return ControlIn (i)->GetValue(); }
    void SetAudioOutP (int i, float* p) override { AudioOut (i)->m_buffer = p; }

    void InitVoices (int count) override
    {
        using Voice = typename X::Voice;
        freeVoices();
        m_voiceCount = count;
        if (count <= 0)
            return;
        const size_t bytes = sizeof (Voice) * static_cast<size_t> (count);
        void* block = nullptr;
        if (::posix_memalign (&block, alignof (Voice) > 64 ? alignof (Voice) : 64, bytes) != 0)
            throw std::bad_alloc();
        std::memset (block, 0, bytes);
        auto* voices = static_cast<Voice*> (block);
        for (int i = 0; i < count; ++i)
        {
            auto* v = new (voices + i) Voice();
            v->m_voiceIndex = i;
            v->m_antiDenormal = 1e-8f;
            v->m_node = &self();
        }
        m_voiceBlock = block;
        m_constructedVoices = count;
    }

    void VoiceInitializeSongInfo (const SongInfo* info, bool, bool mono) override
    {
        if (m_voiceBlock != nullptr)
            VoicePrepareStream (info, mono);
    }

    void VoicePrepareStream (const SongInfo* info, bool) override
    {
        auto* voices = Voices();
        // Each voice's anti-denormal offset flips sign as it runs: a new
        // stream starts it as a fresh voice has it, so that two renders of
        // the same notes are identical.
        for (int i = 0; voices != nullptr && i < m_constructedVoices; ++i)
            voices[i].m_antiDenormal = 1e-8f;
        if constexpr (detail::VoiceHasPrepareStream<typename X::Voice>::value)
        {
            for (int i = 0; i < m_constructedVoices; ++i)
                voices[i].PrepareStream (info);
        }
    }

    void VoiceReset() override
    {
        if constexpr (detail::VoiceHasReset<typename X::Voice>::value)
        {
            auto* voices = Voices();
            for (int i = 0; i < m_constructedVoices; ++i)
                voices[i].Reset();
        }
    }

    /** Poly: voices 0 .. voices-to-process - 1; mono: voice 0. */
    void ProcessBuffer (const SongInfo* info) override
    {
        auto* voices = Voices();
        if (voices == nullptr)
            return;
        if (m_poly)
        {
            const int n = info->m_voicesToProcess < m_constructedVoices ? info->m_voicesToProcess : m_constructedVoices;
            for (int i = 0; i < n; ++i)
                voices[i].ProcessBuffer (info);
        }
        else
            voices[0].ProcessBuffer (info);
    }

    /** The voice array (null before the first initialisation). */
    auto* Voices() { return static_cast<typename X::Voice*> (m_voiceBlock); }
    auto* Voices() const { return static_cast<const typename X::Voice*> (m_voiceBlock); }

private:
    X& self() { return static_cast<X&> (*this); }

    void freeVoices()
    {
        using Voice = typename X::Voice;
        if (m_voiceBlock == nullptr)
            return;
        auto* voices = Voices();
        for (int i = m_constructedVoices - 1; i >= 0; --i)
            voices[i].~Voice();
        std::free (m_voiceBlock);
        m_voiceBlock = nullptr;
        m_constructedVoices = 0;
    }

    void* m_voiceBlock = nullptr;
    int m_constructedVoices = 0;
};
} // namespace VDSP
