#pragma once

// The modulation matrix of a static engine root. Its evaluation for a voice
// bucket (DispatchImpl) is level code, in StaticFrameKernels.h.

#include "dsp/framework/SongInfo.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VArray.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
    /** S slots of source x via (both per-voice sources of the MIDI-in root)
        with a mute factor, A auxiliary source indices and a 64-entry display
        ring per slot; rows of L lanes.

        Row s of the output starts at float s x L: the frame never runs a
        bucket wider than the rows (see StaticFrameWidths), so the S x L
        floats allocated are every float any bucket writes. Every field has a
        defined start: indices on the MIDI-in root's zero source, mutes 0,
        pointers on a zero row, rings cleared. Lanes beyond the context's
        maximum voice count read as 0, so no source row is read past its end.

        The evaluation allocates nothing, takes no lock and never waits. The
        display ring has one writer (the evaluation) and one reader
        (ReadModBuffers), each owning its index; the indices are atomics
        (the writer publishes with release, the reader takes with acquire) and
        the entries are shared floats, so the reader may run on another
        thread and never holds the writer up. Mutes and the resolved frames,
        which the owner may change while blocks run, are atomics too. */
    template <int S, int A, int L>
    class TransmodTmpl final : public ITransmod
    {
    public:
        static constexpr int kSlots = S;
        static constexpr int kAuxCount = A;
        static constexpr int kStride = L;
        static constexpr int kRingLength = 64;
        static constexpr int kRowPitch = L;
        static constexpr int kNoSource = -1;

        explicit TransmodTmpl (VMidiInRoot* root) : m_midiInRoot (root)
        {
            m_output.init (S * kRowPitch, 0.0f);
            for (int s = 0; s < S; ++s)
            {
                m_sourceIndex[s] = m_viaIndex[s] = kNoSource;
                m_mute[s].store (0, std::memory_order_relaxed);
                m_sourcePtr[s].store (m_zeros, std::memory_order_relaxed);
                m_viaPtr[s].store (m_zeros, std::memory_order_relaxed);
                for (int k = 0; k < kRingLength; ++k)
                    m_ringSource[s][k] = m_ringVia[s][k] = 0.0f;
            }
            for (int a = 0; a < A; ++a)
                m_auxIndex[a] = kNoSource;
        }
        ~TransmodTmpl() = default;
        TransmodTmpl (const TransmodTmpl&) = delete;
        TransmodTmpl& operator= (const TransmodTmpl&) = delete;

        int GetModCount() override { return S; }
        int GetAuxModSourceIndex (int aux) override { return m_auxIndex[aux]; }
        void SetAuxModSourceIndex (int aux, int source) override { m_auxIndex[aux] = source; }
        int GetModSourceCount() override { return m_midiInRoot->GetModSourceCount(); }
        void GetModSourceNameForIndex (int source, char* text, int length) override
        {
            m_midiInRoot->GetModSourceNameForIndex (source, text, length, false);
        }
        int GetModSourceIndexForName (const char* name, int& source) override
        {
            source = m_midiInRoot->GetModSourceIndexForName (name);
            return source;
        }
        void SetModSourceIndex (int which, int slot, int source) override
        {
            (which == 0 ? m_sourceIndex : m_viaIndex)[slot] = source;
        }
        int GetModSourceIndex (int which, int slot) override { return (which == 0 ? m_sourceIndex : m_viaIndex)[slot]; }
        void SetModSourceMute (int slot, int mute) override { m_mute[slot].store (mute, std::memory_order_relaxed); }
        int GetModSourceMute (int slot) override { return m_mute[slot].load (std::memory_order_relaxed); }

        void SetModSources() override
        {
            for (int s = 0; s < S; ++s)
            {
                m_sourcePtr[s].store (sourceFrame (m_sourceIndex[s]), std::memory_order_relaxed);
                m_viaPtr[s].store (sourceFrame (m_viaIndex[s]), std::memory_order_relaxed);
            }
            const SongInfo* info = m_midiInRoot->GetSongInfo();
            m_readableLanes.store (info != nullptr ? info->m_maxVoices : 0, std::memory_order_relaxed);
        }

        const float* GetModSrcFrame (int slot) override { return sourceFrame (m_sourceIndex[slot]); }
        const float* GetModViaFrame (int slot) override { return sourceFrame (m_viaIndex[slot]); }
        const float* GetModAuxFrame (int aux) override { return sourceFrame (m_auxIndex[aux]); }
        float* GetTransmodPointer() override { return m_output.Data(); }

        int ReadModBuffers (int slot, float* sources, float* vias, int count) override
        {
            if (count <= 0)
                return count;
            const int write = m_ringWrite.load (std::memory_order_acquire);
            int read = m_ringRead.load (std::memory_order_relaxed);
            int i = 0;
            for (; i < count && read != write; ++i)
            {
                sources[i] = LoadShared (&m_ringSource[slot][read]);
                vias[i] = LoadShared (&m_ringVia[slot][read]);
                read = read < kRingLength - 1 ? read + 1 : 0;
            }
            m_ringRead.store (read, std::memory_order_release);
            return i;
        }

        /** Floats in the output buffer (what any bucket may address). */
        static constexpr int OutputCapacity() { return S * kRowPitch; }
        int GetRingWrite() const { return m_ringWrite.load (std::memory_order_relaxed); }
        int GetRingRead() const { return m_ringRead.load (std::memory_order_relaxed); }

        // The evaluation's state (read and written by DispatchImpl).
        const float* sourceFrame (int index) const { return m_midiInRoot->GetModSourcePtr (0, index, 0); }

        VFoundation::VArray1<float> m_output;
        std::int32_t m_sourceIndex[S];
        std::int32_t m_viaIndex[S];
        std::atomic<std::int32_t> m_mute[S];
        std::int32_t m_auxIndex[A];
        std::atomic<const float*> m_sourcePtr[S];
        std::atomic<const float*> m_viaPtr[S];
        float m_ringSource[S][kRingLength];
        float m_ringVia[S][kRingLength];
        std::atomic<std::int32_t> m_ringWrite { 0 };
        std::atomic<std::int32_t> m_ringRead { 0 };
        VMidiInRoot* m_midiInRoot = nullptr;
        /** Voices each source row holds (the context's maximum voice count);
            lanes beyond it read as 0. */
        std::atomic<int> m_readableLanes { 0 };
        alignas (64) float m_zeros[32] = {};
    };

} // namespace VDSP
