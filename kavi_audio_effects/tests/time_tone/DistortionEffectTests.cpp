#include "TimeToneTestSupport.h"

#include "kavi_audio_effects/distortion/DistortionProcessor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kavi;
using namespace kavi::timetone::test;

namespace
{
// Runs one type over a chunk at a fixed drive.
std::vector<float> distort (int type, float drive, std::vector<float> input)
{
    distortion::PluginProcessor d;
    d.prepareToPlay (48000.0, 256);
    d.typeIndex = type;
    d.driveCurrent = d.driveTarget = drive;
    std::vector<float> right = input;
    d.distortChunk (input.data(), right.data(), static_cast<int> (input.size()));
    return input;
}

std::vector<float> ramp (int n, float from, float to)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = from + (to - from) * static_cast<float> (i) / static_cast<float> (n - 1);
    return v;
}
} // namespace

TEST (DistortionEffect, Texts)
{
    distortion::PluginProcessor d;
    EXPECT_EQ (valueOf (d, "distortionType", "Clip"), 13.0f);
    EXPECT_EQ (valueOf (d, "distortionType", "clip"), 0.0f);
    EXPECT_EQ (textOf (d, "distortionType", 24.0f), "Samplerate Reducer");
    EXPECT_EQ (textOf (d, "drive", 0.404f), "40");
    EXPECT_NEAR (valueOf (d, "drive", "40"), 0.4f, 1e-6f);
    EXPECT_EQ (valueOf (d, "active", "Bypassed"), 0.0f);
    EXPECT_EQ (valueOf (d, "active", "inactive"), 1.0f);
    EXPECT_EQ (param (d, "lowCut").getCurrentValueAsText(), "22.00 Khz");
    EXPECT_EQ (param (d, "highCut").getCurrentValueAsText(), "20.00 Hz");
}

TEST (DistortionEffect, PolyTypesStayFiniteWhereTheirCurveIsUndefined)
{
    for (int type : { 19, 20 })
    {
        // the gained input plus 1e-8 is exactly 0, and just beside it
        const auto out = distort (type, 0.0f, { -1.0e-8f, -1.0e-8f + 1.0e-15f, 0.0f, 0.5f });
        for (float v : out)
            EXPECT_TRUE (std::isfinite (v)) << type;
        EXPECT_EQ (out[0], 0.0f);
    }
}

TEST (DistortionEffect, TypeLaws)
{
    const auto input = ramp (101, -2.0f, 2.0f);
    for (float v : distort (16, 0.7f, input)) // "Clip Half"
        EXPECT_GE (v, 0.0f);
    const auto rectify = distort (15, 1.0f, input); // "Clip Rectify": gain 10, symmetric
    EXPECT_EQ (rectify.front(), -1.0f);
    EXPECT_EQ (rectify.back(), 1.0f);
    EXPECT_NEAR (distort (15, 1.0f, { 0.05f })[0], 0.5f, 1e-6f);
    for (float v : distort (23, 1.0f, input)) // "Bit Reducer" at full drive
        EXPECT_EQ (v * 4.0f, std::floor (v * 4.0f));

    // "Samplerate Reducer": every sample at drive 0, every 101st at drive 1
    const auto steps = ramp (303, 0.0f, 1.0f);
    EXPECT_EQ (distort (24, 0.0f, steps), steps);
    const auto held = distort (24, 1.0f, steps);
    std::vector<size_t> changes;
    for (size_t i = 1; i < held.size(); ++i)
        if (held[i] != held[i - 1])
            changes.push_back (i);
    EXPECT_EQ (changes, (std::vector<size_t> { 100, 201, 302 }));

    for (int type = 0; type <= 24; ++type)
        for (float drive : { 0.0f, 0.5f, 1.0f })
            for (float v : distort (type, drive, ramp (64, -4.0f, 4.0f)))
                ASSERT_TRUE (std::isfinite (v)) << type << " " << drive;
}

TEST (DistortionEffect, FreshInstanceFadesIn)
{
    distortion::PluginProcessor d;
    d.prepareToPlay (48000.0, 512);
    auto buffer = noise (2, 512, 3, 0.2f);
    const auto input = buffer;
    render (d, buffer, 512);
    EXPECT_EQ (buffer.getSample (0, 0), input.getSample (0, 0)); // the fade starts at the input
    EXPECT_NE (buffer.getSample (0, 300), input.getSample (0, 300));
}
