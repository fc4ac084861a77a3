#pragma once

// The engine root of a generated voice graph. Its per-bucket block (matrix,
// parameter step, graph) is level code (StaticFrameKernels.h): each level's
// factory hands the root that level's build of it.

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"
#include "dsp/voices/TransmodTmpl.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace VDSP
{
    template <class G>
    class DSPRootStaticTmpl;

    /** Which of the graph's VAudioOut nodes (in node-table order) serves
        engine output i: G::EngineOutputNode(i) when G maps its outputs, else
        node i. */
    template <class G, class = void>
    struct StaticOutputOrder
    {
        static int Node (int i) { return i; }
    };
    template <class G>
    struct StaticOutputOrder<G, std::void_t<decltype (G::EngineOutputNode (0))>>
    {
        static int Node (int i) { return G::EngineOutputNode (i); }
    };

    /** One level's build of a root's block, by bucket index (1, 4, 8, 16, 32). */
    template <class G>
    struct StaticFrameKernels
    {
        void (*block[5]) (DSPRootStaticTmpl<G>&);
        void (*graphBlock[5]) (G&);
    };

    /** Owns generated graph G, its block context and its modulation matrix,
        and drives them through IDSPRoot. Parameter positions are 0..1 of the
        target port; values and depths are in the port's units.

        ProcessNodes allocates nothing, takes no lock and never waits; the
        audio-port operations build a temporary node list and are for set-up.
        Callers keep indices in range. Parameter and depth setters may run on
        another thread while a block runs: the fields they share with the
        block are atomics (StaticParam), so a block sees each value either
        before or after an edit, and an edit lands fully by the next block.
        The display getters (GetParameterSummed01, GetParameterOutDisplay and
        the matrix's ReadModBuffers) only load what the block stores, so a
        display reader never holds the block up. */
    template <class G>
    class DSPRootStaticTmpl final : public IDSPRoot
    {
    public:
        static constexpr int S = G::kSlots;
        static constexpr int L = G::kStride;
        static constexpr int P = G::kParamCount;
        static constexpr int Q = G::kParamOutCount;
        using kernels_t = StaticFrameKernels<G>;
        using transmod_t = TransmodTmpl<S, 16, L>;

        explicit DSPRootStaticTmpl (const kernels_t* kernels)
            : m_transmod (&m_graph.m_midiInRoot), m_midiInRoot (&m_graph.m_midiInRoot), m_kernels (kernels)
        {
            for (int i = 0; i < P; ++i)
                markPending (i);
            for (int b = 0; b < 5; ++b)
                m_graph.m_blocks[b] = kernels->graphBlock[b];
        }
        ~DSPRootStaticTmpl() override = default;
        DSPRootStaticTmpl (const DSPRootStaticTmpl&) = delete;
        DSPRootStaticTmpl& operator= (const DSPRootStaticTmpl&) = delete;

        ITransmod* GetTransmod() const override { return const_cast<transmod_t*> (&m_transmod); }
        IDSPGraph* GetGraph() const override { return const_cast<G*> (&m_graph); }
        SongInfo* GetSongInfo() override { return &m_songInfo; }
        VMidiInRoot* GetMidiInRoot() const override { return m_midiInRoot; }

        void GetPortCount (int& params, int& paramOuts, int& audioIns, int& audioOuts) override
        {
            params = P;
            paramOuts = Q;
            audioIns = G::kAudioInsReported;
            audioOuts = G::kAudioOuts;
        }

        void SetModFramework (bool) override {}

        void InitializeSongInfo() override
        {
            m_midiInRoot->SetOutPortCount (Q);
            for (int i = 0; i < Q; ++i)
                m_midiInRoot->SetOutPortName (i, m_graph.m_paramOuts[i].name);
            m_midiInRoot->GetVoicePool().SetVoiceCount (L);
            m_midiInRoot->VDSPNode::InitializeSongInfo (&m_songInfo, VDSPNode::kNodePoly);
            m_midiInRoot->UpdateValuesFromStrings (nullptr);
            m_graph.InitializeSongInfo (&m_songInfo);
            m_graph.UpdateValuesFromStrings();
            for (int k = 0; k < 5 && k < P; ++k)
            {
                auto& r = m_graph.m_paramIns[k];
                r.node = m_midiInRoot;
                r.portIndex = VMidiInRoot::kPerf1 + k;
                r.port = m_midiInRoot->ControlIn (VMidiInRoot::kPerf1 + k);
            }
            for (int i = 0; i < Q; ++i)
            {
                const auto& o = m_graph.m_paramOuts[i];
                m_midiInRoot->SetOutPortPtr (i, o.node->ControlOutValues (o.portIndex));
            }
            SetModSources();
        }

        void PrepareForStreaming() override
        {
            // A new stream starts the MIDI root and every voice as at set-up
            // (random sequences at their seeds, offsets and histories as new),
            // so that two renders of the same notes are identical.
            m_midiInRoot->PrepareStream (&m_songInfo);
            m_midiInRoot->VoicePrepareStream (&m_songInfo, false);
            m_graph.PrepareForStreaming (&m_songInfo);
            for (auto& r : m_graph.m_paramIns)
            {
                if (r.port == nullptr)
                    continue;
                r.port->SetValue (0.0f);
                r.node->SetControlInConnection (r.portIndex, r.voiceValues);
                r.hasMod = anyDepth (r);
                fillUnmodulated (r);
            }
            for (int i = 0; i < P; ++i)
                markPending (i);
            // Sources the graph binds to inputs that also carry parameters
            // outlast the rebinding above.
            m_graph.SetModSources (&m_transmod);
        }

        void Reset() override
        {
            m_midiInRoot->VDSPNode::Reset();
            m_graph.Reset();
        }

        void SetModSources() override
        {
            m_transmod.SetModSources();
            m_songInfo.m_modFrame = m_transmod.GetTransmodPointer();
            m_songInfo.m_modSlotCount = S;
            m_songInfo.m_modRowPitch = transmod_t::kRowPitch;
            m_graph.SetModSources (&m_transmod);
        }

        void ProcessNodes() override { ProcessNodesInto (nullptr); }

        bool ProcessNodesInto (VoiceLaneBatch* batch) override
        {
            if (m_songInfo.m_voiceCount == 0)
                return false;
            m_midiInRoot->ProcessBuffer (&m_songInfo);
            m_graph.m_batch = batch;
            m_graph.m_resume = nullptr;
            m_kernels->block[StaticBucketIndex (m_songInfo.m_voicesToProcess, L)](*this);
            m_graph.m_batch = nullptr;
            if (m_graph.m_resume != nullptr)
                return true;
            m_midiInRoot->ProcessMonoPost (&m_songInfo);
            return false;
        }

        bool ContinueNodes (VoiceLaneBatch* batch) override
        {
            const auto resume = m_graph.m_resume;
            if (resume == nullptr)
                return false;
            m_graph.m_resume = nullptr;
            m_graph.m_batch = batch;
            resume (m_graph);
            m_graph.m_batch = nullptr;
            if (m_graph.m_resume != nullptr)
                return true;
            m_midiInRoot->ProcessMonoPost (&m_songInfo);
            return false;
        }

        void SetParameter (int index, float pos) override
        {
            auto& r = m_graph.m_paramIns[index];
            setBase (r, pos);
            r.hasMod = anyDepth (r);
            fillUnmodulated (r);
            markPending (index);
        }

        void SetParameterFast (int index, float pos) override { SetParameter (index, pos); }

        void SetParameterFastNoUpdate (int index, float pos) override
        {
            auto& r = m_graph.m_paramIns[index];
            setBase (r, pos);
            fillUnmodulated (r);
            markPending (index);
        }

        void SetParameterFastMod (int slot, int index, float pos) override
        {
            auto& r = m_graph.m_paramIns[index];
            r.depth[slot] = toValue (r, pos) - r.value.load();
            r.hasMod = anyDepth (r);
            fillUnmodulated (r);
            markPending (index);
        }

        float GetParameter01 (int index) const override { return m_graph.m_paramIns[index].value01; }

        float GetParameterSummed01 (int index, int voice) const override
        {
            const auto& r = m_graph.m_paramIns[index];
            const float v = r.voiceValues != nullptr ? LoadShared (r.voiceValues + voice) : r.value.load();
            return toPos (r, v);
        }

        float GetParameterMod01 (int slot, int index) const override
        {
            const auto& r = m_graph.m_paramIns[index];
            return toPos (r, r.value.load() + r.depth[slot].load());
        }

        bool GetParameterHasMod (int index) const override { return m_graph.m_paramIns[index].hasMod; }
        bool GetParameterHasModFromMod (int slot, int index) const override
        {
            return std::fabs (m_graph.m_paramIns[index].depth[slot]) > 0.001f;
        }
        bool GetParameterIsEnum (int index) const override
        {
            const auto* port = m_graph.m_paramIns[index].port;
            return port != nullptr && port->IsEnum();
        }
        const char* GetParameterName (int index) override { return m_graph.m_paramIns[index].name; }

        int GetParameterIndexForName (const char* name) const override
        {
            if (name == nullptr)
                return -1;
            for (int i = 0; i < P; ++i)
                if (std::strcmp (m_graph.m_paramIns[i].name, name) == 0)
                    return i;
            return -1;
        }

        int GetParameterOutCount() const override { return Q; }
        float GetParameterOutDisplay (int out) override
        {
            const auto& o = m_graph.m_paramOuts[out];
            return o.node->ControlOutValueArray().Count() > 0 ? LoadShared (o.node->ControlOutValues (o.portIndex)) : 0.0f;
        }
        const char* GetParameterOutName (int out) override { return m_graph.m_paramOuts[out].name; }

        void SetVoiceCount (int count) override
        {
            m_songInfo.m_newestVoice = 0;
            m_songInfo.m_oldestVoice = 0;
            m_songInfo.SetVoiceCount (count);
            m_midiInRoot->GetVoicePool().SetVoiceCount (m_songInfo.m_voiceCount);
            m_midiInRoot->UpdateToNote();
            m_midiInRoot->KillHighVoices();
        }

        void SetUnisonCount (int count) override
        {
            m_songInfo.m_newestVoice = 0;
            m_songInfo.m_oldestVoice = 0;
            m_songInfo.SetUnisonCount (count);
            m_midiInRoot->GetVoicePool().ClearToNote();
            m_midiInRoot->GetVoicePool().SetVoiceCount (m_songInfo.m_voiceCount);
            m_midiInRoot->UpdateToNote();
            m_midiInRoot->KillHighVoices();
        }

        /** Inputs the graph does not have read as null and ignore pointers. */
        float* GetAudioIn (int i) override
        {
            auto* node = nthNode<VAudioIn> (i);
            auto* voices = node != nullptr ? node->Voices() : nullptr;
            return voices != nullptr ? const_cast<float*> (voices[0].m_input) : nullptr;
        }

        float* GetAudioOut (int i) override
        {
            auto* node = nthNode<VAudioOut> (StaticOutputOrder<G>::Node (i));
            return node != nullptr ? const_cast<float*> (node->m_in.m_input) : nullptr;
        }

        void SetAudioInPtr (int i, float* p) override
        {
            auto* node = nthNode<VAudioIn> (i);
            if (auto* voices = node != nullptr ? node->Voices() : nullptr)
                voices[0].SetAudioIn (0, p);
        }

        void SetAudioOutPtr (int i, float* p) override
        {
            auto* node = nthNode<VAudioOut> (StaticOutputOrder<G>::Node (i));
            if (auto* voices = node != nullptr ? node->Voices() : nullptr)
                voices[0].SetAudioOut (0, p);
        }

        int GetControlInPortCount() override { return P; }
        SPortControlIn* GetControlInPort (int index) override { return m_graph.m_paramIns[index].port; }

        G& Graph() { return m_graph; }
        transmod_t& Transmod() { return m_transmod; }

        /** Words of the pending mask: bit i of word i / 64 for parameter i. */
        static constexpr int kPendingWords = (P + 63) / 64;
        static_assert (std::atomic<std::uint64_t>::is_always_lock_free, "the block never waits on the mask");

        /** Tells the block to look at parameter i again: a setter calls it
            after storing hasMod or rowStale. */
        void markPending (int i)
        {
            m_pending[i >> 6].fetch_or (std::uint64_t { 1 } << (i & 63), std::memory_order_acq_rel);
        }

        /** The block's side: parameter i (of word w, bit b) needs nothing
            until a setter marks it again. A setter that stored hasMod or
            rowStale before the clear is seen by the look after it. */
        void settlePending (int w, int b)
        {
            const std::uint64_t bit = std::uint64_t { 1 } << b;
            m_pending[w].fetch_and (~bit, std::memory_order_acq_rel);
            const auto& p = m_graph.m_paramIns[w * 64 + b];
            if (p.hasMod.load() || p.rowStale.peek())
                m_pending[w].fetch_or (bit, std::memory_order_relaxed);
        }

    private:
        using Param = StaticParam<S>;

        static float clamp01 (float x)
        {
            x = x > 0.0f ? x : 0.0f; // NaN becomes 0
            return x >= 1.0f ? 1.0f : x;
        }
        static float toValue (const Param& r, float pos) { return r.port != nullptr ? r.port->GetValueFromValue01 (pos) : pos; }
        static float toPos (const Param& r, float value) { return r.port != nullptr ? r.port->GetValue01FromValue (value) : value; }
        static bool anyDepth (const Param& r)
        {
            for (float d : r.depth)
                if (! (std::fabs (d) < 1e-6f)) // NaN counts
                    return true;
            return false;
        }

        void setBase (Param& r, float pos)
        {
            const float x = clamp01 (pos);
            const float base = toValue (r, x);
            r.value = base;
            r.value01 = x;
            for (auto& d : r.depth)
            {
                const float t = clamp01 (toPos (r, base + d.load()));
                const float e = toValue (r, t) - base;
                d = std::fabs (e) < 0.001f ? 0.0f : e;
            }
        }

        void fillUnmodulated (Param& r)
        {
            if (r.voiceValues == nullptr || r.hasMod.load())
                return;
            const float base = r.value;
            for (int v = 0; v < L; ++v)
                StoreShared (r.voiceValues + v, base);
            r.rowStale = true;
        }

        template <class N>
        N* nthNode (int i)
        {
            std::vector<VDSPNode*> nodes;
            m_graph.GetDSPNodeList (N::TheClass(), nodes, false);
            return i >= 0 && i < static_cast<int> (nodes.size()) ? static_cast<N*> (nodes[static_cast<size_t> (i)]) : nullptr;
        }

    public:
        // What the level's block works on.
        G m_graph;
        SongInfo m_songInfo;
        transmod_t m_transmod;
        VMidiInRoot* m_midiInRoot = nullptr;
        const kernels_t* m_kernels = nullptr;
        /** The parameters the block must look at: every modulated one and
            every one whose row a setter refilled. The others keep their rows
            as the setters wrote them. */
        std::atomic<std::uint64_t> m_pending[kPendingWords] = {};
    };
} // namespace VDSP
