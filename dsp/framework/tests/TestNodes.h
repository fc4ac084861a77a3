#pragma once

#include "dsp/framework/VDSPNode.h"

namespace kavi::test
{
/** A small node with every kind of port; its voices count their calls. */
class TestNode : public VDSP::VDSPNodeTmpl<TestNode>
{
    V_DECLARE_CLASS (TestNode)

    TestNode()
        : VDSPNodeTmpl (TheClass()), m_gain ("Gain", "0 dB", "-oo dB", "36 dB", sc_amp),
          m_shared ("Shared", 0.5f, 0.0f, 1.0f, sc_double), m_sharedAudio ("Shared"), m_in ("In"),
          m_level ("Level"), m_out1 ("Out1"), m_out2 ("Out2")
    {
    }

    const char* GetDescriptorString() const override { return "Morvantix/Func/A-Blank2"; }
    int Flags() const override { return flags; }

    static const VDSP::VDSPPortTable<TestNode>& GetPortTable()
    {
        static const auto table = VDSP::VDSPPortTable<TestNode>()
                                      .In (&TestNode::m_gain)
                                      .In (&TestNode::m_shared)
                                      .In (&TestNode::m_sharedAudio)
                                      .In (&TestNode::m_in)
                                      .Out (&TestNode::m_level)
                                      .Out (&TestNode::m_out1)
                                      .Out (&TestNode::m_out2);
        return table;
    }

    class Voice : public VDSP::VDSPVoiceTmpl<TestNode>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const VDSP::SongInfo*) { ++processed; }
        virtual void PrepareStream (const VDSP::SongInfo*) { ++prepared; }
        virtual void Reset() { ++resets; }
        int processed = 0;
        int prepared = 0;
        int resets = 0;
    };

    VDSP::SPortControlIn m_gain;
    VDSP::SPortControlIn m_shared;
    VDSP::SPortAudioIn m_sharedAudio;
    VDSP::SPortAudioIn m_in;
    VDSP::SPortControlOut m_level;
    VDSP::SPortAudioOut m_out1;
    VDSP::SPortAudioOut m_out2;
    int flags = 3;
};
} // namespace kavi::test
