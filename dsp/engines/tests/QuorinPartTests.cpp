// A synth part on the "Quorin2" graph as the engine adaptor runs it: the
// same notes in host blocks of 1 to 4096 samples and in variable blocks,
// onsets at their sample, and no allocation, lock or wait on the audio
// thread at any level or voice count (a counting operator new, and counting
// stand-ins of the thread library's locks, condition and semaphore waits,
// sleeps and yields that pass each call on).

#include "dsp/engines/DSPRootQuorin.h"
#include "dsp/engines/tests/PartRenderSupport.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>
#include <xmmintrin.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

using namespace VDSP;

namespace kavi::test
{
// The counter of this program's allocator, shared by its part tests.
std::atomic<long> g_allocations { 0 };
thread_local bool g_counting = false;
} // namespace kavi::test

namespace
{
using kavi::test::g_allocations;
using kavi::test::g_counting;

void* countedAllocation (std::size_t n)
{
    if (g_counting)
        g_allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (n > 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAllocation (std::size_t n, std::align_val_t a)
{
    if (g_counting)
        g_allocations.fetch_add (1, std::memory_order_relaxed);
    const std::size_t alignment = std::max (static_cast<std::size_t> (a), sizeof (void*));
    void* p = nullptr;
    if (posix_memalign (&p, alignment, n > 0 ? n : 1) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

// The test program's allocator: counts what the audio thread asks for while
// a test has counting switched on.
void* operator new (std::size_t n) { return countedAllocation (n); }
void* operator new[] (std::size_t n) { return countedAllocation (n); }
void* operator new (std::size_t n, std::align_val_t a) { return countedAlignedAllocation (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return countedAlignedAllocation (n, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace kavi::test
{
/** Locks taken, waits and sleeps begun, yields, on a thread while it counts. */
std::atomic<long> g_waits { 0 };
} // namespace kavi::test

namespace
{
void countWait()
{
    if (kavi::test::g_counting)
        kavi::test::g_waits.fetch_add (1, std::memory_order_relaxed);
}

/** The next definition of `name` after this program's (the thread library's). */
template <class Fn>
Fn nextDefinition (std::atomic<Fn>& cached, const char* name)
{
    Fn fn = cached.load (std::memory_order_relaxed);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        cached.store (fn, std::memory_order_relaxed);
    }
    return fn;
}
} // namespace

// The counting stand-ins: each counts, then calls the library's own.
#define KAVI_COUNTED_WAIT(Ret, name, Params, Args)                          \
    extern "C" Ret name Params                                              \
    {                                                                       \
        using Fn = Ret (*) Params;                                          \
        static std::atomic<Fn> next { nullptr };                            \
        countWait();                                                        \
        return nextDefinition (next, #name) Args;                           \
    }
KAVI_COUNTED_WAIT (int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
KAVI_COUNTED_WAIT (int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
KAVI_COUNTED_WAIT (int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
KAVI_COUNTED_WAIT (int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
KAVI_COUNTED_WAIT (int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
KAVI_COUNTED_WAIT (int, sem_wait, (sem_t * s), (s))
KAVI_COUNTED_WAIT (int, nanosleep, (const struct timespec* t, struct timespec* r), (t, r))
KAVI_COUNTED_WAIT (int, clock_nanosleep, (clockid_t c, int f, const struct timespec* t, struct timespec* r), (c, f, t, r))
KAVI_COUNTED_WAIT (int, usleep, (useconds_t u), (u))
KAVI_COUNTED_WAIT (int, sched_yield, (void), ())
#undef KAVI_COUNTED_WAIT

namespace kavi::test
{
// The counter for the other tests of this program.
void CountAllocations (bool on) { g_counting = on; }
long CountedAllocations() { return g_allocations.load(); }
} // namespace kavi::test

namespace
{
constexpr int kMaxBlock = 4096;
constexpr int kGrid = 32; ///< the engine's control block

using EngineMode = kavi::test::PartEngineMode;

using Note = kavi::test::PartNote;

/** A synth part: an engine adaptor over the "Quorin2" graph with 32 voices
    of room, a saw through the open state-variable filter. */
struct SynthPart
{
    SynthPart()
    {
        VDSPEngineFlags flags;
        const bool values[7] = { false, true, false, false, true, true, false };
        std::copy (values, values + 7, flags.m_flags);
        adaptor = std::make_unique<VDSPAdaptor> (kQuorinEngine, nullptr, flags, 32, 1, 1, kMaxBlock, kGrid, 96000.0f,
                                                 48000.0f, 0, 2, true);
        if (root() == nullptr)
            return;
        // Repeatable start phases (otherwise drawn from the voices' addresses).
        static_cast<DSPGraphStaticQuorin&> (*root()->GetGraph()).m_osc.SetRandomSeedBase (99u);
        adaptor->SetOutputGain (1.0f);
        adaptor->SetUnisonCount (1);
        adaptor->SetVoiceCount (32);
        for (const char* const* s : { kSaw, kSustain, kAttack, kWet, kFilter, kCutoff })
            set (s[0], s[1]);
    }

    static constexpr const char* kSaw[2] = { "Osc1Blend", "50 %" };
    static constexpr const char* kSustain[2] = { "AmpS", "100 %" };
    static constexpr const char* kAttack[2] = { "AmpA", "2.50 ms" };
    static constexpr const char* kWet[2] = { "Mix1Wet", "100 %" };
    static constexpr const char* kFilter[2] = { "Filt1Pwr", "on" };
    static constexpr const char* kCutoff[2] = { "FiltCutoff", "+60.00 st" };

    IDSPRoot* root() const { return adaptor->GetRoot(); }

    void set (const char* name, const char* text)
    {
        const int i = root()->GetParameterIndexForName (name);
        ASSERT_GE (i, 0) << name;
        adaptor->SetParameterValue01 (i, root()->GetControlInPort (i)->ConvertFromText01 (text));
    }

    /** Renders total samples in host blocks of the given sizes (repeated),
        with the notes at their samples; returns left and right interleaved
        per sample. */
    std::vector<float> render (int total, const std::vector<int>& blocks, const std::vector<Note>& notes)
    {
        return kavi::test::RenderPart (*adaptor, total, blocks, notes);
    }

    std::unique_ptr<VDSPAdaptor> adaptor;
};

class QuorinPart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        ASSERT_TRUE (RegisterQuorinEngine());
        DSPRootFactory::Install();
    }

    void TearDown() override
    {
        g_counting = false;
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};
} // namespace

/** RMS of both channels over windows of 1024 samples. */
std::vector<float> windowedRms (const std::vector<float>& both)
{
    std::vector<float> rms;
    for (size_t w = 0; w + 2048 <= both.size(); w += 2048)
    {
        double sum = 0.0;
        for (size_t i = w; i < w + 2048; ++i)
            sum += static_cast<double> (both[i]) * both[i];
        rms.push_back (static_cast<float> (std::sqrt (sum / 2048.0)));
    }
    return rms;
}

// The same notes in host blocks of 1, 16, 32, 512 and 4096 samples and in
// variable blocks: nothing sounds before the first note, and every layout
// gives the loudness of blocks of 64, window by window. Ramps keep the steps
// of the cell of the control grid they began in, and the envelopes, LFOs and
// the MIDI-in root's glides and smoothing move once per cell, so layouts
// whose blocks end on the grid give the same bits. The others differ by
// rounding (a ramp cut by a host block's end reaches its values by another
// sum of steps), and blocks of 1 by the engine's own rule for note-offs: a
// note-off moves two samples earlier but not before its host block, so the
// release starts two samples late (here on a clock tick). The bound is
// 0.02 % of the loudest window's RMS per 1024-sample window (0.008 %
// measured, in blocks of 1).
TEST_F (QuorinPart, HostBlockSizeDoesNotChangeTheSound)
{
    const std::vector<Note> notes = { { 1001, 57, true }, { 2500, 64, true }, { 2501, 69, true }, { 7000, 57, false } };
    const std::vector<std::vector<int>> layouts = { { 1 }, { 16 }, { 32 }, { 512 }, { 4096 }, { 96, 32, 480, 64, 4096 }, { 13, 200, 1, 64, 333, 7, 90, 512 } };
    SynthPart reference;
    ASSERT_NE (reference.root(), nullptr);
    const std::vector<float> expected = reference.render (12288, { 64 }, notes);
    const std::vector<float> expectedRms = windowedRms (expected);
    const float loudest = *std::max_element (expectedRms.begin(), expectedRms.end());
    ASSERT_GT (loudest, 0.01f);
    for (const auto& blocks : layouts)
    {
        SynthPart part;
        const std::vector<float> out = part.render (12288, blocks, notes);
        for (size_t i = 0; i < 2002; ++i)
            ASSERT_EQ (out[i], 0.0f) << "first block " << blocks[0] << ": sound before the first note, sample " << i / 2;
        const bool onGrid = std::all_of (blocks.begin(), blocks.end(), [] (int b) { return b % 32 == 0; });
        if (onGrid)
            EXPECT_EQ (out, expected) << "first block " << blocks[0] << ": blocks on the grid give other bits";
        const std::vector<float> rms = windowedRms (out);
        for (size_t w = 0; w < rms.size(); ++w)
            EXPECT_NEAR (rms[w], expectedRms[w], 0.0002f * loudest) << "first block " << blocks[0] << ", window " << w;
        for (float x : out)
            ASSERT_TRUE (std::isfinite (x));
    }
}

// A note at sample k of a host block starts at k whatever the host's block
// sizes, at every level this processor runs: silence before it, sound within
// the oscillators' five-sample lag and the amplifier's first steps after it.
TEST_F (QuorinPart, NotesStartAtTheirSampleInEveryBlockLayout)
{
    const std::vector<std::vector<int>> layouts = { { 1 }, { 64 }, { 4096 }, { 13, 200, 1, 64, 333, 7, 90, 512 } };
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
        {
            std::printf ("[ SKIPPED  ] the processor has no level %d\n", level);
            continue;
        }
        VFoundation::VCPUInfo::SetSIMDSupportOverride (level);
        for (const auto& blocks : layouts)
            for (int onset : { 0, 1001 })
            {
                SCOPED_TRACE (::testing::Message() << "level " << level << ", first block " << blocks[0] << ", onset " << onset);
                SynthPart part;
                ASSERT_NE (part.root(), nullptr);
                const std::vector<float> out = part.render (4096, blocks, { { onset, 60, true } });
                int first = -1;
                for (int i = 0; i < static_cast<int> (out.size()) && first < 0; ++i)
                    if (out[static_cast<size_t> (i)] != 0.0f)
                        first = i / 2;
                EXPECT_GE (first, onset);
                EXPECT_LE (first, onset + 8);
            }
    }
}

// Nothing of the graph allocates, locks, waits, sleeps or yields on the audio
// thread: blocks of every voice bucket (1 to 32 voices) at every level this
// processor runs, counted by the program's operator new and its stand-ins
// of the thread library, after one block that settles the adaptor.
TEST_F (QuorinPart, BlocksAllocateLockAndWaitForNothing)
{
    {
        // The stand-ins are the ones called.
        std::mutex m;
        kavi::test::g_waits = 0;
        g_counting = true;
        m.lock();
        m.unlock();
        g_counting = false;
        ASSERT_EQ (kavi::test::g_waits.load(), 1) << "a lock is counted";
    }
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        VFoundation::VCPUInfo::SetSIMDSupportOverride (level);
        SynthPart part;
        ASSERT_NE (part.root(), nullptr);
        alignas (64) float left[512] = {}, right[512] = {};
        float* outs[2] = { left, right };
        EngineMode mode;
        part.adaptor->Process (nullptr, outs, 512, true, nullptr, false);
        for (int voices : { 1, 4, 8, 16, 32 })
        {
            for (int v = 0; v < voices; ++v)
            {
                const unsigned char on[3] = { 0x90, static_cast<unsigned char> (30 + 2 * v), 100 };
                part.root()->GetMidiInRoot()->SetMidi (on, 0, 0);
            }
            g_allocations = 0;
            kavi::test::g_waits = 0;
            g_counting = true;
            for (int b = 0; b < 8; ++b)
                part.adaptor->Process (nullptr, outs, b % 2 == 0 ? 512 : 37, true, nullptr, false);
            g_counting = false;
            EXPECT_EQ (g_allocations.load(), 0) << "level " << level << ", " << voices << " voices";
            EXPECT_EQ (kavi::test::g_waits.load(), 0) << "level " << level << ", " << voices << " voices: locks or waits";
            EXPECT_GE (part.root()->GetSongInfo()->m_voicesToProcess, voices);
        }
    }
}
