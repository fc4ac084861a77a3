// The amplifiers and panners: the OTA amplifiers' entries at every level
// against a scalar model of their law, worked values, the silent cases, and
// the linear-path amplifiers.

#include "dsp/nodes/AmplifiersLibrary.h"
#include "dsp/nodes/VAmp.h"
#include "dsp/nodes/VAudioMix.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/AmplifierRow4Support.h"
#include "dsp/nodes/tests/AmplifierTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace VDSP;
namespace SM = VDSP::SourceMath;
using kavi::test::BlockContext;
using kavi::test::EngineFloatMode;

namespace
{
constexpr int kRow = 32;
constexpr int kMaxBlock = BlockContext::kMaxBlock;

/** A 64-byte aligned buffer of `count` floats. */
struct Buffer
{
    explicit Buffer (int count = kMaxBlock * kRow) { data.init (count, 0.0f); }
    float* get() { return data.Data(); }
    float& operator[] (int i) { return data[i]; }
    VFoundation::VArray1<float> data;
};

/** One OTA node in a block context, with inputs and per-voice offsets. */
template <class X>
struct OtaRig
{
    explicit OtaRig (int voices = 32, int block = 32) : ctx (32, block)
    {
        ctx.info.m_voicesToProcess = voices;
        node = X::New();
        node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
        for (int c = 0; c < 4; ++c)
            node->SetControlInConnection (c, offsets[c].get());
    }
    ~OtaRig() { node->Release(); }

    SPortControlIn& port (int c) { return *node->ControlInNamed (kNames[c]); }
    /** Control c of voice v: base 0 plus the offset. */
    void set (int c, int v, float value)
    {
        port (c).SetConnection (offsets[c].get());
        port (c).SetValue (0.0f);
        offsets[c][v] = value;
    }
    void setAll (int c, float value)
    {
        for (int v = 0; v < 32; ++v)
            set (c, v, value);
    }
    void fill (Buffer& b, float scale, int seed)
    {
        for (int k = 0; k < kMaxBlock; ++k)
            for (int v = 0; v < kRow; ++v)
                b[k * kRow + v] = scale * std::sin (0.05f * static_cast<float> ((k + 1) * (v + seed + 1)));
    }
    float out (int o, int k, int v) { return node->GetAudioOutPtr (o)[k * kRow + v]; }

    static constexpr const char* kNames[4] = { "Amp", "AmpLin", "Pan", "Post" };
    BlockContext ctx;
    X* node = nullptr;
    Buffer offsets[4] = { Buffer (32), Buffer (32), Buffer (32), Buffer (32) };
};

//==============================================================================
/** The OTA law, one lane at a time, from its equations: W lanes per group
    decide together whether to ramp; `fused` makes each ramp one fused
    multiply-add. Outputs rows of 32. */
struct OtaModel
{
    struct State
    {
        float sL, sR, sP;
    };

    static float ramp (float s, float d, int k, bool fused)
    {
        const float kf = static_cast<float> (k);
        return fused ? std::fma (kf, d, s) : kf * d + s;
    }

    /** kind 0: VAmpOTAD; 1: VAmpOTADS. in[] null where unconnected. */
    static void Block (int kind, int W, bool fused, const SongInfo& info, std::vector<State>& st, const float* const* ctl,
                       const float* const* in, float* const* out, int kRow = 32)
    {
        const int n = info.m_voicesToProcess;
        const int N = info.m_blockLength;
        const float r = info.m_inverseWholeBlockLength;
        const bool four = kind == 1 && in[2] != nullptr;
        for (int g = 0; g < n; g += W)
        {
            if (n == 1 && std::fabs (info.m_voiceLevels[0]) < 1e-6f)
            {
                const int written = four ? 4 : 2;
                for (int o = 0; o < written; ++o)
                    for (int k = 0; k < N; ++k)
                        for (int v = g; v < g + W; ++v)
                            out[o][k * kRow + v] = 0.0f;
                continue;
            }
            float dL[8], dR[8], dP[8];
            bool ramping = false;
            for (int j = 0; j < W; ++j)
            {
                const int v = g + j;
                const float gain = std::fmax (0.0f, ctl[1][v]) * SM::AmpLogGain (ctl[0][v]);
                const float tL = gain * SM::PanLeft (ctl[2][v]);
                const float tR = gain * SM::PanRight (ctl[2][v]);
                const float tP = SM::AmpLogGain (ctl[3][v]);
                dL[j] = r * (tL - st[v].sL);
                dR[j] = r * (tR - st[v].sR);
                dP[j] = r * (tP - st[v].sP);
                ramping = ramping || std::fabs (dL[j]) > 1e-6f || std::fabs (dR[j]) > 1e-6f || std::fabs (dP[j]) > 1e-6f;
            }
            for (int j = 0; j < W; ++j)
            {
                const int v = g + j;
                State& s = st[v];
                for (int k = 0; k < N; ++k)
                {
                    const int at = k * kRow + v;
                    const float p = ramp (s.sP, dP[j], k, fused);
                    if (kind == 0)
                    {
                        const float x = in[0][at];
                        if (ramping)
                        {
                            out[0][at] = (p * SM::OtaSaturate ((x * ramp (s.sL, dL[j], k, fused)) * 0.2f)) * 1.3333f;
                            out[1][at] = (p * SM::OtaSaturate ((x * ramp (s.sR, dR[j], k, fused)) * 0.2f)) * 1.3333f;
                        }
                        else
                        {
                            out[0][at] = (s.sP * 1.3333f) * SM::OtaSaturate (x * (s.sL * 0.2f));
                            out[1][at] = (s.sP * 1.3333f) * SM::OtaSaturate (x * (s.sR * 0.2f));
                        }
                        continue;
                    }
                    const float x1 = in[0] != nullptr ? in[0][at] : 0.0f;
                    const float x2 = in[1] != nullptr ? in[1][at] : 0.0f;
                    if (four)
                    {
                        const float x3 = in[2][at];
                        const float x4 = in[3] != nullptr ? in[3][at] : 0.0f;
                        if (ramping)
                        {
                            const float gl = ramp (s.sL, dL[j], k, fused) * 0.2f;
                            const float gr = ramp (s.sR, dR[j], k, fused) * 0.2f;
                            const float t1 = p * SM::OtaSaturate (gl * x1), t3 = p * SM::OtaSaturate (gl * x3);
                            const float t2 = p * SM::OtaSaturate (gr * x2), t4 = p * SM::OtaSaturate (gr * x4);
                            out[0][at] = t1 + t1, out[2][at] = t3 + t3, out[1][at] = t2 + t2, out[3][at] = t4 + t4;
                        }
                        else
                        {
                            const float a = info.m_analogNoiseAmount[v];
                            const float eL = a * info.m_analogNoise1[k], eR = a * info.m_analogNoise2[k];
                            const float fl = (eL + 1.0f) * (s.sL * 0.2f), fr = (eR + 1.0f) * (s.sR * 0.2f);
                            const float p2 = s.sP + s.sP;
                            out[0][at] = p2 * SM::OtaSaturate (x1 * fl + eL * 0.1f);
                            out[2][at] = p2 * SM::OtaSaturate (x3 * fl + eL * 0.1f);
                            out[1][at] = p2 * SM::OtaSaturate (x2 * fr + eR * 0.1f);
                            out[3][at] = p2 * SM::OtaSaturate (x4 * fr + eR * 0.1f);
                        }
                    }
                    else
                    {
                        float yl = (ramp (s.sL, dL[j], k, fused) * 0.2f) * x1;
                        float yr = (ramp (s.sR, dR[j], k, fused) * 0.2f) * x2;
                        if (in[4] != nullptr)
                            yl = yl * in[4][at], yr = yr * in[4][at];
                        const float t1 = p * SM::OtaSaturate (yl), t2 = p * SM::OtaSaturate (yr);
                        out[0][at] = t1 + t1;
                        out[1][at] = t2 + t2;
                    }
                }
                const float nf = static_cast<float> (N);
                s.sL = s.sL + nf * dL[j];
                s.sR = s.sR + nf * dR[j];
                s.sP = s.sP + nf * dP[j];
            }
        }
    }
};

struct Level
{
    int level;
    int lanes;
    bool fused;
    const char* name;
};

const Level kLevels[] = { { 0, 4, false, "SSE2_1V" }, { 1, 4, false, "SSE2" }, { 2, 4, false, "SSE4" },
                          { 3, 8, false, "AVX" },     { 4, 8, true, "FMA" } };

template <class X>
void RunEntry (int level, X* node, const SongInfo* info)
{
    switch (level)
    {
        case 0: VDSPNodeDispatch<X>::ProcessBufferSSE2_1V (node, info); break;
        case 1: VDSPNodeDispatch<X>::ProcessBufferSSE2 (node, info); break;
        case 2: VDSPNodeDispatch<X>::ProcessBufferSSE4 (node, info); break;
        case 3: VDSPNodeDispatch<X>::ProcessBufferAVX (node, info); break;
        default: VDSPNodeDispatch<X>::ProcessBufferFMA (node, info); break;
    }
}

bool LevelRuns (int level) { return ProcessorRunsMathopsLevel (level == 0 ? 1 : level); }

class OtaAmplifiers : public kavi::test::DSPLibraryFixture
{
};

/** Sets varied controls on every voice (some moving, some resting). */
template <class X>
void VariedControls (OtaRig<X>& rig)
{
    for (int v = 0; v < 32; ++v)
    {
        rig.set (0, v, -1.0f + 0.11f * static_cast<float> (v % 9));
        rig.set (1, v, 0.3f + 0.07f * static_cast<float> (v % 10));
        rig.set (2, v, 0.05f * static_cast<float> (v % 21));
        rig.set (3, v, 0.0234225f - 0.2f * static_cast<float> (v % 3));
    }
}

/** Runs a level's entry for three blocks (controls change after the first,
    the third is steady) and compares every output with the model. */
template <class X>
void CheckLevelAgainstModel (int kind, const Level& L, int voices, bool connectIn3, bool connectInAmp)
{
    OtaRig<X> rig (voices);
    Buffer in[5];
    for (int i = 0; i < 5; ++i)
        rig.fill (in[i], i == 4 ? 1.2f : 1.5f + 0.5f * static_cast<float> (i), i * 3);
    const float* inputs[5] = { in[0].get(), nullptr, nullptr, nullptr, nullptr };
    rig.node->SetAudioInP (0, in[0].get());
    if (kind == 1)
    {
        rig.node->SetAudioInP (1, in[1].get());
        inputs[1] = in[1].get();
        if (connectIn3)
        {
            rig.node->SetAudioInP (2, in[2].get());
            rig.node->SetAudioInP (3, in[3].get());
            inputs[2] = in[2].get();
            inputs[3] = in[3].get();
        }
        if (connectInAmp)
        {
            rig.node->SetAudioInP (4, in[4].get());
            inputs[4] = in[4].get();
        }
    }
    std::vector<OtaModel::State> model (32);
    for (int v = 0; v < 32; ++v)
    {
        const auto& voice = rig.node->Voices()[v];
        model[v] = { voice.gainA, voice.gainB, voice.post };
    }
    Buffer expected[4];
    float* expOut[4] = { expected[0].get(), expected[1].get(), expected[2].get(), expected[3].get() };
    EngineFloatMode mode;
    for (int block = 0; block < 3; ++block)
    {
        if (block == 0)
            VariedControls (rig);
        if (block == 1)
            for (int v = 0; v < 32; v += 3)
                rig.offsets[2][v] += 0.1f;
        const float* ctl[4] = { rig.offsets[0].get(), rig.offsets[1].get(), rig.offsets[2].get(), rig.offsets[3].get() };
        for (int o = 0; o < rig.node->AudioOutCount(); ++o)
            std::memset (rig.node->GetAudioOutPtr (o), 0, sizeof (float) * kMaxBlock * kRow);
        RunEntry (L.level, rig.node, &rig.ctx.info);
        OtaModel::Block (kind, L.lanes, L.fused, rig.ctx.info, model, ctl, inputs, expOut);
        const int groups = (voices + L.lanes - 1) / L.lanes;
        const int outs = kind == 0 ? 2 : (connectIn3 ? 4 : 2);
        for (int o = 0; o < outs; ++o)
            for (int k = 0; k < rig.ctx.info.m_blockLength; ++k)
                for (int v = 0; v < groups * L.lanes; ++v)
                    ASSERT_EQ (SM::BitsOfFloat (rig.out (o, k, v)), SM::BitsOfFloat (expected[o][k * kRow + v]))
                        << L.name << " kind " << kind << " block " << block << " out " << o << " sample " << k
                        << " voice " << v << ": " << rig.out (o, k, v) << " vs " << expected[o][k * kRow + v];
        for (int v = 0; v < groups * L.lanes; ++v)
        {
            ASSERT_EQ (rig.node->Voices()[v].gainA, model[v].sL) << L.name << " voice " << v;
            ASSERT_EQ (rig.node->Voices()[v].post, model[v].sP) << L.name << " voice " << v;
        }
    }
}

TEST_F (OtaAmplifiers, EveryLevelFollowsTheLaw)
{
    for (const Level& L : kLevels)
    {
        if (! LevelRuns (L.level))
            continue;
        const int voices = L.level == 0 ? 4 : 9;
        CheckLevelAgainstModel<VAmpOTAD> (0, L, voices, false, false);
        CheckLevelAgainstModel<VAmpOTADS> (1, L, voices, true, false);  // four channels, ramping and steady with noise
        CheckLevelAgainstModel<VAmpOTADS> (1, L, voices, false, true);  // two channels with InAmp
        CheckLevelAgainstModel<VAmpOTADS> (1, L, voices, false, false); // two channels
    }
}

TEST_F (OtaAmplifiers, WorkedValuesAtUnitySettings)
{
    EngineFloatMode mode;
    OtaRig<VAmpOTADS> rig (1);
    Buffer in1, in2;
    for (int k = 0; k < kMaxBlock; ++k)
    {
        in1[k * kRow] = 0.5f;
        in2[k * kRow] = 20.0f;
    }
    rig.node->SetAudioInP (0, in1.get());
    rig.node->SetAudioInP (1, in2.get());
    rig.node->ProcessBuffer (&rig.ctx.info); // ramps from 0 to the targets
    EXPECT_NEAR (rig.node->Voices()[0].gainA, 1.0f, 2e-4f);
    EXPECT_NEAR (rig.node->Voices()[0].post, 1.0f, 2e-4f);
    rig.node->ProcessBuffer (&rig.ctx.info);
    EXPECT_NEAR (rig.out (0, 5, 0), 0.19974f, 1e-4f); // 2 S(0.1)
    EXPECT_NEAR (rig.out (1, 5, 0), 2.5921f, 1e-3f);  // saturated

    OtaRig<VAmpOTAD> mono (1);
    Buffer small;
    for (int k = 0; k < kMaxBlock; ++k)
        small[k * kRow] = 0.01f;
    mono.node->SetAudioInP (0, small.get());
    mono.node->ProcessBuffer (&mono.ctx.info);
    mono.node->ProcessBuffer (&mono.ctx.info);
    EXPECT_NEAR (mono.out (0, 3, 0), 0.0026666f, 2e-6f);
    EXPECT_NEAR (mono.out (1, 3, 0), 0.0026666f, 2e-6f);
}

TEST_F (OtaAmplifiers, PanAndAmplitudeEnds)
{
    EngineFloatMode mode;
    struct
    {
        float pan, amp, ampLin, left, right;
    } const cases[] = { { 0.0f, 0.0234225f, 1.0f, 1.0f, 0.0f }, { 0.25f, 0.0234225f, 1.0f, 1.0f, 0.5f },
                        { 0.5f, 0.0234225f, 1.0f, 1.0f, 1.0f }, { 0.5f, -6.0f, 1.0f, 0.0f, 0.0f },
                        { 0.5f, 0.0234225f, 0.0f, 0.0f, 0.0f }, { 0.5f, 5.9798f, 1.0f, 63.1f, 63.1f } };
    for (const auto& c : cases)
    {
        OtaRig<VAmpOTAD> rig (1);
        rig.set (0, 0, c.amp);
        rig.set (1, 0, c.ampLin);
        rig.set (2, 0, c.pan);
        rig.node->ProcessBuffer (&rig.ctx.info);
        EXPECT_NEAR (rig.node->Voices()[0].gainA, c.left, 0.1f * (c.left + 1e-3f)) << c.pan << " " << c.amp;
        EXPECT_NEAR (rig.node->Voices()[0].gainB, c.right, 0.1f * (c.right + 1e-3f)) << c.pan << " " << c.amp;
        if (c.right == 0.0f)
        {
            EXPECT_EQ (rig.node->Voices()[0].gainB, 0.0f);
        }
    }
}

TEST_F (OtaAmplifiers, InAmpActsOnlyOnTheTwoChannelForm)
{
    EngineFloatMode mode;
    for (bool four : { false, true })
    {
        OtaRig<VAmpOTADS> with (1), without (1);
        Buffer in, amp;
        for (int k = 0; k < kMaxBlock; ++k)
        {
            in[k * kRow] = 0.3f;
            amp[k * kRow] = 0.5f;
        }
        for (auto* rig : { &with, &without })
            for (int i = 0; i < (four ? 4 : 2); ++i)
                rig->node->SetAudioInP (i, in.get());
        with.node->SetAudioInP (4, amp.get());
        with.node->ProcessBuffer (&with.ctx.info);
        without.node->ProcessBuffer (&without.ctx.info);
        if (four)
            EXPECT_EQ (with.out (0, 7, 0), without.out (0, 7, 0));
        else
            EXPECT_NEAR (with.out (0, 7, 0), 2.0f * (0.2f * 0.5f * 0.3f * 7.0f / 32.0f) * (7.0f / 32.0f), 1e-4f);
    }
}

TEST_F (OtaAmplifiers, SilentLoneVoiceWritesZerosAndKeepsItsState)
{
    EngineFloatMode mode;
    OtaRig<VAmpOTADS> rig (1);
    Buffer in;
    rig.fill (in, 1.0f, 1);
    for (int i = 0; i < 4; ++i)
        rig.node->SetAudioInP (i, in.get());
    rig.node->ProcessBuffer (&rig.ctx.info);
    const auto before = rig.node->Voices()[0];
    ASSERT_NE (rig.out (3, 4, 0), 0.0f);
    rig.ctx.info.m_voiceLevels[0] = 1e-7f;
    rig.node->ProcessBuffer (&rig.ctx.info);
    for (int o = 0; o < 4; ++o)
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ (rig.out (o, k, 0), 0.0f);
    EXPECT_EQ (rig.node->Voices()[0].gainA, before.gainA);
    EXPECT_EQ (rig.node->Voices()[0].post, before.post);
}

TEST_F (OtaAmplifiers, ACellSplitAtAHostBlockEndRampsAsOneBlock)
{
    // Fresh voices ramp their gains up from 0 over a cell; the cell cut into
    // pieces whose later ones continue it ramps the same way.
    auto play = [] (const std::vector<int>& pieces) {
        OtaRig<VAmpOTADS> rig (4);
        VariedControls (rig);
        Buffer in[2];
        rig.fill (in[0], 1.5f, 1);
        rig.fill (in[1], 2.0f, 4);
        std::vector<float> out;
        int at = 0;
        for (size_t p = 0; p < pieces.size(); ++p)
        {
            rig.ctx.info.SetBlockLength (pieces[p], false);
            rig.ctx.info.m_cellContinues = p > 0;
            rig.node->SetAudioInP (0, in[0].get() + at * kRow);
            rig.node->SetAudioInP (1, in[1].get() + at * kRow);
            {
                EngineFloatMode mode;
                rig.node->ProcessBuffer (&rig.ctx.info);
            }
            for (int k = 0; k < pieces[p]; ++k)
                for (int v = 0; v < 4; ++v)
                    for (int o = 0; o < 2; ++o)
                        out.push_back (rig.out (o, k, v));
            at += pieces[p];
        }
        return out;
    };
    const auto whole = play ({ 32 });
    for (const auto& pieces : std::vector<std::vector<int>> { { 12, 20 }, { 1, 30, 1 } })
    {
        const auto cut = play (pieces);
        ASSERT_EQ (cut.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR (cut[i], whole[i], 1e-5f) << "value " << i << " in pieces of " << pieces[0];
    }
}

TEST_F (OtaAmplifiers, NoUsableLevelSilencesTheOutputs)
{
    OtaRig<VAmpOTADS> rig (9);
    Buffer in;
    rig.fill (in, 1.0f, 2);
    for (int i = 0; i < 4; ++i)
        rig.node->SetAudioInP (i, in.get());
    {
        EngineFloatMode mode;
        rig.node->ProcessBuffer (&rig.ctx.info);
    }
    ASSERT_NE (rig.out (0, 3, 2), 0.0f);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
    rig.node->ProcessBuffer (&rig.ctx.info);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    for (int o = 0; o < 4; ++o)
        for (int k = 0; k < 32; ++k)
            for (int v = 0; v < 32; ++v)
                ASSERT_EQ (rig.out (o, k, v), 0.0f);
}

/** The stereo amplifier's inputs in the drum graph's rows of four voices, a
    sine each: In1 to In4 when `four`, else In1, In2 and InAmp. */
struct DrumRowInputs
{
    explicit DrumRowInputs (bool four)
    {
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < kMaxBlock * 4; ++k)
                in[i][k] = 1.7f * std::sin (0.031f * static_cast<float> ((k + 3) * (i + 2)));
        const float* all[5] = { in[0].get(), in[1].get(), four ? in[2].get() : nullptr, four ? in[3].get() : nullptr,
                                four ? nullptr : in[4].get() };
        std::copy (all, all + 5, inputs);
    }

    Buffer in[5] = { Buffer (kMaxBlock * 4), Buffer (kMaxBlock * 4), Buffer (kMaxBlock * 4), Buffer (kMaxBlock * 4),
                     Buffer (kMaxBlock * 4) };
    const float* inputs[5] = {};
};

TEST_F (OtaAmplifiers, DrumGraphRowsOfFourFollowTheLaw)
{
    using RunFn = void (*) (VAmpOTADS*, const SongInfo*);
    const RunFn runs[] = { &kavi::test::RunOtaRow4_SSE2, &kavi::test::RunOtaRow4_SSE4, &kavi::test::RunOtaRow4_AVX,
                           &kavi::test::RunOtaRow4_FMA };
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        for (bool four : { false, true })
        {
            BlockContext ctx (4, 32);
            auto* node = VAmpOTADS::New();
            node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
            DrumRowInputs sines (four);
            const float* const* inputs = sines.inputs;
            for (int i = 0; i < 5; ++i)
                node->SetAudioInP (i, inputs[i]);
            Buffer ctl[4] = { Buffer (32), Buffer (32), Buffer (32), Buffer (32) };
            for (int v = 0; v < 4; ++v)
            {
                ctl[0][v] = 0.5f - 0.3f * static_cast<float> (v);
                ctl[1][v] = 1.0f;
                ctl[2][v] = 0.2f * static_cast<float> (v);
                ctl[3][v] = -0.1f * static_cast<float> (v);
            }
            for (int c = 0; c < 4; ++c)
            {
                node->ControlIn (c)->SetValue (0.0f);
                node->SetControlInConnection (c, ctl[c].get());
            }
            std::vector<OtaModel::State> model (32, OtaModel::State { 0.0f, 0.0f, 0.0f });
            Buffer expected[4];
            float* expOut[4] = { expected[0].get(), expected[1].get(), expected[2].get(), expected[3].get() };
            const float* ctls[4] = { ctl[0].get(), ctl[1].get(), ctl[2].get(), ctl[3].get() };
            EngineFloatMode mode;
            for (int block = 0; block < 2; ++block)
            {
                runs[level - 1] (node, &ctx.info);
                OtaModel::Block (1, 4, level == 4, ctx.info, model, ctls, inputs, expOut, 4);
                for (int o = 0; o < (four ? 4 : 2); ++o)
                    for (int k = 0; k < 32 * 4; ++k)
                        ASSERT_EQ (SM::BitsOfFloat (node->GetAudioOutPtr (o)[k]), SM::BitsOfFloat (expected[o][k]))
                            << "level " << level << " four " << four << " block " << block << " out " << o << " at " << k;
            }
            node->Release();
        }
    }
}

TEST_F (OtaAmplifiers, DrumGraphOneVoiceIsVoiceZeroOfTheRows)
{
    // The one-voice block against the whole group's block whose voices all
    // have voice 0's controls (so that they ramp, or hold, as voice 0 does):
    // lane 0 bit for bit, through ramps, steady blocks, a note start, cells
    // cut into continuing pieces and blocks that do not fill a vector; the
    // one-voice block leaves lanes 1 to 3 at 0 and voices 1 to 3 as they were.
    using RunFn = void (*) (VAmpOTADS*, const SongInfo*);
    const RunFn rows[] = { &kavi::test::RunOtaRow4_SSE2, &kavi::test::RunOtaRow4_SSE4, &kavi::test::RunOtaRow4_AVX,
                           &kavi::test::RunOtaRow4_FMA };
    const RunFn one[] = { &kavi::test::RunOtaOneVoiceRow4_SSE2, &kavi::test::RunOtaOneVoiceRow4_SSE4,
                          &kavi::test::RunOtaOneVoiceRow4_AVX, &kavi::test::RunOtaOneVoiceRow4_FMA };
    struct Step
    {
        int samples;
        bool continues;
        float amp; // the amp control: changing it ramps, keeping it holds
    };
    const Step steps[] = { { 32, false, 0.5f }, { 32, false, 0.5f }, { 7, false, 0.8f }, { 25, true, 0.8f },
                           { 32, false, 0.8f }, { 1, false, 0.3f },  { 3, true, 0.3f },  { 28, true, 0.3f },
                           { 29, false, 0.3f }, { 32, false, 0.3f } };
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        for (bool four : { false, true })
        {
            BlockContext ctx (4, 32);
            ctx.info.m_voicesToProcess = 1;
            VAmpOTADS* nodes[2] = { VAmpOTADS::New(), VAmpOTADS::New() };
            DrumRowInputs sines (four);
            const float* const* inputs = sines.inputs;
            Buffer ctl[4] = { Buffer (32), Buffer (32), Buffer (32), Buffer (32) };
            for (auto* node : nodes)
            {
                node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
                for (int i = 0; i < 5; ++i)
                    node->SetAudioInP (i, inputs[i]);
                for (int c = 0; c < 4; ++c)
                {
                    node->ControlIn (c)->SetValue (0.0f);
                    node->SetControlInConnection (c, ctl[c].get());
                }
            }
            // Voices 1 to 3 of the one-voice node hold marks it must keep.
            for (int v = 1; v < 4; ++v)
                nodes[1]->Voices()[v].gainA = nodes[1]->Voices()[v].stepPost = 0.25f * static_cast<float> (v);
            EngineFloatMode mode;
            for (const Step& step : steps)
            {
                for (int v = 0; v < 4; ++v)
                {
                    ctl[0][v] = step.amp;
                    ctl[1][v] = 1.0f;
                    ctl[2][v] = 0.3f;
                    ctl[3][v] = -0.2f;
                }
                ctx.info.SetBlockLength (step.samples, false);
                ctx.info.m_cellContinues = step.continues;
                rows[level - 1] (nodes[0], &ctx.info);
                one[level - 1] (nodes[1], &ctx.info);
                for (int o = 0; o < (four ? 4 : 2); ++o)
                    for (int k = 0; k < step.samples; ++k)
                    {
                        const float* whole = nodes[0]->GetAudioOutPtr (o);
                        const float* alone = nodes[1]->GetAudioOutPtr (o);
                        ASSERT_EQ (SM::BitsOfFloat (alone[k * 4]), SM::BitsOfFloat (whole[k * 4]))
                            << "level " << level << " four " << four << " out " << o << " at " << k;
                        for (int v = 1; v < 4; ++v)
                            ASSERT_EQ (alone[k * 4 + v], 0.0f);
                    }
                const auto& a = nodes[1]->Voices()[0];
                const auto& b = nodes[0]->Voices()[0];
                for (auto [x, y] : { std::pair (a.gainA, b.gainA), std::pair (a.gainB, b.gainB), std::pair (a.post, b.post),
                                     std::pair (a.stepA, b.stepA), std::pair (a.stepPost, b.stepPost) })
                    ASSERT_EQ (SM::BitsOfFloat (x), SM::BitsOfFloat (y)) << "level " << level;
            }
            for (int v = 1; v < 4; ++v)
            {
                EXPECT_EQ (nodes[1]->Voices()[v].gainA, 0.25f * static_cast<float> (v));
                EXPECT_EQ (nodes[1]->Voices()[v].stepPost, 0.25f * static_cast<float> (v));
            }
            for (auto* node : nodes)
                node->Release();
        }
    }
}

TEST_F (OtaAmplifiers, EnvelopeRowsOfFourMatchTheDispatchedEnvelope)
{
    using RunFn = void (*) (VEnvSHADSRAudio*, const SongInfo*);
    const RunFn runs[] = { &kavi::test::RunEnvRow4_SSE2, &kavi::test::RunEnvRow4_SSE4, &kavi::test::RunEnvRow4_AVX,
                           &kavi::test::RunEnvRow4_FMA };
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        BlockContext ctx (4, 32);
        VEnvSHADSRAudio* nodes[2] = { VEnvSHADSRAudio::New(), VEnvSHADSRAudio::New() };
        Buffer atk (32);
        for (int v = 0; v < 4; ++v)
            atk[v] = -7.0f + 1.3f * static_cast<float> (v);
        for (auto* n : nodes)
        {
            n->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
            n->ControlInNamed ("Gate")->SetValue (1.0f);
            n->ControlInNamed ("Atk")->SetValue (0.0f);
            n->SetControlInConnection (n->ControlInIndex ("Atk"), atk.get());
            n->ControlInNamed ("AttackCurve")->SetValue (0.4f);
        }
        EngineFloatMode mode;
        for (int block = 0; block < 3; ++block)
        {
            runs[level - 1] (nodes[0], &ctx.info);
            nodes[1]->ProcessBuffer (&ctx.info);
            for (int k = 0; k < 32 * 4; ++k)
                ASSERT_EQ (nodes[0]->GetAudioOutPtr (0)[k], nodes[1]->GetAudioOutPtr (0)[k]) << level << " " << k;
            for (int v = 0; v < 4; ++v)
                ASSERT_EQ (nodes[0]->ControlOutValues (1)[v], nodes[1]->ControlOutValues (1)[v]);
        }
        EXPECT_GT (nodes[0]->GetAudioOutPtr (0)[4 * 31 + 3], 0.0f);
        for (auto* n : nodes)
            n->Release();
    }
}

//==============================================================================
class LinearAmplifiers : public kavi::test::DSPLibraryFixture
{
};

TEST_F (LinearAmplifiers, AmpSRemovesDCAndPans)
{
    BlockContext ctx (1, 32);
    auto* node = VAmpS::New();
    node->InitializeSongInfo (&ctx.info, VDSPNode::kNodeMono);
    Buffer dc (kMaxBlock), zero (kMaxBlock);
    for (int k = 0; k < kMaxBlock; ++k)
        dc[k] = 0.5f;
    node->SetAudioInP (0, dc.get());
    node->SetAudioInP (1, dc.get());
    node->ControlInNamed ("Pan")->SetValue (0.25f);
    for (int b = 0; b < 3000; ++b) // about 2 s
        node->ProcessBuffer (&ctx.info);
    const float* out1 = node->GetAudioOutPtr (0);
    const float* out2 = node->GetAudioOutPtr (1);
    EXPECT_NEAR (out1[31], 0.0f, 0.01f);
    EXPECT_NEAR (node->Voices()[0].gainL, 1.0f, 2e-3f);
    EXPECT_NEAR (node->Voices()[0].gainR, 0.5f, 1e-3f);
    EXPECT_LT (std::fabs (out2[31]), 0.01f);
    node->Release();
}

// A cell of the control grid that a host block's end splits into sub-blocks
// (the first fresh, the rest continuing it) plays as the whole cell: the
// gains keep the steps the cell began with, and the DC trackers' offset
// moves once.
TEST_F (LinearAmplifiers, StereoAmplifiersKeepACellsStepsAcrossItsSubBlocks)
{
    Buffer in (kMaxBlock);
    for (int k = 0; k < kMaxBlock; ++k)
        in[k] = 0.4f * std::sin (0.3f * static_cast<float> (k)) + 0.1f;
    auto play = [&in] (VDSPNode* node, bool split) {
        BlockContext ctx (1, 32);
        node->InitializeSongInfo (&ctx.info, VDSPNode::kNodeMono);
        node->ControlInNamed ("Pan")->SetValue (0.2f);
        node->ControlInNamed ("AmpLin")->SetValue (0.7f);
        std::vector<float> out;
        for (int cell = 0; cell < 3; ++cell)
        {
            if (cell == 2)
                node->ControlInNamed ("Pan")->SetValue (0.9f); // a new target in the last cell
            for (int k = 0; k < 32; k += split ? 1 : 32)
            {
                const int n = split ? 1 : 32;
                ctx.info.SetBlockLength (n, false);
                ctx.info.SetRampSpan (32 - k);
                ctx.info.m_cellContinues = k > 0;
                ctx.info.m_cellEnds = k + n == 32;
                node->SetAudioInP (0, in.get() + k);
                node->SetAudioInP (1, in.get() + k);
                node->ProcessBuffer (&ctx.info);
                for (int o = 0; o < 2; ++o)
                    out.insert (out.end(), node->GetAudioOutPtr (o), node->GetAudioOutPtr (o) + n);
            }
        }
        node->Release();
        return out;
    };
    // Both outputs per sub-block, so compare the whole and split renders
    // sample by sample on each side.
    auto sides = [] (const std::vector<float>& x, bool split) {
        std::vector<float> l, r;
        const size_t n = split ? 1 : 32;
        for (size_t i = 0; i < x.size(); i += 2 * n)
        {
            l.insert (l.end(), x.begin() + static_cast<std::ptrdiff_t> (i), x.begin() + static_cast<std::ptrdiff_t> (i + n));
            r.insert (r.end(), x.begin() + static_cast<std::ptrdiff_t> (i + n), x.begin() + static_cast<std::ptrdiff_t> (i + 2 * n));
        }
        l.insert (l.end(), r.begin(), r.end());
        return l;
    };
    const std::vector<float> wholeS = sides (play (VAmpS::New(), false), false);
    EXPECT_EQ (wholeS, sides (play (VAmpS::New(), true), true)) << "VAmpS";
    const std::vector<float> wholeG = sides (play (VAmpGainS::New(), false), false);
    EXPECT_EQ (wholeG, sides (play (VAmpGainS::New(), true), true)) << "VAmpGainS";
}

TEST_F (LinearAmplifiers, AmpGainSWetMixEnds)
{
    BlockContext ctx (1, 32);
    auto* node = VAmpGainS::New();
    node->InitializeSongInfo (&ctx.info, VDSPNode::kNodeMono);
    Buffer in (kMaxBlock);
    for (int k = 0; k < kMaxBlock; ++k)
        in[k] = 0.3f * static_cast<float> (k % 5) - 0.6f;
    node->SetAudioInP (0, in.get());
    node->SetAudioInP (1, in.get());
    node->ControlInNamed ("WetMix")->SetValue (0.0f);
    node->ProcessBuffer (&ctx.info);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (node->GetAudioOutPtr (0)[k], in[k]);
    // Fully wet, drive at the clamp: x - x^3 = 0.
    node->ControlInNamed ("WetMix")->SetValue (1.0f);
    node->ControlInNamed ("Amp")->SetValue (std::log2 (8.0f + SM::kAmpLogOffset) + 0.0f);
    for (int k = 0; k < kMaxBlock; ++k)
        in[k] = 1.0f;
    for (int b = 0; b < 3; ++b)
        node->ProcessBuffer (&ctx.info);
    EXPECT_NEAR (node->GetAudioOutPtr (0)[31], 0.0f, 0.05f);
    node->Release();
}

TEST_F (LinearAmplifiers, AmpMReachesItsTargetAndSilenceIsWritten)
{
    BlockContext ctx (1, 32);
    auto* node = VAmpM::New();
    node->InitializeSongInfo (&ctx.info, VDSPNode::kNodeMono);
    Buffer in (kMaxBlock);
    for (int k = 0; k < kMaxBlock; ++k)
        in[k] = 0.5f;
    node->SetAudioInP (0, in.get());
    for (int b = 0; b < 20; ++b)
        node->ProcessBuffer (&ctx.info);
    const float* out1 = node->GetAudioOutPtr (0);
    const float* out2 = node->GetAudioOutPtr (1);
    EXPECT_NEAR (out1[31], 0.5f, 1e-3f); // "0 dB"
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (out1[k], out2[k]);
    // A short block still lands the ramp on the target.
    node->ControlInNamed ("Amp")->SetValue (-10.0f);
    ctx.info.SetBlockLength (8, false);
    node->ProcessBuffer (&ctx.info);
    EXPECT_EQ (node->Voices()[0].ramp, 0.0f);
    // Silent input with zero gain: the outputs carry zeros, not the last block.
    for (int b = 0; b < 40; ++b)
        node->ProcessBuffer (&ctx.info);
    std::fill (in.data.Data(), in.data.Data() + kMaxBlock, 0.0f);
    node->GetAudioOutPtr (0)[0] = 7.0f;
    node->Voices()[0].gain = 0.0f;
    node->ProcessBuffer (&ctx.info);
    EXPECT_EQ (node->GetAudioOutPtr (0)[0], 0.0f);
    node->Release();
}

TEST_F (LinearAmplifiers, PolyVoicesUseTheirOwnLanes)
{
    // As poly nodes, each voice reads and writes its own lane of the rows.
    BlockContext ctx (4, 32);
    auto* m = VAmpM::New();
    auto* gs = VAmpGainS::New();
    m->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
    gs->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
    gs->ControlInNamed ("WetMix")->SetValue (0.0f);
    Buffer in (kMaxBlock * 4);
    for (int k = 0; k < kMaxBlock; ++k)
        for (int v = 0; v < 4; ++v)
            in[k * 4 + v] = 0.1f * static_cast<float> (v + 1);
    m->SetAudioInP (0, in.get());
    gs->SetAudioInP (0, in.get());
    gs->SetAudioInP (1, in.get());
    for (int b = 0; b < 30; ++b)
    {
        m->ProcessBuffer (&ctx.info);
        gs->ProcessBuffer (&ctx.info);
    }
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR (m->GetAudioOutPtr (0)[31 * 4 + v], 0.1f * static_cast<float> (v + 1), 1e-3f) << v;
        EXPECT_EQ (gs->GetAudioOutPtr (0)[31 * 4 + v], in[31 * 4 + v]) << v;
    }
    m->Release();
    gs->Release();
}

TEST_F (LinearAmplifiers, ClassesAreFoundByName)
{
    EXPECT_EQ (RegisterAmplifierClasses(), 0);
    for (const char* name : { "VAmpM", "VAmpS", "VAmpGainS", "VAmpOTAD", "VAmpOTADS", "VAudioMixDSyn", "VAudioMixDPost" })
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (name);
        ASSERT_NE (cls, nullptr) << name;
        VFoundation::VObject* object = cls->NewInstance();
        ASSERT_NE (object, nullptr) << name;
        EXPECT_TRUE (object->IsKindOfClass (VDSPNode::TheClass())) << name;
        object->Release();
    }
    auto* s = VAmpS::New();
    auto* gs = VAmpGainS::New();
    EXPECT_STREQ (s->GetDescriptorString(), gs->GetDescriptorString());
    EXPECT_EQ (gs->ControlInIndex ("WetMix"), 3);
    EXPECT_EQ (gs->ControlInIndex ("Nope"), -1);
    s->Release();
    gs->Release();
    auto* ota = VAmpOTADS::New();
    EXPECT_EQ (ota->AudioInCount(), 5);
    EXPECT_EQ (ota->AudioOutCount(), 4);
    EXPECT_EQ (ota->ControlInCount(), 4);
    EXPECT_NEAR (ota->ControlInNamed ("Amp")->GetValue(), 0.0234225f, 1e-4f);
    EXPECT_NEAR (ota->ControlInNamed ("Amp")->GetMax(), 5.9798f, 1e-3f);
    ota->Release();
}
} // namespace
