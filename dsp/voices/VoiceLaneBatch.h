#pragma once

// Work of several voice graphs that one vector can do together. Pads that
// play one voice each run their sub-blocks in step; where a graph reaches
// one voice's work that would leave most lanes of a vector idle or wait on
// a recursion (the drum voice's envelopes, oscillator, mixer and filter
// ladder), it hands the work here instead, and the batch runs the matching
// pieces as the lanes of one vector before the graphs go on.

namespace VDSP
{
class SongInfo;

class VoiceLaneBatch
{
public:
    static constexpr int kMaxEntries = 16;

    struct Entry
    {
        void* node = nullptr;
        const SongInfo* info = nullptr;
    };
    /** A level's work over count entries (1 to its width) of matching contexts. */
    using RunFn = void (*) (const Entry* entries, int count);
    /** The same work for one entry alone, in the graph's own layout (cheaper
        than a batch of one, and the same values). */
    using AloneFn = void (*) (const Entry& entry);
    /** Whether two contexts may share one run. */
    using MatchFn = bool (*) (const SongInfo& a, const SongInfo& b);

    /** Takes a graph's piece of work for this round; false when the batch is
        full (the caller then does it alone). */
    bool Add (void* node, const SongInfo* info, RunFn run, AloneFn alone, MatchFn match, int width);
    /** Runs every piece taken: those with the same run function whose
        contexts match, up to its width at a time, in the order they were
        taken (a piece that finds no partner through its alone function);
        then empties the batch. */
    void Run();
    int Count() const { return m_count; }

private:
    Entry m_entries[kMaxEntries];
    RunFn m_runs[kMaxEntries] = {};
    AloneFn m_alones[kMaxEntries] = {};
    MatchFn m_matches[kMaxEntries] = {};
    int m_widths[kMaxEntries] = {};
    int m_count = 0;
};
} // namespace VDSP
