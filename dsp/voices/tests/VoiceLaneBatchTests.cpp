// The batch that runs several graphs' pieces of work as the lanes of one
// vector: which pieces share a run, how many, and in what order.

#include "dsp/voices/VoiceLaneBatch.h"
#include "dsp/framework/SongInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VDSP;

namespace
{
// Every run as the string of its entries' node tags, and which function ran it.
std::vector<std::string> g_runs;

void record (const VoiceLaneBatch::Entry* entries, int count, char fn)
{
    std::string run (1, fn);
    run += ':';
    for (int i = 0; i < count; ++i)
        run += *static_cast<const char*> (entries[i].node);
    g_runs.push_back (run);
}
void runA (const VoiceLaneBatch::Entry* e, int n) { record (e, n, 'A'); }
void runB (const VoiceLaneBatch::Entry* e, int n) { record (e, n, 'B'); }
void alone (const VoiceLaneBatch::Entry& e) { record (&e, 1, '1'); }
bool sameLength (const SongInfo& a, const SongInfo& b) { return a.m_blockLength == b.m_blockLength; }
} // namespace

TEST (VoiceLaneBatch, RunsMatchingPiecesOfOneFunctionTogetherUpToItsWidthInTheOrderTakenAndALoneOneAlone)
{
    SongInfo short1, short2, long1;
    short1.m_blockLength = short2.m_blockLength = 16;
    long1.m_blockLength = 32;
    char tags[] = "abcdefgh";
    struct Piece
    {
        int tag;
        const SongInfo* info;
        VoiceLaneBatch::RunFn run;
    };
    // a b d e: A, 16 samples; c: A, 32 samples; f: B, 16 samples; g h: A, 16.
    // A piece without a partner runs alone.
    const Piece pieces[] = { { 0, &short1, &runA }, { 1, &short2, &runA }, { 2, &long1, &runA }, { 3, &short1, &runA },
                             { 4, &short2, &runA }, { 5, &short1, &runB }, { 6, &short1, &runA }, { 7, &short2, &runA } };
    VoiceLaneBatch batch;
    for (const Piece& p : pieces)
        EXPECT_TRUE (batch.Add (&tags[p.tag], p.info, p.run, &alone, &sameLength, 3));
    EXPECT_EQ (batch.Count(), 8);
    g_runs.clear();
    batch.Run();
    EXPECT_EQ (g_runs, (std::vector<std::string> { "A:abd", "1:c", "A:egh", "1:f" }));
    EXPECT_EQ (batch.Count(), 0);

    // A full batch refuses more (the caller runs the piece alone); so does a
    // piece without its node, context or functions.
    for (int i = 0; i < VoiceLaneBatch::kMaxEntries; ++i)
        EXPECT_TRUE (batch.Add (&tags[0], &short1, &runA, &alone, &sameLength, 4));
    EXPECT_FALSE (batch.Add (&tags[0], &short1, &runA, &alone, &sameLength, 4));
    g_runs.clear();
    batch.Run();
    EXPECT_EQ (g_runs, (std::vector<std::string> (4, "A:aaaa")));
    EXPECT_FALSE (batch.Add (nullptr, &short1, &runA, &alone, &sameLength, 4));
    EXPECT_FALSE (batch.Add (&tags[0], nullptr, &runA, &alone, &sameLength, 4));
    EXPECT_FALSE (batch.Add (&tags[0], &short1, nullptr, &alone, &sameLength, 4));
    EXPECT_FALSE (batch.Add (&tags[0], &short1, &runA, &alone, nullptr, 4));
    EXPECT_FALSE (batch.Add (&tags[0], &short1, &runA, nullptr, &sameLength, 4));
    EXPECT_FALSE (batch.Add (&tags[0], &short1, &runA, &alone, &sameLength, 0));
    EXPECT_EQ (batch.Count(), 0);
}
