// The half-band filters and the frequency shifters: the shift and its
// suppressed sideband, mix and amplitude, and the reset.

#include "dsp/effects/VFreqShifter.h"
#include "dsp/effects/VHalfBand.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>
#include <vector>

using namespace VDSP;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
TEST (HalfBand, ZeroStaysZeroAndDCSettlesAtTwo)
{
    VDownsampler2Flt f;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ (f.Run (0.0f, 0.0f), 0.0f);
    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = f.Run (1.0f, 1.0f);
    EXPECT_NEAR (y, 2.0f, 1e-4f);
}

/** Amplitude of frequency hz in x (rate 48 kHz), by correlation. */
float amplitudeAt (const std::vector<float>& x, size_t from, float hz)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double w = 2.0 * 3.141592653589793 * hz * static_cast<double> (i) / 48000.0;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }
    return static_cast<float> (2.0 * std::sqrt (re * re + im * im) / static_cast<double> (x.size() - from));
}

class FreqShifter : public LibraryFixture
{
};

/** Runs a 48 kHz sine of `hz` through a stereo shifter at `pitch`, full wet, unity amplitude. */
std::vector<float> shift (float hz, float pitch)
{
    NodeRig<VFreqShifterS> rig (48000.0f, 480, 480);
    rig.connectInputs (2);
    rig.set ("Pitch", pitch);
    rig.set ("Amp", 1.0f);
    std::vector<float> y;
    for (int b = 0; b < 100; ++b)
    {
        for (int i = 0; i < 480; ++i)
            rig.ins[0][i] = rig.ins[1][i] = std::sin (2.0f * 3.14159265f * hz * static_cast<float> (b * 480 + i) / 48000.0f);
        rig.run();
        y.insert (y.end(), rig.outs[0].begin(), rig.outs[0].begin() + 480);
    }
    return y;
}

TEST_F (FreqShifter, ShiftsByTheIntervalAboveTheReference)
{
    const auto none = shift (1000.0f, 0.0f);
    EXPECT_NEAR (amplitudeAt (none, 4800, 1000.0f), 0.707f, 0.05f);

    const auto up = shift (1000.0f, 1.0f); // +440 Hz
    const float main = amplitudeAt (up, 4800, 1440.0f);
    EXPECT_NEAR (main, 0.707f, 0.05f);
    EXPECT_LT (20.0f * std::log10 (amplitudeAt (up, 4800, 560.0f) / main), -20.0f);
    EXPECT_LT (amplitudeAt (up, 4800, 1000.0f), 0.05f);
}

TEST_F (FreqShifter, MixAmplitudeAndReset)
{
    NodeRig<VFreqShifterS> stereo (48000.0f, 64);
    NodeRig<VFreqShifter> mono (48000.0f, 64);
    stereo.connectInputs (2);
    mono.connectInputs (1);
    EXPECT_STREQ (mono.node->AudioIn (1)->GetName(), "");
    for (int i = 0; i < 64; ++i)
        stereo.ins[0][i] = stereo.ins[1][i] = mono.ins[0][i] = std::sin (0.1f * static_cast<float> (i));
    stereo.set ("WetMix", 0.0f);
    mono.set ("WetMix", 0.0f);
    mono.set ("Amp", 1.0f);
    stereo.run();
    mono.run();
    mono.run();
    EXPECT_EQ (stereo.outs[0], stereo.ins[0]);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (mono.outs[0][i], mono.ins[0][i], 1e-6f);

    stereo.set ("WetMix", 1.0f);
    stereo.set ("Amp", 0.0f);
    stereo.run();
    stereo.run();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (stereo.outs[1][i], 0.0f);

    // A reset restarts the carrier and clears the half-band filters.
    stereo.node->Reset();
    const auto& voice = *stereo.node->Voices();
    EXPECT_EQ (voice.sign, 1.0f);
    EXPECT_EQ (voice.amp, 0.0f);
    for (float s : voice.channel[0].downCos.m_state)
        EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (voice.channel[1].upSin.m_last, 0.0f);
}
} // namespace
