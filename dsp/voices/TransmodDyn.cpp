#include "dsp/voices/TransmodDyn.h"

#include "dsp/voices/VMidiInRoot.h"

#include <algorithm>

namespace VDSP
{
namespace
{
    /** What a slot reads before its sources are resolved, or without a root. */
    alignas (64) const float kSilentRow[TransmodDyn::kLaneCount] = {};
} // namespace

TransmodDyn::TransmodDyn (VMidiInRoot* root) : m_root (root)
{
    m_slotIndices.SetSize (2, kSlotCount);
    std::fill_n (m_slotIndices.m_data, 2 * kSlotCount, kDefaultSource);
    m_mutes.init_aligned (kSlotCount, 0);
    m_auxIndices.init_aligned (kAuxCount, 0);
    // Rows are addressed at their full width whatever the voice count.
    m_output.init_aligned (kSlotCount * kLaneCount, 0.0f);
    std::fill (std::begin (m_sourcePtrs), std::end (m_sourcePtrs), kSilentRow);
    std::fill (std::begin (m_viaPtrs), std::end (m_viaPtrs), kSilentRow);
    m_sourceHistory.SetSize (kSlotCount, kHistoryLength);
    m_viaHistory.SetSize (kSlotCount, kHistoryLength);
}

TransmodDyn::~TransmodDyn() = default;

int TransmodDyn::GetModSourceCount() { return m_root != nullptr ? m_root->GetModSourceCount() : 0; }

void TransmodDyn::GetModSourceNameForIndex (int index, char* text, int length)
{
    if (m_root != nullptr)
        m_root->GetModSourceNameForIndex (index, text, length, false);
    else if (text != nullptr)
        text[0] = '\0';
}

int TransmodDyn::GetModSourceIndexForName (const char* name, int& index)
{
    index = m_root != nullptr ? m_root->GetModSourceIndexForName (name) : -1;
    return index;
}

int TransmodDyn::GetModSourceIndex (int row, int slot)
{
    if (row >= 2)
        return m_auxIndices[slot];
    return m_slotIndices.At (row, slot);
}

const float* TransmodDyn::sourcePtr (int index) const
{
    return m_root != nullptr ? m_root->GetModSourcePtr (0, index, 0) : kSilentRow;
}

void TransmodDyn::SetModSources()
{
    for (int k = 0; k < kSlotCount; ++k)
    {
        m_sourcePtrs[k] = sourcePtr (m_slotIndices.At (0, k));
        m_viaPtrs[k] = sourcePtr (m_slotIndices.At (1, k));
    }
    if (m_root == nullptr)
        return;
    for (int unit = 0; unit < 4; ++unit)
    {
        m_root->SetMathPtr (unit, 0, sourcePtr (m_auxIndices[2 * unit]));
        m_root->SetMathPtr (unit, 1, sourcePtr (m_auxIndices[2 * unit + 1]));
    }
}

int TransmodDyn::voicesToCompute() const
{
    if (m_root == nullptr)
        return 0;
    const SongInfo* info = m_root->GetSongInfo();
    if (info == nullptr)
        return 0;
    // The root's banks are as wide as its allocated voices; reading further
    // would leave them.
    const int voices = std::min (info->m_maxVoices, m_root->AllocatedVoiceCount());
    return std::clamp (voices, 0, static_cast<int> (kLaneCount));
}

void TransmodDyn::ProcessModulation()
{
    const int voices = voicesToCompute();
    float* out = m_output.Data();
    for (int k = 0; k < kSlotCount; ++k)
    {
        const float* source = m_sourcePtrs[k];
        const float* via = m_viaPtrs[k];
        const float gain = 1.0f - static_cast<float> (m_mutes[k]);
        float* row = out + k * kLaneCount;
        for (int v = 0; v < voices; ++v)
            row[v] = source[v] * via[v] * gain;
    }

    const int p = m_writePosition;
    for (int k = 0; k < kSlotCount; ++k)
    {
        m_sourceHistory.At (k, p) = m_sourcePtrs[k][0];
        m_viaHistory.At (k, p) = m_viaPtrs[k][0];
    }
    m_writePosition = p > kHistoryLength - 2 ? 0 : p + 1;
}

int TransmodDyn::ReadModBuffers (int slot, float* sources, float* vias, int count)
{
    int j = 0;
    while (j < count && m_readPosition != m_writePosition)
    {
        sources[j] = m_sourceHistory.At (slot, m_readPosition);
        vias[j] = m_viaHistory.At (slot, m_readPosition);
        m_readPosition = m_readPosition > kHistoryLength - 2 ? 0 : m_readPosition + 1;
        ++j;
    }
    return j;
}
} // namespace VDSP
