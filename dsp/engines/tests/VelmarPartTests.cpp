// The laws of the Velmar2 graph's sample workers with worked numbers, at
// every processor level this machine runs: the SHADSR stage times in seconds
// and beats, the main oscillator (saw, pulse, unison, hard sync, the step
// corrections), the sub oscillator's waves and shaper, the output stage's
// shelves, noise floor and DC blocker, and the filter's 22 modes against a
// double-precision model of its ladder.

#include "dsp/engines/tests/VelmarWorkersTestSupport.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/nodes/tests/VelmarQuorinTestSupport.h"
#include "dsp/voices/MathopsKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace VDSP;
namespace SM = VDSP::SourceMath;
using kavi::test::VelmarWorkersAt;
using kavi::test::velmarquorin::Rig;

namespace
{
constexpr int kBlock = 32;
using O = VOscVelmar2;

class VelmarParts : public kavi::test::DSPLibraryFixture
{
};

std::vector<int> levels()
{
    std::vector<int> out;
    for (int level = 1; level <= 4; ++level)
        if (ProcessorRunsMathopsLevel (level))
            out.push_back (level);
    return out;
}

double fracd (double x) { return x - std::floor (x); }
float fracf (float x) { return x - std::floor (x); }

/** An oscillator with 32 voices, 4 of them live, main/sub/noise switched as
    asked; the first block starts a note with a phase reset. */
struct OscRig : Rig<O>
{
    OscRig() : Rig<O> (32, kBlock)
    {
        info.m_voicesToProcess = 4;
        value (O::kGate, 1.0f);
        value (O::kSubPower, 0.0f);
        value (O::kNoisePower, 0.0f);
    }
    /** Lane 0's sample i of a work area laid out in groups of four lanes. */
    static float lane0 (const float* area, int i) { return area[4 * i]; }
    void block (int level)
    {
        kavi::test::EngineFloatMode rounding;
        VelmarWorkersAt (level).osc (node, &info);
    }
};
} // namespace

//==============================================================================
// Stage times: 2^(x - 1) s in time mode (1e-10 s beyond |x| >= 10 and for
// NaN), and in tempo mode seconds per beat x 2^-(k + 0.415 m) for
// y = clamp(-x, -12, 12) = k + m/3 + ... (4096 beats for NaN); the same bits
// at every level (x = 0 takes the floor of -0.0, which is +0 at SSE2 and -0
// at the other levels, and still gives one beat exactly).
TEST_F (VelmarParts, EnvelopeStageTimesInSecondsAndBeats)
{
    const float spb = 0.5f;
    const struct
    {
        float atk;
        bool tempo;
        float seconds;
    } cases[] = {
        { 1.0f + std::log2 (0.0025f), false, 0.0025f },
        { 6.0f, false, 32.0f },
        { 10.0f, false, 1e-10f },
        { -10.5f, false, 1e-10f },
        { -2.0f, true, spb * 0.25f },
        { -2.34f, true, spb * std::exp2 (-2.0f - 0.415037513f) },
        { -2.7f, true, spb * std::exp2 (-2.0f - 2.0f * 0.415037513f) },
        { 0.0f, true, spb },
        { -0.5f, true, spb * 0.749945521f },
        { 13.0f, true, spb * 4096.0f },
        { -13.0f, true, spb / 4096.0f },
        { NAN, false, 1e-10f },        // no time: instant
        { NAN, true, spb * 4096.0f }, // the clamp's -12 takes it
    };
    std::vector<float> reference;
    for (int level : levels())
    {
        SCOPED_TRACE (testing::Message() << "level " << level);
        Rig<VEnvSHADSR> rig (32, kBlock);
        rig.info.m_voicesToProcess = 9;
        rig.info.m_secondsPerQuarterNote = spb;
        for (int input : { kSHADSRAtk, kSHADSRDec, kSHADSRRel, kSHADSRSync })
            rig.value (input, 0.0f);
        std::vector<float> got;
        for (const auto& c : cases)
        {
            // Voice 0 decides the mode for every voice: the case sits in voice
            // 1, and voice 1's own Sync says the opposite.
            rig.set (kSHADSRSync, 0, c.tempo ? 1.0f : 0.0f);
            rig.set (kSHADSRSync, 1, c.tempo ? 0.0f : 1.0f);
            for (int input : { kSHADSRAtk, kSHADSRDec, kSHADSRRel })
                rig.set (input, 1, c.atk);
            VelmarWorkersAt (level).envelope (rig.node, &rig.info);
            for (int s = 0; s < 3; ++s)
            {
                const float t = rig.voice (1).targetTime[s];
                EXPECT_NEAR (t, c.seconds, 2e-4f * c.seconds) << "value " << c.atk << ", stage " << s;
                got.push_back (t);
            }
        }
        // Nine live voices: two groups of four and voice 8 runs too.
        EXPECT_GT (rig.voice (8).targetTime[0], 0.0f);
        if (reference.empty())
            reference = got;
        else
            EXPECT_EQ (got, reference) << "the same bits at every level";
    }
}

//==============================================================================
// The main oscillator's saw and pulse against a model of its law: the phase
// runs at the pitch's frequency, each wave takes its two-sample step
// corrections of width 2 x increment, and the levels (cubed) and the pulse
// width ramp from the values the voice holds over the first block.
TEST_F (VelmarParts, MainSawAndPulseFollowTheirLaw)
{
    const struct
    {
        float saw, sqr, pwm, pitch;
    } cases[] = { { 1.0f, 0.0f, 0.5f, 0.0f }, { 0.0f, 1.0f, 0.3f, 0.5f }, { 0.5f, 0.7f, 0.97f, -1.0f } };
    for (int level : levels())
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "level " << level << ", saw " << c.saw << ", pulse " << c.sqr);
            OscRig rig;
            rig.value (O::kSaw, c.saw);
            rig.value (O::kSqr, c.sqr);
            rig.value (O::kPwm, c.pwm);
            rig.value (O::kPitch, c.pitch);
            const float inc = 440.0f * SM::Exp2Quartic (c.pitch) * rig.info.m_inverseInternalSampleRate;
            const float sawT = c.saw * c.saw * c.saw, sqrT = c.sqr * c.sqr * c.sqr;
            const float lim = std::min (std::max (0.02f * c.pitch, 0.01f), 0.1f);
            const float wT = std::max (lim, std::min (c.pwm, 1.0f - lim));
            // The model rounds as the engine does (toward minus infinity), so
            // its phase keeps step with the worker's.
            kavi::test::EngineFloatMode rounding;
            float s = 0.0f, worst = 0.0f;
            for (int b = 0; b < 6; ++b)
            {
                rig.block (level);
                const float gain = rig.voice (0).mainCopies[0].gain;
                for (int i = 0; i < kBlock; ++i)
                {
                    const float k = b == 0 ? static_cast<float> (i + 1) / kBlock : 1.0f;
                    const float w = 0.5f + k * (wT - 0.5f);
                    s = fracf (s + inc);
                    // Copy 0's gain ramps from 1 (a reset's) to its target.
                    const float g = 1.0f + k * (gain - 1.0f);
                    const float want = g * (k * sawT * SM::WaveSaw (s, inc) + k * sqrT * SM::WavePulse (s, w, inc));
                    worst = std::max (worst, std::fabs (OscRig::lane0 (rig.node->MainScratch(), i) - want));
                }
            }
            EXPECT_LT (worst, 2e-5f);
        }
}

// "Unison" 2.5: three copies, the first two at 1/sqrt(2.5), the third at half
// that; with no spread and a phase reset they add up to 2.5/sqrt(2.5) of one.
TEST_F (VelmarParts, UnisonGainsAddUp)
{
    for (int level : levels())
    {
        SCOPED_TRACE (testing::Message() << "level " << level);
        OscRig one, three;
        for (OscRig* rig : { &one, &three })
            rig->value (O::kSaw, 1.0f);
        three.value (O::kUnison, 2.5f);
        float worst = 0.0f, peak = 0.0f;
        for (int b = 0; b < 4; ++b)
        {
            one.block (level);
            three.block (level);
            const float single = one.voice (0).mainCopies[0].gain;
            if (b == 0)
                continue; // the copies' gains ramp in over the first block
            for (int i = 0; i < kBlock; ++i)
            {
                const float x = OscRig::lane0 (one.node->MainScratch(), i);
                peak = std::max (peak, std::fabs (x));
                worst = std::max (worst, std::fabs (OscRig::lane0 (three.node->MainScratch(), i) - 2.5f * SM::FastRsqrt (2.5f) / single * x));
            }
        }
        EXPECT_GT (peak, 0.5f);
        EXPECT_LT (worst, 1e-4f);
        const float g = SM::FastRsqrt (2.5f);
        const float gains[5] = { g, g, 0.5f * g, 0.0f, 0.0f };
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (three.voice (0).mainCopies[k].gainNow, gains[k], 1e-6f) << "copy " << k;
    }
}

// Hard sync: with "SyncPitch" half an octave the slave's saw restarts with
// every master cycle, so the wave repeats at the master's period (100 samples
// at 480 Hz) and not at its own (about 70.7 samples).
TEST_F (VelmarParts, HardSyncRepeatsAtTheMastersPeriod)
{
    for (int level : levels())
    {
        SCOPED_TRACE (testing::Message() << "level " << level);
        OscRig rig;
        rig.info.m_referenceFrequency = 480.0f / SM::Exp2Quartic (0.0f);
        rig.value (O::kSaw, 1.0f);
        rig.value (O::kSqr, 0.5f);
        rig.value (O::kSyncPitch, 0.5f);
        std::vector<float> y;
        for (int b = 0; b < 40; ++b)
        {
            rig.block (level);
            for (int i = 0; i < kBlock; ++i)
                y.push_back (OscRig::lane0 (rig.node->MainScratch(), i));
        }
        float atMaster = 0.0f, atSlave = 0.0f, peak = 0.0f;
        for (size_t n = 200; n + 100 < y.size(); ++n)
        {
            atMaster = std::max (atMaster, std::fabs (y[n + 100] - y[n]));
            atSlave = std::max (atSlave, std::fabs (y[n + 71] - y[n]));
            peak = std::max (peak, std::fabs (y[n]));
        }
        EXPECT_GT (peak, 0.5f);
        EXPECT_LT (atMaster, 0.02f);
        EXPECT_GT (atSlave, 0.3f);
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v));
    }
}

//==============================================================================
// The sub oscillator's four waves, each alone at full level, through its
// shaper at "SubFM" 0 (drive 0.25, make-up 4: out = 4 sat(x / 4)). With equal
// octave modes every wave reads the sine's phase (starting at 0.25 after the
// phase reset), the triangle and sine before the sample's advance, the saw
// and pulse after it; with the triangle two octaves down it runs its own.
TEST_F (VelmarParts, SubWavesAndShaper)
{
    const struct
    {
        int levelInput;
        float triMode;
    } cases[] = { { O::kSSin, 1.0f }, { O::kSTri, 1.0f }, { O::kSSaw, 1.0f }, { O::kSSqr, 1.0f }, { O::kSTri, 2.0f } };
    for (int level : levels())
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "level " << level << ", input " << c.levelInput << ", triangle mode " << c.triMode);
            OscRig rig;
            rig.value (O::kOscPower, 0.0f);
            rig.value (O::kSubPower, 1.0f);
            rig.value (O::kSubFM, 0.0f);
            rig.value (c.levelInput, 1.0f);
            rig.value (O::kSTriMode, c.triMode);
            const float octaves = c.levelInput == O::kSTri ? c.triMode : 1.0f;
            const float inc = 440.0f * SM::Exp2Quartic (-octaves) * rig.info.m_inverseInternalSampleRate;
            kavi::test::EngineFloatMode rounding;
            float phase = 0.25f, worst = 0.0f;
            for (int b = 0; b < 5; ++b)
            {
                rig.block (level);
                for (int i = 0; i < kBlock; ++i)
                {
                    const float before = phase;
                    phase = fracf (phase + inc);
                    float wave = 0.0f;
                    switch (c.levelInput)
                    {
                        case O::kSSin: wave = SM::WaveSine (before); break;
                        case O::kSTri: wave = SM::WaveTriangle (before, inc); break;
                        case O::kSSaw: wave = SM::WaveSaw (phase, inc); break;
                        default: wave = SM::WavePulse (phase, 0.5f, inc); break;
                    }
                    const float x = 0.25f * wave;
                    const float want = 4.0f * (x - 0.25f * x * std::fabs (x));
                    if (b > 0) // levels, drive and make-up ramp in over the first block
                        worst = std::max (worst, std::fabs (OscRig::lane0 (rig.node->SubScratch(), i) - want));
                }
            }
            EXPECT_LT (worst, 2e-5f);
        }
}

// With "SubLink" on and the main oscillator synced, the sub's base phase (the
// lowest octave, 240 Hz here) resets its waves: the sub repeats every 200
// samples, not at its waves' own period (about 141 samples). The first synced
// block after unsynced ones lines every wave up with the base.
TEST_F (VelmarParts, SubFollowsTheBaseWhenSynced)
{
    for (int level : levels())
    {
        SCOPED_TRACE (testing::Message() << "level " << level);
        OscRig rig;
        rig.info.m_referenceFrequency = 480.0f / SM::Exp2Quartic (0.0f);
        rig.value (O::kOscPower, 0.0f);
        rig.value (O::kSubPower, 1.0f);
        rig.value (O::kSubLink, 1.0f);
        rig.value (O::kSubFM, 0.0f);
        rig.value (O::kSSaw, 1.0f);
        rig.value (O::kSTri, 0.7f);
        rig.value (O::kSSin, 0.5f);
        for (int b = 0; b < 3; ++b)
            rig.block (level);
        EXPECT_EQ (rig.voice (0).subCopies[0].workerWords[0], -1.0f) << "an unsynced block marks it";
        rig.value (O::kSyncPitch, 0.5f);
        std::vector<float> y;
        for (int b = 0; b < 60; ++b)
        {
            rig.block (level);
            for (int i = 0; i < kBlock; ++i)
                y.push_back (OscRig::lane0 (rig.node->SubScratch(), i));
        }
        EXPECT_NE (rig.voice (0).subCopies[0].workerWords[0], -1.0f);
        float atBase = 0.0f, atWave = 0.0f, peak = 0.0f;
        for (size_t n = 400; n + 200 < y.size(); ++n)
        {
            ASSERT_TRUE (std::isfinite (y[n]));
            atBase = std::max (atBase, std::fabs (y[n + 200] - y[n]));
            atWave = std::max (atWave, std::fabs (y[n + 141] - y[n]));
            peak = std::max (peak, std::fabs (y[n]));
        }
        EXPECT_GT (peak, 0.3f);
        EXPECT_LT (atBase, 0.02f);
        EXPECT_GT (atWave, 0.2f);
    }
}

// The shaper's drive: 0.25 + 6 "SubFM" at most, 6 - 60 x (the fastest wave's
// increment) at most, 0.25 at least; the make-up gain is 1 / min(drive, 1).
TEST_F (VelmarParts, SubDriveAndMakeUp)
{
    const struct
    {
        float subFM, pitch, drive, makeup;
    } cases[] = {
        { 0.0f, 0.0f, 0.25f, 4.0f },
        { 1.0f, -3.0f, 6.0f - 60.0f * 27.5f / 48000.0f, 1.0f },
        { 0.5f, -3.0f, 3.25f, 1.0f },
        { 1.0f, 3.5f, 0.25f, 4.0f }, // 4978 Hz: above an increment of about 0.096 the floor holds
    };
    for (int level : levels())
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "level " << level << ", SubFM " << c.subFM << ", pitch " << c.pitch);
            OscRig rig;
            rig.value (O::kOscPower, 0.0f);
            rig.value (O::kSubPower, 1.0f);
            rig.value (O::kSSin, 1.0f);
            rig.value (O::kSubFM, c.subFM);
            rig.value (O::kPitch, c.pitch);
            if (c.pitch > 3.0f)
                for (int mode : { O::kSSinMode, O::kSTriMode, O::kSSawMode, O::kSSqrMode })
                    rig.value (mode, 0.0f);
            rig.block (level);
            EXPECT_NEAR (rig.voice (0).subDrive, c.drive, 1e-3f);
            EXPECT_NEAR (rig.voice (0).subMakeup, c.makeup, 1e-3f);
        }
}

//==============================================================================
// The output stage: each signal through its high shelf (corner 4 or 2 times
// the pitch's frequency, Q 0.75, 24 dB x tone, output gain 2^(-boost/9)),
// summed with the analogue noise and through the DC blocker, whose
// coefficient is the 2.5 Hz one-pole (12 times it after a phase reset). With
// the noise off its floor of 1e-4 stays.
TEST_F (VelmarParts, OutputStageShelvesNoiseFloorAndDCBlocker)
{
    for (int level : levels())
        for (bool phaseReset : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "level " << level << ", phase reset " << phaseReset);
            OscRig rig;
            kavi::test::PrepareBlockContext (rig.info, 32, 512, kBlock);
            rig.info.m_voicesToProcess = 4;
            rig.value (O::kPhaseReset, phaseReset ? 1.0f : 0.0f);
            rig.value (O::kSaw, 1.0f);
            rig.value (O::kSubPower, 1.0f);
            rig.value (O::kSTri, 0.6f);
            rig.value (O::kOscTone, 1.0f);
            rig.value (O::kSubTone, 0.5f);
            rig.value (O::kNoiseTone, -0.5f);
            rig.block (level);
            O::Voice& v = rig.voice (0);
            EXPECT_NEAR (v.dcCoeff, (phaseReset ? 12.0f : 1.0f) * rig.info.m_smoothing[0], 1e-9f);
            EXPECT_NEAR (v.oscTone.band.comp, std::exp2 (-24.0f / 9.0f), 1e-3f); // lows 16 dB down
            EXPECT_NEAR (v.subTone.band.comp, std::exp2 (-12.0f / 9.0f), 1e-3f);
            EXPECT_NEAR (v.noiseTone.band.comp, 1.0f, 6e-3f); // a negative tone is flat (0 dB, the band's estimate of 1)
            EXPECT_EQ (v.noiseTone.band.gain, 0.0f);
            EXPECT_NEAR (v.oscTone.band.freq, 4.0f * 440.0f * SM::Exp2Cubic (0.0f) / 48000.0f, 1e-6f);
            EXPECT_NEAR (v.subTone.band.freq, 2.0f * 440.0f * SM::Exp2Cubic (0.0f) / 48000.0f, 1e-6f);

            // The next blocks against the stage's law from the three work areas.
            struct Band
            {
                double b0, b1, b2, a1, a2, g, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                double run (double x)
                {
                    const double y = g * (b0 * x + b1 * x1 + b2 * x2) - a1 * y1 - a2 * y2;
                    x2 = x1, x1 = x, y2 = y1, y1 = y;
                    return y;
                }
            };
            auto bandOf = [] (const VFilterEQCommonSingle& b) {
                Band d { b.b0, b.b1, b.b2, b.a1, b.a2, b.comp };
                d.x1 = b.x1L, d.x2 = b.x2L, d.y1 = b.y1L, d.y2 = b.y2L;
                return d;
            };
            Band bands[3] = { bandOf (v.oscTone.band), bandOf (v.subTone.band), bandOf (v.noiseTone.band) };
            double dc = v.dcState;
            float worst = 0.0f, noisePeak = 0.0f;
            for (int b = 0; b < 4; ++b)
            {
                rig.block (level);
                for (int i = 0; i < kBlock; ++i)
                {
                    const double z = bands[0].run (OscRig::lane0 (rig.node->MainScratch(), i))
                                     + bands[1].run (OscRig::lane0 (rig.node->SubScratch(), i))
                                     + bands[2].run (OscRig::lane0 (rig.node->NoiseScratch(), i))
                                     + 0.5 * rig.info.m_analogNoiseAmount[0] * (rig.info.m_analogNoise1[i] + rig.info.m_analogNoise2[i]);
                    const double out = z - dc;
                    dc += v.dcCoeff * out;
                    worst = std::max (worst, static_cast<float> (std::fabs (rig.node->m_out.m_buffer[32 * i] - out)));
                    noisePeak = std::max (noisePeak, std::fabs (OscRig::lane0 (rig.node->NoiseScratch(), i)));
                }
            }
            EXPECT_LT (worst, 2e-5f);
            EXPECT_LE (noisePeak, 1e-4f);
            EXPECT_GT (noisePeak, 5e-5f);
            EXPECT_EQ (v.noiseLevel, 0.0f) << "the floor is not kept in the level";
        }
}

//==============================================================================
// The noise generators and the output stage at every level against SSE4.1:
// each voice's generator state after n samples is n steps of
// x <- x * 196314163 + 907633515 from its own seed, and the noise, its level
// and (with no multiply-add fused) the output carry the same bits at SSE2,
// SSE4.1 and AVX. Only the FMA build fuses, in the output stage's shelves and
// DC blocker: its output differs in rounding, within 1e-5 of the peak.
TEST_F (VelmarParts, NoiseStatesAndOutputStageAgreeAcrossLevels)
{
    constexpr int kBlocks = 3;
    struct Run
    {
        std::vector<std::uint32_t> noiseBits, outBits;
        std::vector<float> out;
        std::uint32_t seeds[4] = {}, start[4] = {};
        float levels[4] = {};
    };
    auto bitsOf = [] (float x) {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };
    auto play = [&] (int level) {
        OscRig rig;
        kavi::test::PrepareBlockContext (rig.info, 32, 512, kBlock);
        rig.info.m_voicesToProcess = 4;
        rig.value (O::kOscPower, 0.0f);
        rig.value (O::kNoisePower, 1.0f);
        rig.value (O::kNoise, 0.5f);
        rig.value (O::kNoiseTone, 0.7f);
        for (int k = 1; k < 4; ++k)
            rig.set (O::kNoise, k, 0.15f * static_cast<float> (k));
        Run r;
        for (int k = 0; k < 4; ++k)
            r.start[k] = rig.voice (k).noiseSeed = 0x2468ACE0u + 977u * static_cast<std::uint32_t> (k);
        for (int b = 0; b < kBlocks; ++b)
        {
            rig.block (level);
            for (int i = 0; i < kBlock; ++i)
                for (int k = 0; k < 4; ++k)
                {
                    r.noiseBits.push_back (bitsOf (rig.node->NoiseScratch()[4 * i + k]));
                    const float y = rig.node->m_out.m_buffer[32 * i + k];
                    r.out.push_back (y);
                    r.outBits.push_back (bitsOf (y));
                }
        }
        for (int k = 0; k < 4; ++k)
        {
            r.seeds[k] = rig.voice (k).noiseSeed;
            r.levels[k] = rig.voice (k).noiseLevel;
        }
        return r;
    };
    const Run reference = play (2);
    float peak = 0.0f;
    for (float y : reference.out)
        peak = std::max (peak, std::fabs (y));
    EXPECT_GT (peak, 1e-3f);
    for (int level : levels())
    {
        SCOPED_TRACE (testing::Message() << "level " << level);
        const Run r = play (level);
        for (int k = 0; k < 4; ++k)
        {
            std::uint32_t x = r.start[k];
            for (int i = 0; i < kBlocks * kBlock; ++i)
                x = x * 196314163u + 907633515u;
            EXPECT_EQ (r.seeds[k], x) << "generator of voice " << k;
            EXPECT_EQ (bitsOf (r.levels[k]), bitsOf (reference.levels[k])) << "noise level of voice " << k;
        }
        EXPECT_EQ (r.noiseBits, reference.noiseBits);
        if (level != 4)
            EXPECT_EQ (r.outBits, reference.outBits);
        else
        {
            float worst = 0.0f;
            for (size_t i = 0; i < r.out.size(); ++i)
                worst = std::max (worst, std::fabs (r.out[i] - reference.out[i]));
            EXPECT_LE (worst, 1e-5f * peak) << "worst " << worst << " of peak " << peak;
            EXPECT_NE (r.outBits, reference.outBits) << "the FMA build fuses the shelves and the DC blocker";
        }
    }
}

//==============================================================================
namespace
{
/** The 22 modes' mixes of the ladder input and its four stages. */
const double kModeMix[22][5] = {
    { 0, 0, 1, 0, 0 },       { 0, 0, 0, 0, 1 },        { 0, -1, 1, 0, 0 },         { 0, 0, 2, -4, 2 },
    { 1, -2, 1, 0, 0 },      { 1, -4, 6, -4, 1 },      { 1, 0, 0, 0, 0 },          { 1, -2, 3, -2, 1 },
    { 1, -2, 1.25, 0, 0 },   { 0, 0, 4, -8, 5 },       { 0, -2, 6, -6.5, 2.5 },    { 0.25, -0.5, 1.25, 0, 0 },
    { 1, -4, 10, -12, 5 },   { 0, -0.5, 1.5, -3.5, 2.5 }, { 1, -4, 10.25, -12.5, 6.25 }, { 1, -2, 2, 0, 0 },
    { 1, -4, 8, -8, 4 },     { 0, 0, 1, -2, 2 },       { 1, -4, 7, -6, 2 },        { 0, -2, 6, -8, 4 },
    { 0.25, -1, 2.75, -3.5, 2.5 }, { 1, -4, 7.25, -6.5, 2.5 },
};

/** One voice of the ladder in double precision: the block's glides, the
    noise generator moving the cutoff, the input stage with its DC tracker,
    the saturating feedback, four shaped stages, the mode's mix (moving a
    tenth of the way to twice the table per block), its DC tracker, the
    make-up gain, the level follower, the clipper and the output DC blocker. */
struct LadderModel
{
    double drive = 1, cutoff = 0, res = 0, makeup = 1, level = 1, dcIn = 0, dcMix = 0, dcOut = 0, x0 = 0, s[4] = {}, w[5] = {};

    static double soft (double x)
    {
        const double q = 0.4 * x;
        return x - q * q * q;
    }
    static double stage (double x, double p, double y, double a, int index)
    {
        double t = std::clamp (0.74 * x + 0.26 * p - y, -12.0, 12.0);
        t += t * t * t * (std::fabs (t) * 0.00028935185 - 0.0069444445);
        const double e = index == 1 ? 0.041666668 : index == 2 ? 0.039166667 : index == 3 ? 0.041666668 : 0.040833335;
        return y + a * (t - e * t * t);
    }

    void block (const float* in, float* out, int n, int mode, double driveIn, double pitch, double resIn, double fr, double T,
                double r, double k, std::uint32_t seed)
    {
        const double gd = 0.5 * std::max (0.0, std::exp2 (std::min (driveIn, 10.0)) - 0.016367754);
        const double dDrive = (gd - drive) * r;
        const double dMakeup = ((gd > 0.0 ? std::min (1.0 / gd, 8.0) : 8.0) - makeup) * r;
        const double dCut = (std::clamp (std::exp2 (std::clamp (pitch, -12.0, 12.0)) * fr * T, 0.0, 1.0) - cutoff) * r;
        const double dRes = (std::clamp (4.03 * resIn, 0.0, 32.0) - res) * r;
        double dw[5];
        for (int j = 0; j < 5; ++j)
            dw[j] = (2.0 * kModeMix[mode][j] - w[j]) * 0.1 * r;
        for (int i = 0; i < n; ++i)
        {
            drive += dDrive;
            cutoff += dCut;
            res += dRes;
            makeup += dMakeup;
            const double noise = SM::NoiseStepValue (seed); // no analogue noise: it moves the cutoff alone
            const double g = 1.0 - std::exp2 (-9.06472 * std::clamp (cutoff + noise * 1e-6, 0.0, 0.2));
            const double a = (((0.393442 * g - 0.131474) * g + 0.111105) * g + 0.991549) * g;
            const double comp = ((-0.22 * g - 0.0408209) * g - 0.0635353) * g + 1.00175;
            const double fb = std::clamp (comp * res * s[3] * 0.4 + 0.01, -2.0, 2.0);
            const double z = in[32 * i] * drive - dcIn;
            dcIn += k * z;
            const double u = z - 2.5 * (fb - 0.25 * fb * std::fabs (fb));
            double prev = x0, next = u;
            for (int j = 0; j < 4; ++j)
            {
                const double old = s[j];
                s[j] = stage (next, prev, old, a, j + 1);
                prev = old;
                next = s[j];
            }
            const double mix = w[0] * u + w[1] * s[0] + w[2] * s[1] + w[3] * s[2] + w[4] * s[3] - dcMix;
            dcMix += k * mix;
            const double made = makeup * mix;
            level *= 0.999;
            level += 0.001 * (std::max (std::fabs (1.1 * made), level) - level);
            const double q = made / std::max (1.0, level) * 0.125;
            const double o = 8.0 * (q - 0.25 * q * std::fabs (q)) - dcOut;
            dcOut += k * o;
            out[i] = static_cast<float> (o);
            x0 = u;
            for (int j = 0; j < 5; ++j)
                w[j] += dw[j];
        }
    }
};
} // namespace

// Each of the 22 modes in its own voice against the model; the stored mix
// moves toward twice the mode's row, so after some blocks the mode sounds.
TEST_F (VelmarParts, LadderModesAgainstADoublePrecisionModel)
{
    for (int level : levels())
    {
        SCOPED_TRACE (testing::Message() << "level " << level);
        Rig<VFilterVelmar2> rig (32, kBlock);
        kavi::test::PrepareBlockContext (rig.info, 32, 512, kBlock);
        for (int v = 0; v < 32; ++v)
            rig.info.SetAnalogNoise (v, 0.0f);
        std::fill (rig.info.m_analogNoise1.Data(), rig.info.m_analogNoise1.Data() + 512, 0.0f);
        std::vector<float> input (512 * 32, 0.0f);
        rig.node->SetAudioInP (0, input.data());
        for (int c = 0; c < VFilterVelmar2::kInputCount; ++c)
            rig.value (c, 0.0f);
        rig.value (VFilterVelmar2::kPowerInput, 1.0f);
        rig.value (VFilterVelmar2::kDriveInput, 0.5f);
        rig.value (VFilterVelmar2::kResInput, 0.6f);
        for (int v = 0; v < 22; ++v)
        {
            rig.set (VFilterVelmar2::kModeInput, v, static_cast<float> (v));
            rig.set (VFilterVelmar2::kPitchInput, v, -1.0f + 0.1f * static_cast<float> (v));
        }
        std::vector<LadderModel> models (22);
        std::uint32_t seed = SM::kNoiseSeed; // voice 0's generator after a reset, shared by every voice
        float worst = 0.0f, peak = 0.0f;
        std::vector<float> expected (kBlock);
        for (int b = 0; b < 40; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
                for (int v = 0; v < 32; ++v)
                    input[32 * i + v] = 0.7f * std::sin (0.05f * static_cast<float> (b * kBlock + i) * (1.0f + 0.1f * v))
                                        + kavi::test::HashedSignal (static_cast<std::uint32_t> ((b * kBlock + i) * 32 + v), 0.2f);
            {
                kavi::test::EngineFloatMode rounding;
                VelmarWorkersAt (level).filter (rig.node, &rig.info);
            }
            for (int v = 0; v < 22; ++v)
            {
                models[v].block (input.data() + v, expected.data(), kBlock, v, 0.5, -1.0 + 0.1 * v, 0.6,
                                 rig.info.m_referenceFrequency, rig.info.m_inverseInternalSampleRate,
                                 rig.info.m_inverseWholeBlockLength, rig.info.m_smoothing[0], seed);
                for (int i = 0; i < kBlock; ++i)
                {
                    const float got = rig.node->GetAudioOutPtr (0)[32 * i + v];
                    worst = std::max (worst, std::fabs (got - expected[i]));
                    peak = std::max (peak, std::fabs (expected[i]));
                }
            }
            for (int i = 0; i < kBlock; ++i)
                SM::NoiseStepValue (seed);
        }
        EXPECT_GT (peak, 0.05f);
        EXPECT_LT (worst, 2e-3f * peak);
    }
}
