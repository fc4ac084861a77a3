#include "kavi_audio_effects/distortion/DistortionStages.h"
#include "kavi_audio_effects/plugins/Analog.h"
#include "kavi_audio_effects/plugins/MultiFilter.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"
#include "kavi_audio_effects/plugins/StereoOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using kavi::plugins::Analog;
using namespace kavi::plugins;

TEST (AnalogCurves, WorkedValues)
{
    struct Case { const char* name; float (*curve) (float); float at1; float tolerance; };
    const Case cases[] = {
        { "diodelimClip", Analog::diodelimClip, 0.6515f, 5e-4f },
        { "mooglim", Analog::mooglim, 0.9017f, 5e-4f },
        { "otalim", Analog::otalim, 0.9454f, 5e-4f },
        { "otalim1Clip", Analog::otalim1Clip, 0.7127f, 5e-4f },
        { "transisterlim", Analog::transisterlim, 0.9965f, 5e-4f },
        { "otalimSymmetric", Analog::otalimSymmetric, 30.25f, 0.01f },
        { "jfetlimClip", Analog::jfetlimClip, 0.75f, 1e-4f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.curve (0.0f), 0.0f) << c.name;
        EXPECT_NEAR (c.curve (1.0f), c.at1, c.tolerance) << c.name;
        // below the table: entry 0; past the end: the end value; not a number: entry 0
        EXPECT_EQ (c.curve (-100.0f), c.curve (-32.0f)) << c.name;
        EXPECT_EQ (c.curve (40.0f), c.curve (32.03125f)) << c.name;
        EXPECT_EQ (c.curve (std::numeric_limits<float>::quiet_NaN()), c.curve (-32.0f)) << c.name;
    }
    EXPECT_NEAR (Analog::mooglim (100.0f), 2.6205878f, 1e-5f);
    EXPECT_NEAR (Analog::otalimSymmetric (100.0f), 96.871117f, 1e-3f);
    EXPECT_NEAR (Analog::diodelimClip (100.0f), 0.95452917f, 1e-5f);
    EXPECT_NEAR (Analog::transisterlim (100.0f), 2.8506081f, 1e-5f);
}

TEST (AnalogCurves, ShapesOfTheDiodeFamily)
{
    for (float x = -32.0f; x <= 0.0f; x += 0.37f)
        EXPECT_NEAR (Analog::transisterlim (x), x, 1e-4f * std::max (1.0f, std::abs (x))) << x;
    EXPECT_NEAR (Analog::transisterlim (-100.0f), -32.0f, 1e-3f);
    for (float x : { 2.0f, 5.0f, 31.0f, 1000.0f })
        EXPECT_NEAR (Analog::jfetlimClip (x), 1.0f, 1e-6f) << x;
    EXPECT_NEAR (Analog::jfetlimClip (-2.0f), -3.0f, 1e-5f);
    for (float x = -4.0f; x <= 4.0f; x += 0.25f)
        EXPECT_NEAR (Analog::otalimSymmetric (x), 32.0f * Analog::otalim (x), 1e-3f) << x;
}

TEST (DistortionStages, RectifierKnees)
{
    using kavi::distortion::RectifyDistortion;
    auto run = [] (const RectifyDistortion& stage, float x)
    {
        float l = x, r = x, drive = 0.0f;
        stage.process (&l, &r, &l, &r, 1, drive, 0.0f);
        return l;
    };
    const RectifyDistortion differential (19.0f), half (1.0f);
    EXPECT_FLOAT_EQ (run (differential, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ (run (differential, 1.0f), (19.0f + kavi::timetone::softClip (1.1f)) / 20.1f);
    EXPECT_FLOAT_EQ (run (differential, 10.0f), 20.0f / 20.1f);
    EXPECT_FLOAT_EQ (run (half, -0.04f), -0.04f);
    EXPECT_FLOAT_EQ (run (half, -1.0f), -2.0f / 20.1f);
}

TEST (DistortionStages, TubeRestsNearZeroAfterWarmUp)
{
    kavi::distortion::TubeSaturator tube;
    tube.setSampleRate (88200.0f);
    std::vector<float> l (256, 0.0f), r (256, 0.0f);
    tube.process (l.data(), r.data(), l.data(), r.data(), 256, 0.5f, 0.0f);
    for (float v : l)
        EXPECT_NEAR (v, 0.0f, 0.05f);

    const float before = tube.biasState[0];
    tube.process (l.data(), r.data(), l.data(), r.data(), 0, 0.0f, 0.0f);
    EXPECT_NEAR (tube.biasState[0], before, 1e-9f);

    // a loud input stays bounded and finite
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = std::sin (static_cast<float> (i) * 0.1f) * 4.0f;
    tube.process (l.data(), r.data(), l.data(), r.data(), 256, 1.0f, 0.0f);
    for (float v : l)
        EXPECT_TRUE (std::isfinite (v) && std::abs (v) < 300.0f);
}

//==============================================================================
TEST (MultiFilter, TypeNames)
{
    EXPECT_EQ (FilterType::toType ("Ladder"), FilterType::ladder);
    EXPECT_EQ (FilterType::toType ("Eco Ladder"), FilterType::ecoLadder);
    EXPECT_EQ (FilterType::toType ("svf"), FilterType::ms20);
    EXPECT_EQ (FilterType::toType (""), FilterType::ms20);
}

TEST (MultiFilter, SvfFrequencyPeaksAtAQuarterOfTheRate)
{
    SvfModel svf;
    svf.setSampleRate (88200.0f);
    svf.setState (88200.0f / 4.0f, 0.5f, 0);
    EXPECT_NEAR (svf.frequencyTarget, 1.0f, 1e-3f);
    svf.setState (88200.0f / 2.0f, 0.5f, 0);
    EXPECT_NEAR (svf.frequencyTarget, 0.0f, 1e-3f);
    svf.setState (80000.0f, 0.5f, 0);
    EXPECT_NEAR (svf.frequencyTarget, 0.0f, 1e-3f);
}

namespace
{
float rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += static_cast<double> (v[i]) * v[i];
    return static_cast<float> (std::sqrt (sum / static_cast<double> (v.size() - from)));
}

// Runs a sine through one type and mode, in 100-sample chunks, and gives
// the output level relative to the input level.
float gainOf (FilterType::Type type, FilterMode::Mode mode, float cutoff, float frequency)
{
    constexpr float fs = 88200.0f;
    MultiFilter filter;
    filter.setSampleRate (fs, static_cast<int> (fs * 0.05f));
    filter.setState (cutoff, 0.0f, mode, type);
    filter.setSampleRate (fs, static_cast<int> (fs * 0.05f)); // land on the targets
    filter.setState (cutoff, 0.0f, mode, type);
    const size_t length = 44100;
    std::vector<float> l (length), r (length);
    for (size_t i = 0; i < length; ++i)
        l[i] = r[i] = 0.1f * std::sin (2.0f * 3.14159265f * frequency * static_cast<float> (i) / fs);
    const float in = rms (l, length / 2);
    for (size_t pos = 0; pos < length; pos += 100)
        filter.process (l.data() + pos, r.data() + pos, l.data() + pos, r.data() + pos, 100, 0.01f);
    for (float v : l)
        if (! std::isfinite (v))
            return 1.0e9f;
    return rms (l, length / 2) / in;
}
} // namespace

TEST (MultiFilter, EveryModelFiltersInItsModes)
{
    for (int t = 0; t <= 6; ++t)
    {
        const auto type = static_cast<FilterType::Type> (t);
        EXPECT_LT (gainOf (type, FilterMode::lowPass, 300.0f, 12000.0f), 0.05f) << "low pass, type " << t;
        EXPECT_GT (gainOf (type, FilterMode::lowPass, 8000.0f, 200.0f), 0.25f) << "low pass, type " << t;
        EXPECT_LT (gainOf (type, FilterMode::highPass, 8000.0f, 200.0f), 0.05f) << "high pass, type " << t;
        EXPECT_GT (gainOf (type, FilterMode::highPass, 300.0f, 12000.0f), 0.25f) << "high pass, type " << t;
        EXPECT_LT (gainOf (type, FilterMode::bandPass, 1000.0f, 15000.0f), 0.2f) << "band pass, type " << t;
    }
}

TEST (MultiFilter, EcoLadderLowPassIsTheSteepMode)
{
    // two octaves above the cutoff: about -24 dB at 12 dB per octave, about
    // -48 dB at 24 dB per octave
    EXPECT_LT (gainOf (FilterType::ecoLadder, FilterMode::lowPass, 3000.0f, 12000.0f), 0.02f);
}

TEST (MultiFilter, RandomSettingsStayFinite)
{
    MultiFilter filter;
    filter.setSampleRate (96000.0f, 4800);
    juce::Random random (3);
    std::vector<float> l (100), r (100);
    for (int block = 0; block < 3000; ++block)
    {
        if (block % 7 == 0)
            filter.setState (20.0f + 21980.0f * random.nextFloat(), random.nextFloat(),
                             static_cast<FilterMode::Mode> (random.nextInt (3)),
                             static_cast<FilterType::Type> (random.nextInt (7)));
        for (size_t i = 0; i < 100; ++i)
        {
            l[i] = 2.0f * random.nextFloat() - 1.0f;
            r[i] = 2.0f * random.nextFloat() - 1.0f;
        }
        filter.process (l.data(), r.data(), l.data(), r.data(), 100, 0.01f);
        for (size_t i = 0; i < 100; ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::abs (l[i]) < 100.0f && std::isfinite (r[i])) << block;
    }
}

TEST (MultiFilter, EmptyBlockOnlyFlipsTheDenormalOffset)
{
    MultiFilter filter;
    filter.setSampleRate (88200.0f, 4410);
    filter.setState (1000.0f, 0.5f, FilterMode::lowPass, FilterType::acid);
    const float offset = filter.acid.left.denormalOffset;
    const float s1 = filter.acid.left.integrator[0];
    filter.process (nullptr, nullptr, nullptr, nullptr, 0, 1.0f);
    EXPECT_EQ (filter.acid.left.denormalOffset, -offset);
    EXPECT_NEAR (filter.acid.left.integrator[0], s1 + offset, 1e-12f);
}

//==============================================================================
// The stereo oversampler against the library's 2x IIR stage it stands for:
// the same latency and, over blocks of every length (quiet stretches that
// reach the denormal snap included, and a reset in the middle), the same
// upsampled and downsampled samples to the bit.
TEST (StereoOversampler, MatchesTheLibraryStageToTheBit)
{
    using Library = juce::dsp::Oversampling<float>;
    constexpr int maxBlock = 300;
    Library library (2, 1, Library::filterHalfBandPolyphaseIIR, false);
    kavi::timetone::StereoOversampler ours;
    library.initProcessing (maxBlock);
    ours.initProcessing (maxBlock);
    EXPECT_EQ (ours.getLatencyInSamples(), library.getLatencyInSamples());

    juce::Random random (11);
    juce::AudioBuffer<float> a (2, maxBlock), b (2, maxBlock);
    const int lengths[] = { 1, 7, 300, 64, 2, 255, 128, 1, 33, 300, 300, 17 };
    for (int round = 0; round < 3; ++round)
    {
        for (int length : lengths)
        {
            // loud, then quiet enough that the states decay below the snap
            const float level = round == 1 ? 1.0e-7f : 1.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    a.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
            b.makeCopyOf (a, true);

            float* pa[2] = { a.getWritePointer (0), a.getWritePointer (1) };
            float* pb[2] = { b.getWritePointer (0), b.getWritePointer (1) };
            juce::dsp::AudioBlock<float> blockA (pa, 2, (size_t) length), blockB (pb, 2, (size_t) length);
            auto upA = library.processSamplesUp (blockA);
            auto upB = ours.processSamplesUp (blockB);
            ASSERT_EQ (upB.getNumSamples(), upA.getNumSamples());
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 2 * length; ++i)
                {
                    // what an effect does at the high rate
                    const float x = upA.getSample (ch, i);
                    ASSERT_EQ (upB.getSample (ch, i), x) << round << " " << length << " " << ch << " " << i;
                    upA.setSample (ch, i, std::tanh (3.0f * x));
                    upB.setSample (ch, i, std::tanh (3.0f * x));
                }
            library.processSamplesDown (blockA);
            ours.processSamplesDown (blockB);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (b.getSample (ch, i), a.getSample (ch, i)) << round << " " << length << " " << ch << " " << i;
        }
        if (round == 0)
        {
            library.reset();
            ours.reset();
        }
    }
}
