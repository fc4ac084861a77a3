#pragma once

// The frame of a generated voice graph: what every generated graph class G
// gets from its base DSPGraphStaticTmpl<G>, and the table records it fills.
// The per-bucket blocks are level code (StaticFrameKernels.h); the frame
// runs the ones its root hands it.

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VArray.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VDSP
{
    // SharedFloat (dsp/framework/VDSPPort.h): a float that setters write on
    // one thread while the audio thread reads it, relaxed loads and stores.

    /** A flag that publishes what was written before it: a setter stores it
        last (release), the audio thread loads it first (acquire) and then sees
        the values and depths that go with it. */
    class SharedFlag
    {
    public:
        SharedFlag (bool v = false) : m_value (v) {}
        SharedFlag (const SharedFlag& other) : m_value (other.load()) {}
        SharedFlag& operator= (const SharedFlag& other)
        {
            store (other.load());
            return *this;
        }
        SharedFlag& operator= (bool v)
        {
            store (v);
            return *this;
        }
        operator bool() const { return load(); }
        bool load() const { return m_value.load (std::memory_order_acquire); }
        void store (bool v) { m_value.store (v, std::memory_order_release); }
        /** Clears the flag; true when it was set. */
        bool take() { return m_value.exchange (false, std::memory_order_acquire); }
        /** A relaxed look, for the audio thread's cheap test before take(). */
        bool peek() const { return m_value.load (std::memory_order_relaxed); }

    private:
        std::atomic<bool> m_value;
    };

    /** One float of memory that another thread reads or writes as plain
        floats (value rows, node outputs, display rings): relaxed atomic
        accesses, a plain move each. */
    inline void StoreShared (float* p, float v) { __atomic_store (p, &v, __ATOMIC_RELAXED); }
    inline float LoadShared (const float* p)
    {
        float v;
        __atomic_load (p, &v, __ATOMIC_RELAXED);
        return v;
    }

    /** Index 0..4 of the voice bucket 1, 4, 8, 16 or 32 for n voices to
        process, never wider than rows of L lanes. */
    constexpr int StaticBucketIndex (int n, int L)
    {
        const int index = n <= 1 ? 0 : n <= 4 ? 1 : n <= 8 ? 2 : n <= 16 ? 3 : 4;
        const int widest = L >= 32 ? 4 : L >= 16 ? 3 : L >= 8 ? 2 : L >= 4 ? 1 : 0;
        return index < widest ? index : widest;
    }

    /** One parameter of a static root: the control input it drives and its
        value, per-slot depths and per-voice values (32 lanes of room).

        The setters (any thread but the audio thread, or the audio thread
        between blocks) write value, value01, depth and hasMod while the block
        reads them: they are shared atomics, hasMod stored last. The value row
        is written through StoreShared by the setters and by the block;
        rowStale tells the block that a setter refilled an unmodulated row,
        so the block writes it once more in case a late modulated write of its
        own crossed the setter's. */
    template <int S>
    struct StaticParam
    {
        SPortControlIn* port = nullptr;
        VDSPNode* node = nullptr;
        std::int32_t portIndex = 0;
        SharedFloat depth[S] = {};
        float* voiceValues = nullptr;
        SharedFlag hasMod;
        SharedFloat value;
        SharedFloat value01;
        const char* name = "";
        SharedFlag rowStale;
    };

    /** One parameter output: a node's control output. */
    struct StaticParamOut
    {
        SPortControlOut* port = nullptr;
        VDSPNode* node = nullptr;
        std::int32_t portIndex = 0;
        const char* name = "";
    };

    /** One entry of the graph's processing-order node table. */
    struct ActiveNode
    {
        const char* name = "";
        VDSPNode* node = nullptr;
    };

    /** Base of a generated graph class G (CRTP). G provides, after this base:
        m_midiInRoot (VMidiInRoot), its nodes, m_activeNodes[G::kNodeCount]
        (entry 0 the "C-MidiIn" node), m_paramIns[G::kParamCount],
        m_paramOuts[G::kParamOutCount], overrides of InitializeSongInfo,
        PrepareForStreaming and SetModSources that call this frame's versions
        first, GetMidiInRoot(), and `template <int B, class P, int W> void
        ProcessImpl()`, one block of all nodes for bucket B over W lanes with
        policy P (level code). m_blocks holds the level's build of those
        blocks, by bucket index; the root sets it.

        The graph registers with the engine's timer before any of G's members
        exist and unregisters after they are gone. Every broadcast visits the
        node table once in order and allocates nothing; GetDSPNodeList and
        NodeNamed are for set-up. */
    template <class G>
    class DSPGraphStaticTmpl : public IDSPGraph
    {
    public:
        /** With registerNow false the graph joins the timer only when G calls
            StartTicks, once every member exists (and leaves it with
            StopTicks before any is destroyed). */
        explicit DSPGraphStaticTmpl (bool registerNow = true)
        {
            m_tickDivider = 1;
            m_paused = false;
            if (registerNow)
                CAutoTimerCallback::RegisterWithTimer (this);
        }

        ~DSPGraphStaticTmpl() override { CAutoTimerCallback::UnregisterFromTimer (this); }
        DSPGraphStaticTmpl (const DSPGraphStaticTmpl&) = delete;
        DSPGraphStaticTmpl& operator= (const DSPGraphStaticTmpl&) = delete;

        void ATC_Tick() override
        {
            for (auto& e : table())
                e.node->Idle();
        }

        void SetMidiInRoot (VMidiInRoot* root) override
        {
            if (root != nullptr)
                root->SetMidiInRoot (root);
            for (auto& e : table())
                e.node->SetMidiInRoot (root);
        }

        void InitializeSongInfo (const SongInfo* info) override
        {
            for (auto& e : table())
                e.node->VDSPNode::InitializeSongInfo (info, e.node->IsPoly() ? VDSPNode::kNodePoly : VDSPNode::kNodeMono);
        }

        void PrepareForStreaming (const SongInfo* info) override
        {
            for (auto& e : table())
            {
                e.node->PrepareStream (info);
                e.node->VoicePrepareStream (info, ! e.node->IsPoly());
            }
        }

        void Reset() override
        {
            for (auto& e : table())
                e.node->VDSPNode::Reset();
        }

        void UpdateValuesFromStrings() override
        {
            for (auto& e : table())
                e.node->UpdateValuesFromStrings (nullptr);
        }

        void ProcessNodes (const SongInfo* info) override
        {
            songInfo = info;
            if (BlockFn block = m_blocks[StaticBucketIndex (info->m_voicesToProcess, G::kStride)])
                block (self());
        }

        void UpdateResourcePaths() override
        {
            for (auto& e : table())
                e.node->ResourcePathsChanged();
        }

        void GetDSPNodeList (const VFoundation::VClass* cls, std::vector<VDSPNode*>& nodes, bool) override
        {
            nodes.clear();
            for (auto& e : table())
                if (e.node->IsKindOfClass (cls))
                    nodes.push_back (e.node);
        }

        VDSPNode* NodeNamed (const char* name) const override
        {
            if (name == nullptr)
                return nullptr;
            const auto& entries = const_cast<DSPGraphStaticTmpl*> (this)->table();
            if (std::strcmp (name, "VMidiInRoot") == 0)
                return entries.first->node->GetMidiInRoot();
            for (auto& e : entries)
                if (std::strcmp (e.name, name) == 0)
                    return e.node;
            return nullptr;
        }

        virtual void SetModSources (ITransmod*) {}

        using BlockFn = void (*) (G&);
        const SongInfo* songInfo = nullptr;
        BlockFn m_blocks[5] = {};
        /** Where the block may hand shareable work during this sub-block
            (null: it runs everything itself), and, when it did, the rest of
            the block to run once the batch has. */
        VoiceLaneBatch* m_batch = nullptr;
        BlockFn m_resume = nullptr;
        VFoundation::VArray1<float> parameterValues;

    protected:
        void StartTicks() { CAutoTimerCallback::RegisterWithTimer (this); }
        void StopTicks() { CAutoTimerCallback::UnregisterFromTimer (this); }

        /** The last step of G's InitializeSongInfo: 32 floats per parameter,
            64-byte aligned (kept when already that size), each record's slice
            connected to its node's control input. */
        template <class Param, int P>
        void InitializeParameterBuffers (Param (&params)[P])
        {
            if (parameterValues.Count() != 32 * P)
                parameterValues.init (32 * P, 0.0f);
            for (int i = 0; i < P; ++i)
            {
                params[i].voiceValues = parameterValues.Data() + 32 * i;
                if (params[i].node != nullptr)
                    params[i].node->SetControlInConnection (params[i].portIndex, params[i].voiceValues);
            }
        }

    private:
        struct Range
        {
            ActiveNode* first;
            ActiveNode* last;
            ActiveNode* begin() const { return first; }
            ActiveNode* end() const { return last; }
        };

        G& self() { return static_cast<G&> (*this); }
        Range table() { return { self().m_activeNodes, self().m_activeNodes + G::kNodeCount }; }
    };
} // namespace VDSP
