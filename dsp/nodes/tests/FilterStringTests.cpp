// VFilterString: one voice against a scalar model of the resonator sections,
// the mode, power and mix laws, the stereo pair of an insert slot, the display
// and registration.

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/framework/VDSPSlotNodeState.h"
#include "dsp/nodes/VFilterString.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/support/VAnalog.h"
#include "foundation/VArray.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <xmmintrin.h>

using namespace VDSP;
using kavi::test::EngineFloatMode;

namespace
{
constexpr int kMaxBlock = 64;

/** A node with `voices` voices (the row width) at 48 kHz. */
struct Rig
{
    explicit Rig (int voices = 1, int block = 48) : lanes (voices)
    {
        info.Initialize (0, voices, kMaxBlock, 192000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (block, true);
        info.m_voicesToProcess = voices;
        for (int v = 0; v < voices; ++v)
        {
            info.m_voiceLevels[v] = 1.0f;
            info.SetAnalogNoise (v, 0.5f + 0.05f * static_cast<float> (v));
        }
        for (int n = 0; n < kMaxBlock; ++n)
            info.m_analogNoise1[n] = 0.02f * static_cast<float> ((n * 7) % 13 - 6);
        node = VFilterString::New();
        node->InitializeSongInfo (&info, voices > 1 ? VDSPNode::kNodePoly : VDSPNode::kNodeMono);
        input.init (kMaxBlock * voices, 0.0f);
        node->SetAudioInP (0, input.Data());
    }
    ~Rig() { node->Release(); }
    Rig (const Rig&) = delete;
    Rig& operator= (const Rig&) = delete;

    SPortControlIn& port (int i) { return *node->ControlIn (i); }
    float* out() { return node->GetAudioOutPtr (0); }
    void fillInput (int block)
    {
        for (int n = 0; n < kMaxBlock; ++n)
            for (int v = 0; v < lanes; ++v)
            {
                const float phase = static_cast<float> ((block * kMaxBlock + n) * (3 + v)) * 0.37f;
                input[n * lanes + v] = 0.6f * std::sin (phase) + ((n + v) % 9 == 0 ? 0.5f : 0.0f);
            }
    }

    int lanes;
    SongInfo info;
    VFilterString* node = nullptr;
    VFoundation::VArray1<float> input;
};

//==============================================================================
// Scalar model from the resonator equations.
float clampf (float x, float lo, float hi) { return std::min (std::max (x, lo), hi); }

float pow2 (float x)
{
    const float n = std::floor (x - 0.5f);
    const float f = x - n;
    return (((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f) * std::ldexp (1.0f, static_cast<int> (n));
}

float P (float x) { return x + x * x * x * (0.0023148148f * std::fabs (x) - 0.027777778f); }

float L (float b)
{
    const float m = std::floor (clampf (32.0f * b, -1022.0f, 1022.0f));
    const float* T = VAnalog::ms_diodelim_tab + 1024;
    const int k = static_cast<int> (m);
    return T[k] + (T[k + 1] - T[k]) * (32.0f * b - m);
}

struct Model
{
    float lp[8] = {}, hp[8] = {}, b[8] = {}, ePrev[8] = {}, y[8] = {}, carry = 0;
    std::uint32_t rng[4] = { 0xfeedfaceu, 0xfeedfaceu, 0xfeedfaceu, 0xfeedfaceu };

    /** One block of one voice; controls are the port values. */
    void block (const float* c, const SongInfo& info, float noiseAmount, const float* in, float* out, int stride)
    {
        const int N = info.m_blockLength;
        const float scale = pow2 (clampf (c[2], -16.0f, 16.0f));
        float freq[4], amp[4];
        for (int k = 0; k < 4; ++k)
        {
            freq[k] = scale * pow2 (clampf (c[3 + k] + 1.0f, -126.0f, 126.0f));
            amp[k] = clampf (pow2 (clampf (c[8 + k], -10.0f, 10.0f)) - 0.016367754f, 0.0f, 4.0f);
        }
        const float R = c[7], wet = c[12], dry = 1.0f - wet;
        const bool notch = c[1] >= 0.5f;

        std::vector<float> noise[4];
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < N; ++i)
            {
                float sum = 0.0f;
                for (int d = 0; d < 4; ++d)
                {
                    const std::uint32_t bits = (rng[k] >> 9) | 0x40000000u;
                    rng[k] = rng[k] * 196314163u + 907633515u;
                    float r;
                    std::memcpy (&r, &bits, 4);
                    sum += r - 3.0f;
                }
                noise[k].push_back (clampf ((sum * 0.05f * info.m_rateScale + info.m_analogNoise1[i]) * 0.25f * noiseAmount, -1.0f, 1.0f));
            }

        float gr[4], gs[4], qs[4], G[4];
        for (int k = 0; k < 4; ++k)
        {
            const float w = clampf (freq[k] * info.m_inverseInternalSampleRate, 0.0f, 0.22f);
            gr[k] = 6.2831855f * w - 10.335425f * (w * w * w);
            const float d = clampf (2.0f - 2.04f * R, -1.0f, 2.0f);
            const float u = std::max (0.0f, d) * (gr[k] * gr[k]) / 6.0f;
            gs[k] = gr[k] - u;
            qs[k] = d - u;
            const float m = std::max (0.0f, 1.0f - 0.6666667f * R);
            G[k] = 2.0f * (m * m) * amp[k];
        }
        float g[8], q[8];
        const int notchOf[8] = { 0, 0, 1, 1, 2, 2, 3, 3 };
        const int formantOf[8] = { -1, 0, 0, 1, 1, 2, 2, 3 };
        for (int j = 0; j < 8; ++j)
        {
            const int r = notch ? notchOf[j] : formantOf[j];
            g[j] = r < 0 ? gr[0] - gr[0] * gr[0] / 6.0f : gs[r];
            q[j] = r < 0 ? 1.0f - gr[0] * gr[0] / 6.0f : qs[r];
        }

        for (int i = 0; i < N; ++i)
        {
            const float x = in[i * stride];
            float input[8];
            input[0] = x * 0.5f;
            for (int j = 1; j < 8; ++j)
                input[j] = notch ? y[j - 1] : (j == 7 ? carry : (j % 2 == 1 ? y[0] : y[j - 1]));
            for (int j = 0; j < 8; ++j)
            {
                const float nz = noise[j % 4][static_cast<size_t> (i)];
                lp[j] += g[j] * P (clampf (b[j] + nz, -6.0f, 6.0f));
                hp[j] = input[j] - (b[j] - L (b[j])) - q[j] * b[j] - lp[j];
                b[j] += g[j] * P (clampf (nz + hp[j], -6.0f, 6.0f));
                const float e = notch ? lp[j] + hp[j] : (j == 0 ? hp[j] : b[j]);
                y[j] = e + 0.25f * g[j] * (ePrev[j] - e);
                ePrev[j] = e;
            }
            carry = -hp[0];
            const float wetPart = notch ? y[7] : G[0] * y[2] + G[1] * y[4] + G[2] * y[6] + G[3] * y[7];
            out[i * stride] = dry * x + 2.0f * wet * wetPart;
        }
    }
};

/** Port values of a scenario block (mode and values change per block). */
void setPorts (Rig& rig, int block, bool notch)
{
    const float values[13] = { 1.0f,
                               notch ? 1.0f : 0.0f,
                               -0.2f + 0.1f * static_cast<float> (block),
                               std::log2 (180.0f) - 1.0f,
                               std::log2 (650.0f) - 1.0f,
                               std::log2 (2400.0f + 3000.0f * static_cast<float> (block)) - 1.0f, // past 0.22 x rate later
                               std::log2 (1100.0f) - 1.0f,
                               block == 2 ? 1.2f : 0.9f, // past 98 %: negative damping
                               0.0f,
                               -0.4f,
                               -1.0f,
                               -10.0f, // -oo dB
                               block == 1 ? 0.5f : 1.0f };
    for (int i = 0; i < 13; ++i)
        rig.port (i).SetValue (values[i]);
}

class FilterStringTest : public kavi::test::DSPLibraryFixture
{
};
} // namespace

TEST_F (FilterStringTest, FollowsTheScalarModelInBothModes)
{
    for (const bool notch : { false, true })
    {
        SCOPED_TRACE (notch ? "notch" : "formant");
        Rig rig;
        Model model;
        std::vector<float> expected (kMaxBlock);
        float peak = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            setPorts (rig, block, notch);
            rig.fillInput (block);
            EngineFloatMode rounding;
            float c[13];
            for (int i = 0; i < 13; ++i)
                c[i] = rig.port (i).GetValue();
            model.block (c, rig.info, rig.info.m_analogNoiseAmount[0], rig.input.Data(), expected.data(), 1);
            rig.node->ProcessBuffer (&rig.info);
            for (int i = 0; i < rig.info.m_blockLength; ++i)
            {
                ASSERT_EQ (rig.out()[i], expected[static_cast<size_t> (i)]) << "block " << block << " sample " << i;
                peak = std::max (peak, std::fabs (rig.out()[i] - rig.input[i]));
            }
        }
        EXPECT_GT (peak, 0.01f); // the resonators act
    }
}

TEST_F (FilterStringTest, CoefficientLawsAtTheirLimits)
{
    StringFilterVars vars;
    const float amps[4] = { 1.0f, 1.0f, 1.0f, 0.0f };
    // Res 97 %: d = 2 - 2.04 x 0.97 = 0.0212; at 150 % d stops at -1.
    struct Case
    {
        float res, damping;
    };
    for (const Case& c : { Case { 0.97f, 0.0212f }, Case { 1.0f, -0.04f }, Case { 1.5f, -1.0f }, Case { 0.0f, 2.0f } })
    {
        const float freqs[4] = { 1000.0f, 1000.0f, 1000.0f, 1000.0f };
        const float res[4] = { c.res, c.res, c.res, c.res };
        vars.Set (freqs, res, amps, 1.0f / 48000.0f, 0.0f, true);
        const float w = 1000.0f / 48000.0f;
        const float g = 6.2831855f * w - 10.335425f * w * w * w;
        const float u = std::max (0.0f, c.damping) * g * g / 6.0f;
        EXPECT_NEAR (vars.q[0], c.damping - u, 1e-5f) << c.res;
        EXPECT_NEAR (vars.g[0], g - u, 1e-6f) << c.res;
        EXPECT_EQ (vars.gains[0], 1.0f);
    }
    // A frequency scaled past 0.22 x rate acts as 0.22 x rate.
    const float res[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    const float high[4] = { 40000.0f, 20000.0f, 10560.0f, 100.0f };
    vars.Set (high, res, amps, 1.0f / 48000.0f, 0.0f, false);
    EXPECT_EQ (vars.g[1], vars.g[3]);
    EXPECT_EQ (vars.g[3], vars.g[5]);
    // Formant gains: 2 max(0, 1 - 2R/3)^2 amp; an "-oo dB" gain is 0.
    EXPECT_NEAR (vars.gains[0], 2.0f * (2.0f / 3.0f) * (2.0f / 3.0f), 1e-5f);
    EXPECT_EQ (vars.gains[3], 0.0f);
}

TEST_F (FilterStringTest, PowerOffAndDryMixPassTheInputExactly)
{
    Rig rig;
    setPorts (rig, 0, false);
    rig.fillInput (0);
    // WetMix 0: the dry input exactly.
    rig.port (VFilterString::kWetMixInput).SetValue (0.0f);
    {
        EngineFloatMode rounding;
        rig.node->ProcessBuffer (&rig.info);
    }
    for (int i = 0; i < rig.info.m_blockLength; ++i)
        ASSERT_EQ (rig.out()[i], rig.input[i]);

    // Power off: a copy of In.
    rig.port (VFilterString::kWetMixInput).SetValue (1.0f);
    rig.port (VFilterString::kPowerInput).SetValue (0.0f);
    std::fill (rig.out(), rig.out() + kMaxBlock, 9.0f);
    rig.node->ProcessBuffer (&rig.info);
    for (int i = 0; i < rig.info.m_blockLength; ++i)
        ASSERT_EQ (rig.out()[i], rig.input[i]);

    // Power off on one shared buffer: nothing is written.
    float* shared = rig.out();
    for (int i = 0; i < kMaxBlock; ++i)
        shared[i] = 0.25f * static_cast<float> (i);
    rig.node->SetAudioInP (0, shared);
    rig.node->ProcessBuffer (&rig.info);
    for (int i = 0; i < kMaxBlock; ++i)
        ASSERT_EQ (shared[i], 0.25f * static_cast<float> (i));
}

TEST_F (FilterStringTest, PolyphonicRowsAndTheStereoSlotPairMatchMonoInstances)
{
    // Four voices on rows of four lanes; each voice is a mono instance of its own.
    Rig poly (4);
    std::vector<std::unique_ptr<Rig>> mono;
    for (int v = 0; v < 4; ++v)
        mono.push_back (std::make_unique<Rig> (1));
    for (int v = 0; v < 4; ++v)
        poly.info.SetAnalogNoise (v, 0.5f); // the mono rigs' voice 0 amount
    for (int block = 0; block < 2; ++block)
    {
        setPorts (poly, block, block == 1);
        poly.fillInput (block);
        for (auto& m : mono)
            setPorts (*m, block, block == 1);
        EngineFloatMode rounding;
        poly.node->ProcessBuffer (&poly.info);
        for (int v = 0; v < 4; ++v)
        {
            Rig& m = *mono[static_cast<size_t> (v)];
            for (int n = 0; n < kMaxBlock; ++n)
                m.input[n] = poly.input[n * 4 + v];
            m.node->ProcessBuffer (&m.info);
            for (int n = 0; n < poly.info.m_blockLength; ++n)
                ASSERT_EQ (poly.out()[n * 4 + v], m.out()[n]) << "voice " << v << " sample " << n;
        }
    }

    // The insert slot's stereo pair: two mono instances, channel by channel.
    VDSPSlotNodeTypes::NodeState state;
    auto pair = state.MakeStereoNodeForClass ("VFilterString");
    ASSERT_TRUE (pair);
    EXPECT_EQ (pair->AudioInCount(), 2);
    EXPECT_EQ (pair->ControlInCount(), 13);
}

TEST_F (FilterStringTest, DisplayDrawsTheResponseOrAFlatLineWhenOff)
{
    Rig rig;
    setPorts (rig, 0, true);
    VFoundation::VArray2<float> points;
    points.SetSize (2, 64);
    const int round = std::fegetround();
    ASSERT_TRUE (rig.node->GetDisplayVisualisation (points, 0));
    EXPECT_EQ (std::fegetround(), round);
    float lo = 10.0f, hi = -10.0f;
    for (int j = 0; j < 64; ++j)
    {
        EXPECT_EQ (points.At (0, j), static_cast<float> (j) / 64.0f);
        lo = std::min (lo, points.At (1, j));
        hi = std::max (hi, points.At (1, j));
        EXPECT_TRUE (std::isfinite (points.At (1, j)));
    }
    EXPECT_GT (hi - lo, 0.05f); // the notches show

    rig.port (VFilterString::kPowerInput).SetValue (0.0f);
    ASSERT_TRUE (rig.node->GetDisplayVisualisation (points, 0));
    for (int j = 0; j < 64; ++j)
        EXPECT_EQ (points.At (1, j), 0.6666667f);
}

TEST_F (FilterStringTest, RegistersByNameWithItsPortsAndDefaults)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName ("VFilterString");
    ASSERT_NE (cls, nullptr);
    VFoundation::VObject* object = cls->NewInstance();
    ASSERT_NE (object, nullptr);
    auto* node = static_cast<VFilterString*> (object);
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Filter/A-FiltString");
    EXPECT_EQ (node->AudioInCount(), 1);
    const char* const names[] = { "Power", "Notch", "FreqScale", "Freq1", "Freq2", "Freq3", "Freq4",
                                  "Res", "Gain1", "Gain2", "Gain3", "Gain4", "WetMix" };
    ASSERT_EQ (node->ControlInCount(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (node->ControlInIndex (names[i]), i);
    EXPECT_NEAR (node->ControlIn (3)->GetValue(), std::log2 (120.0f) - 1.0f, 1e-4f);
    EXPECT_NEAR (node->ControlIn (7)->GetValue(), 0.95f, 1e-6f);
    EXPECT_NEAR (node->ControlIn (7)->GetMax(), 0.97f, 1e-6f);
    EXPECT_NEAR (node->ControlIn (8)->GetValue(), std::log2 (1.0f + 0.016367754f), 1e-4f);
    EXPECT_EQ (node->ControlIn (12)->GetValue(), 1.0f);
    object->Release();
}
