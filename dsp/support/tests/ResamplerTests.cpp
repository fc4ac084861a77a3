#include "dsp/support/ResamplerFixed.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using VDSP::ResamplerFixed;

namespace
{
std::vector<float> sine (double frequency, double rate, int count, double amplitude = 0.8)
{
    std::vector<float> s (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * 3.141592653589793 * frequency * i / rate));
    return s;
}

/** Feeds `input` through the resampler in blocks whose destination sizes
    cycle through `blocks`, each block taking exactly the source count asked
    for. Returns the output; stops when the input runs short. */
std::vector<float> run (ResamplerFixed& r, const std::vector<float>& input, const std::vector<int>& blocks,
                        int totalOut)
{
    std::vector<float> out;
    size_t readPos = 0;
    size_t b = 0;
    while (static_cast<int> (out.size()) < totalOut)
    {
        const int n = std::min (blocks[b++ % blocks.size()], totalOut - static_cast<int> (out.size()));
        const int need = r.GetCountSrcFromCountDst (n);
        if (readPos + static_cast<size_t> (need) > input.size())
            break;
        std::vector<float> src (input.begin() + static_cast<long> (readPos),
                                input.begin() + static_cast<long> (readPos) + need);
        std::vector<float> dst (static_cast<size_t> (n) + 8, 12345.0f);
        r.Resample (dst.data(), src.data());
        EXPECT_EQ (dst[static_cast<size_t> (n)], 12345.0f) << "wrote past the block";
        out.insert (out.end(), dst.begin(), dst.begin() + n);
        readPos += static_cast<size_t> (need);
    }
    return out;
}

float peak (const std::vector<float>& v, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max (p, std::fabs (v[i]));
    return p;
}
} // namespace

TEST (Resampler, HalfBandDesignsGiveTheirCoefficients)
{
    const std::vector<std::vector<float>> expected = {
        { 0.0288172f, 0.1092276f, 0.2257931f, 0.3598852f, 0.4956542f, 0.6232501f, 0.7392117f, 0.8453556f, 0.9475580f },
        { 0.0284144f, 0.1139334f, 0.2590613f, 0.4738722f, 0.7870194f },
        { 0.0559074f, 0.2435296f, 0.6471531f },
        { 0.1072389f, 0.5310306f },
        { 0.1059856f, 0.5286515f },
        { 0.1056758f, 0.5280607f },
        { 0.3333835f },
        { 0.3333835f },
    };
    ResamplerFixed r;
    for (int k = 0; k < 8; ++k)
    {
        for (const auto* stage : { r.GetUpStage (k), r.GetDownStage (k) })
        {
            ASSERT_EQ (stage->coefficientCount(), static_cast<int> (expected[static_cast<size_t> (k)].size())) << k;
            for (int j = 0; j < stage->coefficientCount(); ++j)
                EXPECT_NEAR (stage->coefficientData()[j], expected[static_cast<size_t> (k)][static_cast<size_t> (j)], 1e-6f)
                    << "design " << k << " coefficient " << j;
        }
    }
}

TEST (Resampler, PlansChainsForRatios)
{
    struct Case
    {
        double src, dst;
        int mode, stages;
        bool interpolate;
        double step;
        int firstDesign; // coefficient count of the first chain stage (0: none)
        int srcFor64;
    };
    const Case cases[] = {
        { 44100, 44100, 0, 0, false, 1.0, 0, 64 },
        { 88200, 44100, 2, 1, false, 1.0, 9, 128 },
        { 176400, 44100, 2, 2, false, 1.0, 5, 256 },
        { 352800, 44100, 2, 3, false, 1.0, 3, 512 }, // an exact octave ratio needs no interpolator
        { 44100, 88200, 1, 1, false, 1.0, 9, 32 },
        { 44100, 176400, 1, 2, false, 1.0, 9, 16 },
        { 48000, 44100, 0, 0, true, 48000.0 / 44100.0, 0, 70 },
        { 44100, 48000, 1, 1, true, 88200.0 / 48000.0, 9, 59 },
        { 96000, 44100, 2, 1, true, 48000.0 / 44100.0, 9, 140 },
    };
    for (const auto& c : cases)
    {
        ResamplerFixed r;
        r.Init (c.src, c.dst, 512);
        SCOPED_TRACE (testing::Message() << c.src << " -> " << c.dst);
        EXPECT_EQ (r.GetMode(), c.mode);
        EXPECT_EQ (r.GetStageCount(), c.stages);
        EXPECT_EQ (r.IsInterpolating(), c.interpolate);
        EXPECT_NEAR (r.GetStep(), c.step, 1e-12);
        if (c.firstDesign > 0)
        {
            EXPECT_EQ (r.GetChainStage (0)->coefficientCount(), c.firstDesign);
        }
        EXPECT_EQ (r.GetCountSrcFromCountDst (64), c.srcFor64);
    }

    // Down-sampling runs the steepest stage last.
    ResamplerFixed r;
    r.Init (176400, 44100, 64);
    EXPECT_EQ (r.GetChainStage (0), r.GetDownStage (1));
    EXPECT_EQ (r.GetChainStage (1), r.GetDownStage (0));
}

TEST (Resampler, EqualRatesCopyTheBlock)
{
    ResamplerFixed r;
    r.Init (48000, 48000, 32);
    auto in = sine (1000, 48000, 32);
    std::vector<float> out (32, 0.0f);
    ASSERT_EQ (r.GetCountSrcFromCountDst (32), 32);
    r.Resample (out.data(), in.data());
    EXPECT_EQ (out, in);
    r.GetCountSrcFromCountDst (32);
    r.Resample (in.data(), in.data()); // in place: nothing to do
    EXPECT_EQ (out, in);
}

TEST (Resampler, BlockSizeDoesNotChangeTheOutput)
{
    const std::pair<double, double> ratios[] = { { 88200, 44100 }, { 44100, 88200 }, { 48000, 44100 },
                                                 { 44100, 48000 }, { 96000, 44100 }, { 44100, 192000 },
                                                 { 22050, 44100 * 3 } };
    for (const auto& [src, dst] : ratios)
    {
        SCOPED_TRACE (testing::Message() << src << " -> " << dst);
        const auto input = sine (440, src, 40000);
        ResamplerFixed one, many;
        one.Init (src, dst, 4096);
        many.Init (src, dst, 4096);
        const int total = 3000;
        const auto a = run (one, input, { 4096 }, total);
        // Octave-only up-sampling makes 2^stages outputs per input sample, so
        // its blocks come in whole multiples of that.
        const int unit = (many.GetMode() == 1 && ! many.IsInterpolating()) ? (1 << many.GetStageCount()) : 1;
        std::vector<int> blocks;
        for (int n : { 1, 7, 64, 13, 256, 3, 100 })
            blocks.push_back (n * unit);
        const auto b = run (many, input, blocks, total);
        ASSERT_EQ (a.size(), b.size());
        ASSERT_GE (a.size(), static_cast<size_t> (total));
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1e-5f) << i;
    }
}

TEST (Resampler, PassesTheBandAndRejectsImages)
{
    {
        // 2x down: a 1 kHz tone passes, a 30 kHz tone (above the new Nyquist) is removed.
        ResamplerFixed pass, stop;
        pass.Init (88200, 44100, 256);
        stop.Init (88200, 44100, 256);
        EXPECT_NEAR (peak (run (pass, sine (1000, 88200, 20000), { 256 }, 8000), 1000), 0.8f, 0.01f);
        EXPECT_LT (peak (run (stop, sine (30000, 88200, 20000), { 256 }, 8000), 1000), 0.001f);
    }
    {
        // Up by a non-octave ratio: the tone keeps its level.
        ResamplerFixed up;
        up.Init (44100, 48000, 256);
        EXPECT_NEAR (peak (run (up, sine (1000, 44100, 20000), { 256 }, 8000), 1000), 0.8f, 0.01f);
    }
}

TEST (Resampler, StereoMatchesTwoMonoRuns)
{
    const auto left = sine (300, 44100, 4000);
    const auto right = sine (5000, 44100, 4000, 0.3);
    ResamplerFixed stereo, monoL, monoR;
    for (auto* r : { &stereo, &monoL, &monoR })
        r->Init (44100, 96000, 128);
    size_t pos = 0;
    for (int block = 0; block < 10; ++block)
    {
        const int need = stereo.GetCountSrcFromCountDst (128);
        ASSERT_EQ (monoL.GetCountSrcFromCountDst (128), need);
        monoR.GetCountSrcFromCountDst (128);
        std::vector<float> l (left.begin() + static_cast<long> (pos), left.begin() + static_cast<long> (pos) + need);
        std::vector<float> rr (right.begin() + static_cast<long> (pos), right.begin() + static_cast<long> (pos) + need);
        std::vector<float> o1 (128), o2 (128), m1 (128), m2 (128);
        stereo.Resample2 (o1.data(), o2.data(), l.data(), rr.data());
        monoL.Resample (m1.data(), l.data());
        monoR.Resample (m2.data(), rr.data());
        EXPECT_EQ (o1, m1);
        EXPECT_EQ (o2, m2);
        pos += static_cast<size_t> (need);
    }
}

TEST (Resampler, ALargerRatioAfterInitGetsLargerBuffers)
{
    ResamplerFixed r;
    r.Init (44100, 44100, 512);
    const int before = r.GetBufferLength();
    r.UpdateSampleRate (44100, 44100 * 16.5);
    EXPECT_GT (r.GetBufferLength(), before);
    EXPECT_GE (r.GetBufferLength(), 512 * 2);

    // A full block at the new ratio stays inside the buffers and the block.
    const auto input = sine (200, 44100, 2000);
    const auto out = run (r, input, { 512 }, 2048);
    EXPECT_EQ (out.size(), 2048u);
    EXPECT_NEAR (peak (out, 600), 0.8f, 0.02f);

    r.UpdateSampleRate (44100.0 * 256, 44100);
    EXPECT_EQ (r.GetStageCount(), 8);
    const auto input2 = sine (200, 44100.0 * 256, 600000);
    EXPECT_EQ (run (r, input2, { 512 }, 1024).size(), 1024u);
}
