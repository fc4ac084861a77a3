#pragma once

#include "dsp/voices/ITransmod.h"
#include "foundation/VArray.h"

namespace VDSP
{
class VMidiInRoot;

/** The modulation matrix of a dynamic voice graph: 24 slots, each the
    product of a source and a via of the graph's MIDI-in root, optionally
    muted, computed once per block for every voice into rows of 32 lanes.
    Also keeps 16 auxiliary source indices (0-7 feed the root's four maths
    combiners) and a 64-column history of each slot's first-voice values.

    Every buffer is allocated in the constructor; ProcessModulation only
    multiplies through pointers resolved by SetModSources, so it allocates
    nothing, takes no lock and never waits. Settings must not change while
    it runs. */
class TransmodDyn final : public ITransmod
{
public:
    static constexpr int kSlotCount = 24;
    static constexpr int kAuxCount = 16;
    static constexpr int kLaneCount = 32;   ///< width of one output row
    static constexpr int kHistoryLength = 64;
    static constexpr int kDefaultSource = 3; ///< the constant 1

    explicit TransmodDyn (VMidiInRoot* root);
    ~TransmodDyn();
    TransmodDyn (const TransmodDyn&) = delete;
    TransmodDyn& operator= (const TransmodDyn&) = delete;

    int GetModCount() override { return kSlotCount; }
    int GetAuxModSourceIndex (int i) override { return m_auxIndices[i]; }
    void SetAuxModSourceIndex (int i, int index) override { m_auxIndices[i] = index; }
    int GetModSourceCount() override;
    void GetModSourceNameForIndex (int index, char* text, int length) override;
    int GetModSourceIndexForName (const char* name, int& index) override;
    void SetModSourceIndex (int row, int slot, int index) override { m_slotIndices.At (row, slot) = index; }
    int GetModSourceIndex (int row, int slot) override;
    void SetModSourceMute (int slot, int mute) override { m_mutes[slot] = mute; }
    int GetModSourceMute (int slot) override { return m_mutes[slot]; }
    void SetModSources() override;
    const float* GetModSrcFrame (int slot) override { return sourcePtr (m_slotIndices.At (0, slot)); }
    const float* GetModViaFrame (int slot) override { return sourcePtr (m_slotIndices.At (1, slot)); }
    const float* GetModAuxFrame (int i) override { return sourcePtr (m_auxIndices[i]); }
    float* GetTransmodPointer() override { return m_output.Data(); }
    int ReadModBuffers (int slot, float* sources, float* vias, int count) override;

    /** Computes every slot's output for the block's voices and records the
        first voice's source and via in the history. */
    void ProcessModulation();

    VMidiInRoot* GetMidiInRoot() const { return m_root; }
    int GetHistoryWritePosition() const { return m_writePosition; }
    int GetHistoryReadPosition() const { return m_readPosition; }

private:
    const float* sourcePtr (int index) const;
    /** Voices whose source values can be read: the context's maximum voice
        count, bounded by the root's banks and by the row width. */
    int voicesToCompute() const;

    VFoundation::VArray2<int> m_slotIndices;
    VFoundation::VArray1<int> m_mutes;
    VFoundation::VArray1<int> m_auxIndices;
    VFoundation::VArray1<float> m_output;
    const float* m_sourcePtrs[kSlotCount];
    const float* m_viaPtrs[kSlotCount];
    VFoundation::VArray2<float> m_sourceHistory;
    VFoundation::VArray2<float> m_viaHistory;
    int m_writePosition = 0;
    int m_readPosition = 0;
    VMidiInRoot* m_root = nullptr;
};
} // namespace VDSP
