#pragma once

// Two small node classes of the static frame's self-check graph (the graph
// the root factories know until the engine graphs join them): a tone whose
// block loop is vectorised per processor level, and a voice summer.

#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPPort.h"

namespace VDSP
{
/** A per-voice ramp tone: phase += "Pitch" per sample, less 1 once it reaches 1,
    out = phase x "Level" - 0.5 x "Level" (one multiply-add, fused where the
    level's policy fuses). Its control outputs: "Out", "Pitch" x "Level" per
    voice, and "Lvl", "Level" per voice. The block loop is the level code's (StaticTestGraph.h). */
class VStaticTestTone : public VDSPNodeTmpl<VStaticTestTone>
{
    V_DECLARE_CLASS (VStaticTestTone)
    VStaticTestTone();
    VStaticTestTone& operator= (const VStaticTestTone& other);

    static const VDSPPortTable<VStaticTestTone>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Test/A-StaticTone"; }

    class Voice : public VDSPVoiceTmpl<VStaticTestTone>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
        void Reset() { m_phase = 0.0f; }
        float m_phase = 0.0f;
    };

    SPortControlIn m_pitch;
    SPortControlIn m_level;
    SPortAudioOut m_out;
    SPortControlOut m_ctlOut;
    SPortControlOut m_levelOut;
};

/** Sums the voices of its audio input ("In", interleaved by the context's
    maximum voice count) in voice order: "L" gets the sum, "R" half of it.
    Runs as one voice. */
class VStaticTestMix : public VDSPNodeTmpl<VStaticTestMix>
{
    V_DECLARE_CLASS (VStaticTestMix)
    VStaticTestMix();
    VStaticTestMix& operator= (const VStaticTestMix& other);

    static const VDSPPortTable<VStaticTestMix>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Test/A-StaticMix"; }

    class Voice : public VDSPVoiceTmpl<VStaticTestMix>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo* info);
    };

    SPortAudioIn m_in;
    SPortAudioOut m_left;
    SPortAudioOut m_right;
};

struct ActiveNode;
/** ProcessBuffer of count table entries in order (kept out of the level
    units, which must not build shared node code). */
void ProcessStaticTestNodes (const ActiveNode* entries, int count, const SongInfo* info);
} // namespace VDSP
