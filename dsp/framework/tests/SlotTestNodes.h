#pragma once

#include "dsp/framework/VDSPNode.h"

namespace kavi::test
{
/** A stereo effect stand-in: "Res" (percent), "Gain" (dB), "Sync" and
    "Time" (whose text follows "Sync"); it adds "Res" (as its input reads
    it) to every sample of both channels. */
class SlotFx : public VDSP::VDSPNodeTmpl<SlotFx>
{
    V_DECLARE_CLASS (SlotFx)
    SlotFx()
        : VDSPNodeTmpl (TheClass()), m_res ("Res", 0.25f, 0.0f, 1.0f, sc_percentage),
          m_gain ("Gain", "0 dB", "-oo dB", "12 dB", sc_amp), m_sync ("Sync", 0.0f, 0.0f, 1.0f, sc_switch),
          m_time ("Time", 0.5f, 0.0f, 2.0f, sc_time, &m_sync)
    {
        m_in[0].SetName ("L");
        m_in[1].SetName ("R");
        m_out[0].SetName ("OutL");
        m_out[1].SetName ("OutR");
        m_level.SetName ("Level");
    }
    const char* GetDescriptorString() const override { return "Morvantix/Test/SlotFx"; }
    static const VDSP::VDSPPortTable<SlotFx>& GetPortTable()
    {
        static const auto table = VDSP::VDSPPortTable<SlotFx>()
                                      .In (&SlotFx::m_in)
                                      .Out (&SlotFx::m_out)
                                      .In (&SlotFx::m_res)
                                      .In (&SlotFx::m_gain)
                                      .In (&SlotFx::m_sync)
                                      .In (&SlotFx::m_time)
                                      .Out (&SlotFx::m_level);
        return table;
    }
    class Voice : public VDSP::VDSPVoiceTmpl<SlotFx>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const VDSP::SongInfo* info)
        {
            const float add = m_node->m_res.GetVoiceValue (0);
            for (int c = 0; c < 2; ++c)
                if (m_node->m_in[c].m_input != nullptr && m_node->m_out[c].m_buffer != nullptr)
                    for (int i = 0; i < info->m_blockLength; ++i)
                        m_node->m_out[c].m_buffer[i] = m_node->m_in[c].m_input[i] + add;
        }
        virtual void Reset() { ++resets; }
        int resets = 0;
    };

    VDSP::SPortAudioIn m_in[2];
    VDSP::SPortAudioOut m_out[2];
    VDSP::SPortControlIn m_res;
    VDSP::SPortControlIn m_gain;
    VDSP::SPortControlIn m_sync;
    VDSP::SPortControlIn m_time;
    VDSP::SPortControlOut m_level;
};

/** A one-input effect; registered once as "VFilterString" (which slots run
    as a two-instance array) and once under another name (which they refuse). */
template <int Tag>
class MonoFx : public VDSP::VDSPNodeTmpl<MonoFx<Tag>>
{
public:
    static VFoundation::VClass* ms_theClass;
    static VFoundation::VClass* TheClass();
    static MonoFx* New() { return new MonoFx(); }
    static void InitializeClass() {}
    static void UninitializeClass() {}

    MonoFx() : VDSP::VDSPNodeTmpl<MonoFx<Tag>> (TheClass()), m_in ("In"), m_out ("Out"), m_q ("Q", 0.3f, 0.0f, 1.0f, VDSP::ConvertHelpers::sc_double) {}
    const char* GetDescriptorString() const override { return "Morvantix/Filter/String"; }
    static const VDSP::VDSPPortTable<MonoFx>& GetPortTable()
    {
        static const auto table = VDSP::VDSPPortTable<MonoFx>().In (&MonoFx::m_in).Out (&MonoFx::m_out).In (&MonoFx::m_q);
        return table;
    }
    class Voice : public VDSP::VDSPVoiceTmpl<MonoFx>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const VDSP::SongInfo* info)
        {
            const float q = this->m_node->m_q.GetVoiceValue (0);
            if (this->m_node->m_in.m_input != nullptr && this->m_node->m_out.m_buffer != nullptr)
                for (int i = 0; i < info->m_blockLength; ++i)
                    this->m_node->m_out.m_buffer[i] = this->m_node->m_in.m_input[i] * q;
        }
    };
    VDSP::SPortAudioIn m_in;
    VDSP::SPortAudioOut m_out;
    VDSP::SPortControlIn m_q;
};
template <int Tag>
VFoundation::VClass* MonoFx<Tag>::ms_theClass = nullptr;
template <>
VFoundation::VClass* MonoFx<0>::TheClass();
template <>
VFoundation::VClass* MonoFx<1>::TheClass();
using VFilterString = MonoFx<0>;
using OtherMonoFx = MonoFx<1>;
} // namespace kavi::test

#include "dsp/framework/VDSPNodeAdaptorMod.h"

namespace kavi::test
{
/** Arpeggiator stand-ins registered as "VArpeggiator2" (Tag 2) and
    "VArpeggiator3" (Tag 3); they record what the slot calls. */
template <int Tag>
class ArpFx : public VDSP::VDSPNodeTmpl<ArpFx<Tag>>, public VDSP::IDSPArpeggiatorNode
{
public:
    static VFoundation::VClass* ms_theClass;
    static VFoundation::VClass* TheClass();
    static ArpFx* New() { return new ArpFx(); }
    static void InitializeClass() {}
    static void UninitializeClass() {}

    ArpFx() : VDSP::VDSPNodeTmpl<ArpFx<Tag>> (TheClass()), m_rate ("Rate", 0.5f, 0.0f, 1.0f, VDSP::ConvertHelpers::sc_double) {}
    const char* GetDescriptorString() const override { return "Morvantix/Seq/Arp"; }
    static const VDSP::VDSPPortTable<ArpFx>& GetPortTable()
    {
        static const auto table = VDSP::VDSPPortTable<ArpFx>().In (&ArpFx::m_rate);
        return table;
    }
    class Voice : public VDSP::VDSPVoiceTmpl<ArpFx>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const VDSP::SongInfo*) {}
    };

    bool SetMidi (const unsigned char* message) override { return message[0] == 0x90; }
    void ProcessMidi (const VDSP::SongInfo*, int, int count, VstEvents*, float* controlOut) override { controlOut[0] = static_cast<float> (count); }
    void ProcessTempo (const VDSP::SongInfo*) override { ++tempoCalls; }
    void SetSlot (VDSP::VDSPNodeAdaptorMod* s) override { slot = s; }
    bool HasQueuedEntries() const override { return queuedEntries; }

    VDSP::SPortControlIn m_rate;
    int tempoCalls = 0;
    bool queuedEntries = false;
    VDSP::VDSPNodeAdaptorMod* slot = nullptr;
};
template <int Tag>
VFoundation::VClass* ArpFx<Tag>::ms_theClass = nullptr;
template <>
VFoundation::VClass* ArpFx<2>::TheClass();
template <>
VFoundation::VClass* ArpFx<3>::TheClass();
} // namespace kavi::test
