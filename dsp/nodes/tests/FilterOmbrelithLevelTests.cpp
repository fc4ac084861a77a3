// The filter worker against a scalar model of the ladder and the comb, and
// every processor level's build against the SSE2 build.

#include "dsp/nodes/tests/FilterOmbrelithTestSupport.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VCPUInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace VDSP;
using kavi::test::EngineFloatMode;
using kavi::test::OmbrelithRig;
using Dispatch = VDSPNodeDispatch<VFilterOmbrelith>;

namespace
{
float clampf (float x, float lo, float hi) { return std::min (std::max (x, lo), hi); }

float pow2 (float x, bool quartic)
{
    x = clampf (x, -126.0f, 126.0f);
    const float n = std::floor (x);
    const float f = x - n;
    const float p = quartic ? (((0.013534167f * f + 0.052011464f) * f + 0.24144275f) * f + 0.69300383f) * f + 1.0000026f
                            : ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
    return p * std::ldexp (1.0f, static_cast<int> (n));
}

float soft (float x)
{
    const float q = 0.4f * x;
    return x - q * q * q;
}

/** One voice of the filter, scalar, from the filter's equations. */
struct ModelVoice
{
    // ladder
    float res = 0, dcIn = 0, dcMix = 0, dcOut = 0, xPrev = 0, s[4] = {}, cutoff = 0, drive = 1, mix[5] = {}, lastGate = 0;
    bool mixSet = false;
    // comb
    std::vector<float> line = std::vector<float> (4096, 0.0f);
    int pos = 0;
    bool ready = false;
    float delay = 0, fb = 0, histW = 0, loopW = 0, dc = 0, lp1 = 0, lp2 = 0, ol1 = 0, ol2 = 0, oh1 = 0, oh2 = 0;
    float hist[3] = {};

    struct Controls
    {
        float drive, mode, pitch, res, fm[3], gate;
    };

    void gateIn (const Controls& c, const SongInfo& info)
    {
        const float g = clampf (c.gate, -1.0f, 1.0f);
        if (g > lastGate)
        {
            dcIn = dcMix = xPrev = 0.0f;
            std::fill (s, s + 4, 0.0f);
            cutoff = clampf (pow2 (c.pitch, false) * (info.m_referenceFrequency * info.m_inverseInternalSampleRate), 0.0f, 1.0f);
        }
        lastGate = g;
    }

    void ladder (const Controls& c, const SongInfo& info, const float* in, const float* const fm[3], int stride,
                 float* out)
    {
        const float u = info.m_inverseWholeBlockLength;
        const float T = info.m_inverseInternalSampleRate;
        const int row = static_cast<int> (std::floor (clampf (c.mode, 0.0f, 29.0f)));
        float step[5];
        for (int j = 0; j < 5; ++j)
        {
            if (! mixSet)
                mix[j] = 2.0f * VFilterOmbrelith::filter_tap_mix_coeffs[row][j]; // a first block starts at the mode's weights
            step[j] = (2.0f * VFilterOmbrelith::filter_tap_mix_coeffs[row][j] - mix[j]) * 0.1f * u;
        }
        mixSet = true;
        const float cutoffStep =
            (clampf (pow2 (clampf (c.pitch, -12.0f, 12.0f), true) * (info.m_referenceFrequency * T), 0.0f, 1.0f) - cutoff) * u;
        const float driveStep = (std::max (pow2 (std::min (c.drive, 10.0f), false) - 0.016367754f, 0.0f) * 0.5f - drive) * u;
        const float resStep = (std::max (std::min (4.03f * c.res, 32.0f), 0.0f) - res) * u;
        float h[3];
        for (int m = 0; m < 3; ++m)
            h[m] = (pow2 (8.0f * c.fm[m] - 8.0f, true) - 0.00390625f) * T * 48000.0f * info.m_rateRatio;
        const float k = info.m_smoothing[0];
        std::uint32_t seed = 0xfeedfaceu;
        for (int n = 0; n < info.m_blockLength; ++n)
        {
            cutoff += cutoffStep;
            drive += driveStep;
            res += resStep;
            seed = seed * 196314163u + 907633515u;
            const std::uint32_t bits = 0x40000000u | (seed >> 9);
            float r;
            std::memcpy (&r, &bits, 4);
            r -= 3.0f;
            const float nz = (r * (0.03f * info.m_rateScale) + info.m_analogNoise1[n]) * (0.25f * info.m_analogNoiseAmount[0]);

            const float fc = clampf (((fm[0][n * stride] * h[0] + cutoff) + fm[1][n * stride] * h[1]) + fm[2][n * stride] * h[2], 0.0f, 0.2f);
            const float g = 1.0f - pow2 (-9.06472f * fc, true);
            const float a = (((0.393442f * g - 0.131474f) * g + 0.111105f) * g + 0.991549f) * g;
            const float comp = ((-0.22f * g - 0.0408209f) * g - 0.0635353f) * g + 1.00175f;
            const float f = clampf (comp * res * s[3] * 0.4f, -2.0f, 2.0f);
            const float z = (in[n * stride] + nz) * drive - dcIn;
            dcIn += k * z;
            const float x = z - 2.5f * (f - std::fabs (f) * f * 0.25f);
            static const float e[4] = { 0.0f, 0.039166667f, 0.041666668f, 0.040833335f };
            float prevIn = xPrev, newIn = x;
            for (int i = 0; i < 4; ++i)
            {
                float t = clampf (0.74f * newIn + 0.26f * prevIn - s[i] + nz, -12.0f, 12.0f);
                t = t + t * t * t * (std::fabs (t) * 0.00028935185f - 0.0069444445f);
                const float shaped = i == 0 ? t + t * t * -0.5f * 0.083333336f : t - t * t * e[i];
                prevIn = s[i];
                s[i] += a * shaped;
                newIn = s[i];
            }
            const float m = (mix[4] * s[3] - dcMix) + ((mix[3] * s[2] + mix[2] * s[1]) + (mix[1] * s[0] + mix[0] * x));
            dcMix += k * m;
            float o = soft (clampf (m, -2.281f, 2.281f));
            o = soft (o) - dcOut;
            dcOut += k * o;
            out[n * stride] = o;
            xPrev = x;
            for (int j = 0; j < 5; ++j)
                mix[j] += step[j];
        }
    }

    void comb (const Controls& c, int ci, float noiseAmount, const SongInfo& info, const float* in, int stride, float* out)
    {
        const bool damped = (ci & 1) != 0, high = ci == 3 || ci == 7, low = ci == 2 || ci == 6;
        const float sign = ci > 3 ? -1.0f : 1.0f;
        float f = std::max (1.0f, info.m_referenceFrequency * std::exp2 (c.pitch));
        if (damped)
            f *= 1.05f;
        if (sign < 0)
            f *= 2.0f;
        const float r = clampf (c.res - 1.0f, -1.0f, 1.0f);
        float h = std::min (r * r * r + 1.0f, 1.2f);
        h = h * h * 1.025f;
        const float w = 1.0f / (h + 1.0f);
        const float D = info.m_internalSampleRate / f, G = sign * h, W1 = 0.5f * w * w, W2 = w * (0.5f * sign);
        if (! ready)
        {
            ready = true;
            pos = 1;
            delay = D;
            fb = G;
        }
        const float u = info.m_inverseWholeBlockLength;
        const float dStep = (D - delay) * u * 0.5f, gStep = (G - fb) * u, w1Step = (W1 - histW) * u, w2Step = (W2 - loopW) * u;
        const float v = 1.0f / std::max (delay, 9.99999975e-06f);
        const float kL = std::min (32 * v, 0.7f), kO = std::min (16 * v, 0.7f), kH = std::min (4 * v, 0.7f),
                    kD = std::min (0.25f * v, 0.7f);
        const float s2 = 2.0f * noiseAmount;
        for (int n = 0; n < info.m_blockLength; ++n)
        {
            const float x = soft (soft (clampf (in[n * stride], -2.2809999f, 2.2809999f)));
            pos = (pos + 1) & 4095;
            delay += dStep;
            fb += gStep;
            histW += w1Step;
            loopW += w2Step;
            const int i = static_cast<int> (std::floor (delay));
            const float t = 1.0f - (delay - static_cast<float> (i));
            auto at = [&] (int back) { return line[static_cast<size_t> ((pos - back) & 4095)]; };
            const float d0 = at (i + 2), d1 = at (i + 1), d2 = at (i), d3 = at (i - 1);
            const float c1 = ((d2 - d0 * 0.333333343f) - d1 * 0.5f) - d3 * 0.166666672f;
            const float c2 = (d0 + d2) * 0.5f - d1;
            const float c3 = (d1 - d2) * 0.5f + (d3 - d0) * 0.166666672f;
            const float y = ((c3 * t + c2) * t + c1) * t + d1;
            const float e = y - dc;
            dc = kD * e + dc;
            lp1 = kL * e + (1.0f - kL) * lp1;
            lp2 = kL * lp1 + (1.0f - kL) * lp2;
            const float q = damped ? lp2 : e;
            ol1 = (loopW * q + histW * hist[2] - ol1) * kO + ol1;
            ol2 = (ol1 - ol2) * kO + ol2;
            const float a = low ? ol2 : q;
            oh1 = (a - oh1) * kH + oh1;
            const float b = a - oh1;
            oh2 = (b - oh2) * kH + oh2;
            out[n * stride] = high ? b - oh2 : a;
            const float zw = soft (soft (clampf ((s2 * info.m_analogNoise1[n] + x) + (fb + s2 * info.m_analogNoise2[n]) * q,
                                                 -2.2809999f, 2.2809999f)));
            line[static_cast<size_t> (pos)] = zw;
            hist[2] = hist[1];
            hist[1] = hist[0];
            hist[0] = zw;
        }
    }
};

/** Per-voice controls of a scenario block. */
using Controls = ModelVoice::Controls;
Controls controlsOf (OmbrelithRig& rig, int v)
{
    Controls c;
    c.drive = rig.port (OmbrelithRig::kDrive).GetVoiceValue (v);
    c.mode = rig.port (OmbrelithRig::kMode).GetVoiceValue (v);
    c.pitch = rig.port (OmbrelithRig::kPitch).GetVoiceValue (v);
    c.res = rig.port (OmbrelithRig::kRes).GetVoiceValue (v);
    for (int m = 0; m < 3; ++m)
        c.fm[m] = rig.port (OmbrelithRig::kFm1 + m).GetVoiceValue (v);
    c.gate = rig.port (OmbrelithRig::kGate).GetVoiceValue (v);
    return c;
}

/** Scenario: per-voice settings that vary by voice and block. */
/** scenario -1 runs the ladder, 0 to 7 that comb index (from voice 0's mode). */
void setBlock (OmbrelithRig& rig, int block, int scenario)
{
    const bool comb = scenario >= 0;
    const int voices = rig.rowLanes;
    for (int v = 0; v < voices; ++v)
    {
        rig.set (OmbrelithRig::kDrive, v, -0.95f + 0.4f * static_cast<float> (v % 5));
        if (comb)
            rig.set (OmbrelithRig::kMode, v, static_cast<float> (22 + (scenario + v * 3) % 8)); // voice 0's decides
        else
            rig.set (OmbrelithRig::kMode, v, static_cast<float> ((v * 5 + block) % 22) + 0.3f);
        rig.set (OmbrelithRig::kPitch, v, -1.5f + 0.37f * static_cast<float> (v % 9) + (block >= 3 ? 0.6f : 0.0f));
        rig.set (OmbrelithRig::kRes, v, 0.13f * static_cast<float> (v % 11));
        for (int m = 0; m < 3; ++m)
            rig.set (OmbrelithRig::kFm1 + m, v, 0.2f * static_cast<float> ((v + m) % 6));
        rig.set (OmbrelithRig::kGate, v, (block == 0 || (block == 4 && v % 2 == 0)) ? 1.0f : (block == 3 ? 0.0f : 0.6f));
    }
}

using Runner = void (*) (VFilterOmbrelith*, const SongInfo*);

/** Runs `blocks` blocks of the scenario through `run`; returns the "Out"
    rows of every block (voices lanes each). */
std::vector<float> runScenario (int voices, int scenario, int blocks, Runner run, float fmScale = 0.3f)
{
    OmbrelithRig rig (voices);
    std::vector<float> result;
    for (int b = 0; b < blocks; ++b)
    {
        setBlock (rig, b, scenario);
        rig.fillInputs (b, 0.8f, fmScale);
        {
            EngineFloatMode rounding;
            run (rig.node, &rig.info);
        }
        result.insert (result.end(), rig.out(), rig.out() + rig.info.m_blockLength * voices);
    }
    return result;
}

/** The same scenario through the scalar model, voice by voice. */
std::vector<float> runModel (int voices, int scenario, int blocks, float fmScale = 0.3f)
{
    OmbrelithRig rig (voices);
    std::vector<ModelVoice> model (static_cast<size_t> (voices));
    const bool comb = scenario >= 0;
    std::vector<float> result;
    for (int b = 0; b < blocks; ++b)
    {
        setBlock (rig, b, scenario);
        rig.fillInputs (b, 0.8f, fmScale);
        EngineFloatMode rounding;
        const int ci = static_cast<int> (std::floor (clampf (rig.port (OmbrelithRig::kMode).GetVoiceValue (0), 0.0f, 29.0f) + 0.5f)) - 22;
        for (int v = 0; v < voices; ++v)
        {
            const Controls c = controlsOf (rig, v);
            model[static_cast<size_t> (v)].gateIn (c, rig.info);
            const float* fm[3] = { rig.inputs[1].Data() + v, rig.inputs[2].Data() + v, rig.inputs[3].Data() + v };
            if (comb)
                model[static_cast<size_t> (v)].comb (c, ci, rig.info.m_analogNoiseAmount[v], rig.info, rig.inputs[0].Data() + v, voices,
                                                     rig.out() + v);
            else
                model[static_cast<size_t> (v)].ladder (c, rig.info, rig.inputs[0].Data() + v, fm, voices, rig.out() + v);
        }
        result.insert (result.end(), rig.out(), rig.out() + rig.info.m_blockLength * voices);
    }
    return result;
}

bool levelAvailable (int level)
{
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    const int have = VFoundation::VCPUInfo::GetSIMDSupport();
    return have >= 1 && have <= 4 && level <= have;
}

struct LevelEntry
{
    int level;
    Runner row32;
    Runner row4;
};
const LevelEntry kLevels[] = {
    { 1, &Dispatch::ProcessBufferSSE2, &kavi::test::RunOmbrelithRow4_SSE2 },
    { 2, &Dispatch::ProcessBufferSSE4, &kavi::test::RunOmbrelithRow4_SSE4 },
    { 3, &Dispatch::ProcessBufferAVX, &kavi::test::RunOmbrelithRow4_AVX },
    { 4, &Dispatch::ProcessBufferFMA, &kavi::test::RunOmbrelithRow4_FMA },
};

class FilterOmbrelithLevels : public kavi::test::DSPLevelFixture
{
};
} // namespace

TEST_F (FilterOmbrelithLevels, Sse2BuildFollowsTheScalarModelOfLadderAndComb)
{
    // The ladder, then every comb mode.
    for (const int scenario : { -1, 0, 1, 2, 3, 4, 5, 6, 7 })
    {
        SCOPED_TRACE (testing::Message() << "scenario " << scenario);
        const auto model = runModel (32, scenario, 6);
        const auto built = runScenario (32, scenario, 6, &Dispatch::ProcessBufferSSE2);
        ASSERT_EQ (model.size(), built.size());
        float peak = 0.0f;
        for (size_t i = 0; i < model.size(); ++i)
        {
            ASSERT_NEAR (built[i], model[i], 2e-6f + 1e-5f * std::fabs (model[i])) << "element " << i;
            peak = std::max (peak, std::fabs (model[i]));
        }
        EXPECT_GT (peak, 0.01f); // the scenario makes sound
    }
}

TEST_F (FilterOmbrelithLevels, EveryLevelAndRowWidthMatchesTheSse2Build)
{
    for (const int scenario : { -1, 0, 5, 6, 3 })
    {
        const bool comb = scenario >= 0;
        const auto reference32 = runScenario (32, scenario, 6, &Dispatch::ProcessBufferSSE2);
        const auto reference4 = runScenario (4, scenario, 6, &kavi::test::RunOmbrelithRow4_SSE2);
        // The first four voices of the wide rows are the voices of the narrow rows.
        for (size_t s = 0; s < reference4.size() / 4; ++s)
            for (size_t v = 0; v < 4; ++v)
                ASSERT_EQ (reference4[s * 4 + v], reference32[s * 32 + v]) << "sample " << s << " voice " << v;
        for (const auto& entry : kLevels)
        {
            if (! levelAvailable (entry.level))
                continue;
            SCOPED_TRACE (testing::Message() << "scenario " << scenario << " level " << entry.level);
            // Only the ladder's fused multiply-adds at the FMA level change results.
            const float tolerance = entry.level == 4 && ! comb ? 1e-4f : 0.0f;
            const auto wide = runScenario (32, scenario, 6, entry.row32);
            const auto narrow = runScenario (4, scenario, 6, entry.row4);
            for (size_t i = 0; i < wide.size(); ++i)
                ASSERT_NEAR (wide[i], reference32[i], tolerance) << "row 32, element " << i;
            for (size_t i = 0; i < narrow.size(); ++i)
                ASSERT_NEAR (narrow[i], reference4[i], tolerance) << "row 4, element " << i;
        }
    }
}
