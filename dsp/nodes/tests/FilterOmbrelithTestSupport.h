#pragma once

#include "dsp/nodes/VFilterOmbrelith.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VArray.h"

#include <cstdint>

namespace kavi::test
{
/** The worker with rows of 4 voices, at each processor level. */
void RunOmbrelithRow4_SSE2 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithRow4_SSE4 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithRow4_AVX (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithRow4_FMA (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);

/** At rows of 4 voices, per level: the one-voice block, the one-voice block
    that leaves a running ladder to a batch (true when it did), and the batch. */
void RunOmbrelithOneVoice_SSE2 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithOneVoice_SSE4 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithOneVoice_AVX (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithOneVoice_FMA (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
bool DeferOmbrelithOneVoice_SSE2 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
bool DeferOmbrelithOneVoice_SSE4 (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
bool DeferOmbrelithOneVoice_AVX (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
bool DeferOmbrelithOneVoice_FMA (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info);
void RunOmbrelithLadderLanes_SSE2 (const VDSP::VFilterOmbrelithLadderLane* lanes, int count);
void RunOmbrelithLadderLanes_SSE4 (const VDSP::VFilterOmbrelithLadderLane* lanes, int count);
void RunOmbrelithLadderLanes_AVX (const VDSP::VFilterOmbrelithLadderLane* lanes, int count);
void RunOmbrelithLadderLanes_FMA (const VDSP::VFilterOmbrelithLadderLane* lanes, int count);

/** A node with `voices` voices (also its row width), a song information at
    48 kHz with blocks of `block` samples, and per-voice input rows and
    control offsets the test fills. */
struct OmbrelithRig
{
    static constexpr int kMaxBlock = 64;

    explicit OmbrelithRig (int voices, int block = 32) : rowLanes (voices)
    {
        PrepareBlockContext (info, voices, kMaxBlock, block);
        node = VDSP::VFilterOmbrelith::New();
        node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
        for (int i = 0; i < 4; ++i)
        {
            inputs[i].init (kMaxBlock * voices, 0.0f);
            node->SetAudioInP (i, inputs[i].Data());
        }
        for (int c = 0; c < 8; ++c)
        {
            offsets[c].init (voices, 0.0f);
            node->SetControlInConnection (c, offsets[c].Data());
        }
    }
    ~OmbrelithRig() { node->Release(); }
    OmbrelithRig (const OmbrelithRig&) = delete;
    OmbrelithRig& operator= (const OmbrelithRig&) = delete;

    VDSP::SPortControlIn& port (int c) { return *node->ControlIn (c); }
    /** Control input c of voice v takes the value `value` (base 0 plus offset). */
    void set (int c, int v, float value)
    {
        port (c).SetValue (0.0f);
        offsets[c][v] = value;
    }
    void setAll (int c, float value)
    {
        for (int v = 0; v < rowLanes; ++v)
            set (c, v, value);
    }
    float* out() { return node->GetAudioOutPtr (0); }
    VDSP::VFilterOmbrelith::Voice& voice (int v) { return node->Voices()[v]; }

    /** Fills the inputs of one block with a deterministic signal per voice. */
    void fillInputs (int block, float inScale = 0.8f, float fmScale = 0.0f)
    {
        // A hash of (block, sample, voice, input): the same voice gets the
        // same signal whatever the row width.
        for (int n = 0; n < kMaxBlock; ++n)
            for (int v = 0; v < rowLanes; ++v)
                for (int i = 0; i < 4; ++i)
                    inputs[i][n * rowLanes + v] = HashedSignal (
                        static_cast<std::uint32_t> (((block * kMaxBlock + n) * 64 + v) * 4 + i), i == 0 ? inScale : fmScale);
    }

    enum Control
    {
        kDrive = 0,
        kMode,
        kPitch,
        kRes,
        kFm1,
        kFm2,
        kFm3,
        kGate
    };

    int rowLanes;
    VDSP::SongInfo info;
    VDSP::VFilterOmbrelith* node = nullptr;
    VFoundation::VArray1<float> inputs[4];
    VFoundation::VArray1<float> offsets[8];
};
} // namespace kavi::test
