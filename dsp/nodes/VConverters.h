#pragma once

// Rate and voice converters: poly-to-mono for audio and control, audio to
// control (a voice's first sample of the block) and control to audio.

#include "dsp/framework/VDSPNode.h"

#include <cstdint>

namespace VDSP
{
/** Sums the voices of "In" into one mono "Out". The summing itself is done
    for the compiled voice graphs by their vector worker, which also keeps the
    per-voice accumulator; in a dynamic graph the node produces nothing. */
class VAudioPolyToMono : public VDSPNodeTmpl<VAudioPolyToMono>
{
    V_DECLARE_CLASS (VAudioPolyToMono)
    VAudioPolyToMono();
    /** Copies the ports and the accumulator's contents. */
    VAudioPolyToMono& operator= (const VAudioPolyToMono& other);

    const char* GetDescriptorString() const override { return "Morvantix/Convert/A-PolyToMono"; }
    int Flags() const override { return kFlagMayRunPoly; }
    static const VDSPPortTable<VAudioPolyToMono>& GetPortTable();
    /** The voices, then the accumulator (kept when its length already fits). */
    void InitializeVoices (int count) override;
    void ProcessBuffer (const SongInfo*) override {}

    float* Accumulator() { return m_accumulator.Data(); }
    int AccumulatorCount() const { return m_accumulator.Count(); }

    /** The compiled graphs' summing worker over a vector policy M, a group
        width W and a row of L lanes; defined with those graphs. */
    template <class M, int W, int L>
    struct Worker;

    class Voice : public VDSPVoiceTmpl<VAudioPolyToMono>
    {
    public:
        void Reset()
        {
            cellSum = 0.0f;
            cellSamples = 0;
        }
        void ProcessBuffer (const SongInfo*) {}

        /** What the voice summed so far in a cell of the control grid that a
            host block's end split: its level moves once, when the cell ends. */
        float cellSum = 0.0f;
        int cellSamples = 0;
    };

    SPortAudioIn m_in { "In" };
    SPortAudioOut m_out { "Out" };

private:
    VFoundation::VArray1<float> m_accumulator;
};

/** "Out" of a voice = its first sample of the block on "In". */
class VAudioToControl : public VDSPNodeTmpl<VAudioToControl>
{
    V_DECLARE_CLASS (VAudioToControl)
    VAudioToControl();
    VAudioToControl& operator= (const VAudioToControl& other);

    const char* GetDescriptorString() const override { return "Morvantix/Convert/AC-AudioToControl"; }
    static const VDSPPortTable<VAudioToControl>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VAudioToControl>
    {
    public:
        void ProcessBuffer (const SongInfo* info);
    };

private:
    SPortAudioIn m_in { "In" };
    SPortControlOut m_out { "Out" };
};

/** "Out" of the first voice = the sum of "In" over the block's voices. */
class VControlPolyToMono : public VDSPNodeTmpl<VControlPolyToMono>
{
    V_DECLARE_CLASS (VControlPolyToMono)
    VControlPolyToMono();
    VControlPolyToMono& operator= (const VControlPolyToMono& other);

    const char* GetDescriptorString() const override { return "Morvantix/Convert/C-PolyToMono"; }
    int Flags() const override { return kFlagMayRunPoly; }
    static const VDSPPortTable<VControlPolyToMono>& GetPortTable();
    void ProcessBuffer (const SongInfo* info) override;

    class Voice : public VDSPVoiceTmpl<VControlPolyToMono>
    {
    public:
        void ProcessBuffer (const SongInfo*) {}
    };

private:
    SPortControlIn m_in;
    SPortControlOut m_out { "Out" };
};

/** "In" at audio rate: "OutStep" holds the block's value, "OutLin" ramps
    from the previous block's value to it over the block. */
class VControlToAudio : public VDSPNodeTmpl<VControlToAudio>
{
    V_DECLARE_CLASS (VControlToAudio)
    VControlToAudio();
    VControlToAudio& operator= (const VControlToAudio& other);

    const char* GetDescriptorString() const override { return "Morvantix/Convert/CA-ControlToAudio"; }
    static const VDSPPortTable<VControlToAudio>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VControlToAudio>
    {
    public:
        void Reset() { m_state = 0; }
        void ProcessBuffer (const SongInfo* info);
        /** The previous block's value, as the bits of a float (0 after a reset). */
        std::uint32_t m_state = 0;
    };

private:
    SPortControlIn m_in;
    SPortAudioOut m_outs[2] = { SPortAudioOut ("OutStep"), SPortAudioOut ("OutLin") };
};

/** Registers the converter classes; answers how many failed. */
int RegisterConverterNodeClasses();
void AddConverterNodeClasses();
} // namespace VDSP
