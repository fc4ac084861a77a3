// The CS80-model oscillator: ports and registration, the voice's start
// phase and noise seed, the worker of every processor level against a
// scalar model written from the oscillator's equations, the frequency and
// width laws, and silence where nothing may be rendered.

#include "dsp/nodes/VOscCS80.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/OscTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VCPUInfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace VDSP;
namespace SM = VDSP::SourceMath;
using kavi::test::osc::FloatEnvironment;
using CS80Rig = kavi::test::osc::OscRig<VOscCS80>;
using Dispatch = VDSPNodeDispatch<VOscCS80>;

namespace
{
class OscCS80 : public kavi::test::osc::OscFixture
{
};

constexpr int kControls = VOscCS80::kControlInputs;
float unit (float x) { return std::max (std::min (x, 1.0f), 0.0f); }
float cube (float x) { return (x * x) * x; }
float on (float x) { return 0.0f < x ? 1.0f : 0.0f; }
float floorExact (float x) { return static_cast<float> (SM::FloorToInt (x)); }

/** The phase increment of the frequency law, `octave` octaves down. */
float incrementFor (const SongInfo& info, float pitch, float fine, float octave, bool cents)
{
    const float F = info.m_referenceFrequency;
    const float exponent = pitch - octave;
    float f;
    if (cents)
        f = F * SM::Exp2Quartic (exponent + 0.00083333335f * fine);
    else
        f = F * SM::Exp2Quartic (exponent) + (100.0f * cube (0.01f * fine)) * SM::Pow2Int (-static_cast<int> (octave));
    f = std::max (std::min (f, 7000.0f), 1.0f);
    return f * info.m_inverseInternalSampleRate;
}

/** One voice of the oscillator, scalar. */
struct CS80Model
{
    float saw = 0, sqr = 0, sub = 0, noiseLevel = 0, lastGate = 0, dcOut = 0, dcCoeff = 0;
    float inc = 0, phase = 0, width = 0.5f, gain = 1, gainTarget = 1;
    float subPhase = 0, subInc = 0, subGain = 1, subGainTarget = 1;
    VFilterEQCommonSingle band[3] {};
    float bandPitch[3] = {}, bandTone[3] = {};
    std::uint32_t noise = 0;

    void unset()
    {
        for (auto& b : band)
        {
            b = VFilterEQCommonSingle {};
            b.comp = 1.0f;
            b.type = -1;
        }
    }

    void setup (const float* c, const SongInfo& info)
    {
        if (c[VOscCS80::kGateInput] - lastGate > 0.5f)
        {
            dcCoeff = info.m_smoothing[0];
            if (c[VOscCS80::kPhaseResetInput] >= 0.5f)
            {
                dcCoeff *= 12.0f;
                saw = sqr = sub = 0;
                phase = 0;
                subPhase = 0.25f;
                subGain = subGainTarget = 1;
            }
        }
        lastGate = c[VOscCS80::kGateInput];
        const float pitch = c[VOscCS80::kPitchInput];
        const float corner = SM::Exp2Cubic (pitch) * info.m_referenceFrequency * info.m_inverseInternalSampleRate;
        const int inputs[3] = { VOscCS80::kOscToneInput, VOscCS80::kSubToneInput, VOscCS80::kNoiseToneInput };
        const float k[3] = { 4.0f, 2.0f, 4.0f };
        for (int i = 0; i < 3; ++i)
        {
            const float tone = c[inputs[i]];
            if (band[i].type == 2 && std::fabs (bandPitch[i] - pitch) < 0.000001f && std::fabs (bandTone[i] - tone) < 0.000001f)
                continue;
            bandPitch[i] = pitch;
            bandTone[i] = tone;
            band[i].SetCoeffs (2, std::min (k[i] * corner, 1.0f), 0.75f, SM::Clamp (tone, -1.0f, 1.0f) * 24.0f);
        }
    }

    float filter (int i, float x, bool fused)
    {
        VFilterEQCommonSingle& b = band[i];
        const float b0 = b.comp * b.b0, b1 = b.comp * b.b1, b2 = b.comp * b.b2;
        const float num = fused ? std::fmaf (b2, b.x2L, std::fmaf (b1, b.x1L, b0 * x)) : (b1 * b.x1L + b0 * x) + b2 * b.x2L;
        const float den = fused ? std::fmaf (b.a2, b.y2L, b.a1 * b.y1L) : b.a2 * b.y2L + b.a1 * b.y1L;
        const float y = num - den;
        b.x2L = b.x1L;
        b.x1L = x;
        b.y2L = b.y1L;
        b.y1L = y;
        return y;
    }

    void render (const float* c, bool mainOn, bool subOn, bool cents, const SongInfo& info, float analog, bool fused,
                 float* out, float* subOut, int stride)
    {
        const int n = info.m_blockLength;
        const float invN = info.m_inverseBlockLength;
        const float N = static_cast<float> (n);
        std::vector<float> mainPart (static_cast<size_t> (n), 0.0f), subPart (mainPart), noisePart (mainPart);

        if (mainOn)
        {
            const float pitch = c[VOscCS80::kPitchInput];
            const float d = incrementFor (info, pitch, c[VOscCS80::kFineTuneInput], 0.0f, cents);
            const float m = std::max (std::min (0.02f * pitch, 0.1f), 0.01f);
            const float w = std::max (std::min (c[VOscCS80::kPwmInput], 1.0f - m), m);
            const float power = on (c[VOscCS80::kOscPowerInput]);
            const float sawStep = (power * cube (unit (c[VOscCS80::kSawInput])) - saw) * invN;
            const float sqrStep = (power * cube (unit (c[VOscCS80::kSqrInput])) - sqr) * invN;
            const float widthStep = (w - width) * invN;
            const float gainStep = (gainTarget - gain) * invN;
            const float incStep = (d - inc) * invN;
            float p = phase, i = d, wd = width, sl = saw, ql = sqr, g = gain;
            for (int k = 0; k < n; ++k)
            {
                p = p + i;
                p = p - floorExact (p);
                i = i + incStep;
                wd += widthStep;
                sl += sawStep;
                ql += sqrStep;
                g += gainStep;
                mainPart[static_cast<size_t> (k)] = g * (sl * SM::WaveSaw (p, d) + ql * SM::WavePulse (p, wd, d));
            }
            phase = p;
            saw = saw + N * sawStep;
            sqr = sqr + N * sqrStep;
            width = width + N * widthStep;
            gain = gain + N * gainStep;
            inc = inc + N * incStep;
        }
        if (subOn)
        {
            const float octave = floorExact (std::max (std::min (c[VOscCS80::kSSinModeInput], 3.0f), 0.0f));
            const float d = incrementFor (info, c[VOscCS80::kPitchInput], c[VOscCS80::kFineTuneInput], octave, cents);
            const float target = on (c[VOscCS80::kSubPowerInput]) * cube (unit (c[VOscCS80::kSSinInput]));
            const float levelStep = (target - sub) * invN;
            const float gainStep = (subGainTarget - subGain) * invN;
            const float incStep = (d - subInc) * invN;
            float p = subPhase;
            for (int k = 0; k < n; ++k)
            {
                const float kv = static_cast<float> (k);
                const float tri = p <= 0.5f ? p : 1.0f - p;
                const float x = (2.0f * tri - 0.5f) * 1.16f;
                const float s = -2.6f * (x - cube (x));
                subPart[static_cast<size_t> (k)] = (subGain + kv * gainStep) * ((sub + kv * levelStep) * s);
                p = p + (subInc + kv * incStep);
                p = p - floorExact (p);
            }
            subPhase = p;
            sub = sub + N * levelStep;
            subGain = subGain + N * gainStep;
            subInc = subInc + N * incStep;
        }
        {
            const float target = on (c[VOscCS80::kNoisePowerInput]) * cube (unit (c[VOscCS80::kNoiseInput])) + 0.0001f;
            const float start = noiseLevel + 0.0001f;
            const float step = (target - start) * invN;
            for (int k = 0; k < n; ++k)
            {
                noise = SM::NoiseNext (noise);
                noisePart[static_cast<size_t> (k)] = (start + static_cast<float> (k) * step) * SM::NoiseValue (noise);
            }
            noiseLevel = start + N * step;
        }
        const float a = 0.5f * analog;
        for (int k = 0; k < n; ++k)
        {
            const float ym = filter (0, mainPart[static_cast<size_t> (k)], fused);
            const float ys = filter (1, subPart[static_cast<size_t> (k)], fused);
            const float yn = filter (2, noisePart[static_cast<size_t> (k)], fused);
            const float aB = a * info.m_analogNoise2[k];
            const float o = (((ym + yn) + a * info.m_analogNoise1[k]) + aB) - dcOut;
            dcOut = fused ? std::fmaf (dcCoeff, o, dcOut) : dcCoeff * o + dcOut;
            out[k * stride] = o;
            subOut[k * stride] = ys + aB;
        }
    }
};

/** Per-voice control values of block `block`. */
void controlsFor (int block, int v, float* c)
{
    std::fill (c, c + kControls, 0.0f);
    c[VOscCS80::kPitchInput] = -1.0f + 0.43f * static_cast<float> (v % 6) + 0.1f * static_cast<float> (block);
    c[VOscCS80::kPwmInput] = 0.1f + 0.13f * static_cast<float> (v % 7);
    c[VOscCS80::kSawInput] = 0.2f + 0.1f * static_cast<float> (v % 5);
    c[VOscCS80::kSqrInput] = 0.9f - 0.1f * static_cast<float> (v % 4);
    c[VOscCS80::kSSinInput] = 0.5f + 0.1f * static_cast<float> (block);
    c[VOscCS80::kSSinModeInput] = 0.7f * static_cast<float> (v % 5);
    c[VOscCS80::kNoiseInput] = 0.1f * static_cast<float> (v % 3);
    c[VOscCS80::kOscPowerInput] = block == 2 && v == 0 ? 0.0f : 1.0f;
    c[VOscCS80::kSubPowerInput] = block == 3 && v == 0 ? 0.0f : (v == 3 ? 0.0f : 1.0f);
    c[VOscCS80::kNoisePowerInput] = v % 2 == 0 ? 1.0f : 0.0f;
    c[VOscCS80::kPhaseResetInput] = v % 3 == 0 ? 0.0f : 1.0f;
    c[VOscCS80::kOscToneInput] = -0.6f + 0.3f * static_cast<float> (v % 5);
    c[VOscCS80::kSubToneInput] = 0.5f - 0.25f * static_cast<float> (v % 4);
    c[VOscCS80::kNoiseToneInput] = 0.2f * static_cast<float> (block % 3);
    c[VOscCS80::kGateInput] = block == 2 ? 0.0f : 1.0f;
    c[VOscCS80::kFineTuneModeInput] = (v / 4) % 2 == 0 ? 0.0f : 1.0f;
    c[VOscCS80::kFineTuneInput] = -60.0f + 30.0f * static_cast<float> (v % 5);
}

template <class Run>
void expectWorkerMatchesModel (int voices, int lanes, bool fused, bool engineRounding, Run run)
{
    FloatEnvironment env (engineRounding);
    constexpr int row = 32;
    CS80Rig rig (row);
    rig.node->SetNoiseSeedBase (1234u);
    rig.node->VoicePrepareStream (&rig.info, false);
    rig.node->VoiceReset();
    rig.info.m_voicesToProcess = voices;

    std::vector<CS80Model> model (row);
    for (int v = 0; v < row; ++v)
    {
        auto& m = model[static_cast<size_t> (v)];
        const auto& voice = rig.voice (v);
        m.unset();
        m.noise = 1234u + static_cast<std::uint32_t> (v);
        m.phase = m.subPhase = voice.phase; // the start phase has its own test
    }

    for (int block = 0; block < 5; ++block)
    {
        rig.info.SetBlockLength (block == 3 ? 20 : 32, block != 3);
        std::vector<float> c (static_cast<size_t> (row * kControls));
        for (int v = 0; v < row; ++v)
        {
            controlsFor (block, v, &c[static_cast<size_t> (v * kControls)]);
            for (int i = 0; i < kControls; ++i)
                rig.set (i, v, c[static_cast<size_t> (v * kControls + i)]);
        }
        for (int o = 0; o < 2; ++o)
            std::fill (rig.out (o), rig.out (o) + row * 32, 99.0f);

        run (rig);

        const int n = rig.info.m_blockLength;
        std::vector<float> out (static_cast<size_t> (n * row), 0.0f), sub (out);
        const bool mainOn = c[VOscCS80::kOscPowerInput] >= 0.5f;
        const bool subOn = c[VOscCS80::kSubPowerInput] >= 0.5f;
        for (int g = 0; g < voices && g + lanes <= row; g += lanes)
        {
            const bool cents = c[static_cast<size_t> (g * kControls + VOscCS80::kFineTuneModeInput)] >= 0.5f;
            for (int v = g; v < g + lanes; ++v)
                model[static_cast<size_t> (v)].setup (&c[static_cast<size_t> (v * kControls)], rig.info);
            for (int v = g; v < g + lanes; ++v)
                model[static_cast<size_t> (v)].render (&c[static_cast<size_t> (v * kControls)], mainOn, subOn, cents, rig.info,
                                                       rig.info.m_analogNoiseAmount[v], fused, out.data() + v,
                                                       sub.data() + v, row);
        }
        for (int k = 0; k < n * row; ++k)
        {
            ASSERT_EQ (rig.out (0)[k], out[static_cast<size_t> (k)]) << "Out, block " << block << " element " << k;
            ASSERT_EQ (rig.out (1)[k], sub[static_cast<size_t> (k)]) << "SubOut, block " << block << " element " << k;
        }
    }
}

struct LevelEntry
{
    int level;
    int lanes;
    void (*entry) (VOscCS80*, const SongInfo*);
};

const LevelEntry kLevels[] = {
    { 1, 4, &Dispatch::ProcessBufferSSE2 },
    { 2, 4, &Dispatch::ProcessBufferSSE4 },
    { 3, 8, &Dispatch::ProcessBufferAVX },
    { 4, 8, &Dispatch::ProcessBufferFMA },
};

/** One block of a single voice with the given controls; answers voice 0. */
const VOscCS80::Voice& runOne (CS80Rig& rig, std::initializer_list<std::pair<int, float>> controls)
{
    rig.info.m_voicesToProcess = 1;
    for (const int power : { VOscCS80::kOscPowerInput, VOscCS80::kSubPowerInput, VOscCS80::kNoisePowerInput })
        rig.setAll (power, 1.0f);
    for (const auto& c : controls)
        rig.setAll (c.first, c.second);
    rig.node->ProcessBuffer (&rig.info);
    return rig.voice (0);
}
} // namespace

//==============================================================================
TEST_F (OscCS80, PortsChoicesAndRegistration)
{
    ASSERT_NE (VFoundation::VClass::ClassForClassName ("VOscCS80"), nullptr);
    ASSERT_NE (VFoundation::VClass::ClassForClassName ("VOscCS80::ConvertMode"), nullptr);
    VFoundation::VObjectRef<VDSPNode> node;
    node.adopt (static_cast<VDSPNode*> (VFoundation::VClass::ClassForClassName ("VOscCS80")->NewInstance()));
    ASSERT_NE (node.get(), nullptr);
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Osc/A-OscCS80");
    EXPECT_EQ (node->AudioInCount(), 0);
    ASSERT_EQ (node->AudioOutCount(), 2);
    EXPECT_STREQ (node->AudioOut (1)->GetName(), "SubOut");
    ASSERT_EQ (node->ControlInCount(), 18);
    const char* names[18] = { "Pitch", "Pwm", "Saw", "Sqr", "SSin", "SSinMode", "Noise", "Amp", "OscPower", "SubPower",
                              "NoisePower", "PhaseReset", "OscTone", "SubTone", "NoiseTone", "Gate", "FineTuneMode",
                              "FineTune" };
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (node->ControlInIndex (names[i]), i) << names[i];
    EXPECT_EQ (node->ControlIn (5)->EnumCount(), 4);
    EXPECT_FLOAT_EQ (node->ControlIn (5)->GetValue(), 1.0f);
    EXPECT_STREQ (VOscCS80::ConvertMode::GetConvertor()->Item (2), "-2 Oct");
    EXPECT_EQ (node->ControlIn (17)->GetModePtr(), node->ControlIn (16));
    EXPECT_NEAR (node->ControlIn (17)->GetMax(), 100.0f, 1e-3f);
    EXPECT_NEAR (node->ControlIn (17)->GetMin(), -100.0f, 1e-3f);
    EXPECT_FLOAT_EQ (node->ControlIn (12)->GetMin(), -1.0f);

    // A copy reads "FineTune" through its own converter.
    VFoundation::VObjectRef<VDSPNode> copy;
    copy.adopt (static_cast<VDSPNode*> (node->Copy()));
    EXPECT_NE (copy->ControlIn (17)->GetConvert(), node->ControlIn (17)->GetConvert());
    EXPECT_EQ (copy->ControlIn (17)->GetModePtr(), copy->ControlIn (16));
}

TEST_F (OscCS80, StartPhaseAndInjectableNoiseSeed)
{
    CS80Rig rig (32);
    // Voices 1 and up restart their generator: the fixed seed's phase.
    EXPECT_NEAR (rig.voice (3).phase, 0.8421798f, 1e-6f);
    EXPECT_EQ (rig.voice (3).subPhase, rig.voice (3).phase);
    EXPECT_NEAR (rig.voice (0).phase, 0.8421798f, 1e-6f); // a fresh generator
    rig.voice (0).Reset();
    EXPECT_GT (std::fabs (rig.voice (0).phase - 0.8421798f), 1e-4f) << "voice 0 carries its generator on";
    rig.voice (5).Reset();
    EXPECT_NEAR (rig.voice (5).phase, 0.8421798f, 1e-6f);
    EXPECT_EQ (rig.voice (5).pulseWidth, 0.5f);
    EXPECT_EQ (rig.voice (5).mainGain, 1.0f);

    // The seed comes from the record's address unless a base is set.
    EXPECT_EQ (rig.voice (2).noiseState,
               static_cast<std::uint32_t> (reinterpret_cast<std::uintptr_t> (&rig.voice (2))));
    rig.node->SetNoiseSeedBase (77u);
    rig.node->VoicePrepareStream (&rig.info, false);
    EXPECT_EQ (rig.voice (0).noiseState, 77u);
    EXPECT_EQ (rig.voice (9).noiseState, 86u);
    EXPECT_EQ (rig.voice (9).oscTone.type, -1);
}

TEST_F (OscCS80, EveryLevelMatchesTheModel)
{
    for (const bool engine : { true, false })
        for (const auto& l : kLevels)
        {
            if (! ProcessorRunsMathopsLevel (l.level))
                continue;
            SCOPED_TRACE (testing::Message() << "level " << l.level << (engine ? " round-down" : " nearest"));
            expectWorkerMatchesModel (5, l.lanes, l.level == 4, engine, [&l] (CS80Rig& rig) { l.entry (rig.node, &rig.info); });
            if (HasFatalFailure())
                return;
        }
    expectWorkerMatchesModel (3, 4, false, true, [] (CS80Rig& rig) { Dispatch::ProcessBufferSSE2_1V (rig.node, &rig.info); });
}

TEST_F (OscCS80, FrequencyLaws)
{
    FloatEnvironment env (true);
    const float T = 1.0f / 48000.0f;
    const float tune = 440.0f * 1.0000026f;
    struct Case
    {
        float pitch, fine, mode, subMode;
        float mainHz, subHz;
    };
    const Case cases[] = {
        { 0.0f, 100.0f, 0.0f, 1.0f, tune + 100.0f, 0.5f * tune + 50.0f },                       // "Freq": +100 Hz, +50 Hz an octave down
        { 0.0f, 50.0f, 0.0f, 2.7f, tune + 12.5f, 0.25f * tune + 12.5f / 4.0f },                 // 2.7 selects two octaves
        { 0.0f, 1200.0f, 1.0f, 1.0f, 2.0f * tune, tune },                                        // "Cents"
        { 5.0f, 0.0f, 0.0f, 0.0f, 7000.0f, 7000.0f },                                            // clamped
        { -20.0f, -100.0f, 0.0f, 3.0f, 1.0f, 1.0f },                                             // negative: 1 Hz
    };
    for (const auto& c : cases)
    {
        CS80Rig rig (32);
        const auto& v = runOne (rig, { { VOscCS80::kPitchInput, c.pitch }, { VOscCS80::kFineTuneInput, c.fine },
                                       { VOscCS80::kFineTuneModeInput, c.mode }, { VOscCS80::kSSinModeInput, c.subMode } });
        EXPECT_NEAR (v.increment / T, c.mainHz, c.mainHz * 2e-5f + 1e-3f) << "pitch " << c.pitch << " fine " << c.fine;
        EXPECT_NEAR (v.subIncrement / T, c.subHz, c.subHz * 2e-5f + 1e-3f) << "pitch " << c.pitch << " fine " << c.fine;
    }
}

TEST_F (OscCS80, PulseWidthLimitsAndNoiseFloor)
{
    FloatEnvironment env (true);
    {
        CS80Rig rig (32);
        EXPECT_NEAR (runOne (rig, { { VOscCS80::kPwmInput, 0.0f } }).pulseWidth, 0.01f, 1e-6f);
    }
    for (const float pwm : { 0.0f, 1.0f })
    {
        CS80Rig rig (32);
        const float w = runOne (rig, { { VOscCS80::kPwmInput, pwm }, { VOscCS80::kPitchInput, 6.0f } }).pulseWidth;
        EXPECT_NEAR (w, pwm == 0.0f ? 0.1f : 0.9f, 1e-6f);
    }
    {
        CS80Rig rig (32);
        const auto& v = runOne (rig, { { VOscCS80::kNoisePowerInput, 0.0f }, { VOscCS80::kNoiseInput, 1.0f } });
        EXPECT_NEAR (v.noiseLevel, 0.0001f, 1e-9f);
    }
}

TEST_F (OscCS80, NothingStaleWhereNothingIsRendered)
{
    FloatEnvironment env (true);
    CS80Rig rig (32);
    auto fillStale = [&rig] {
        for (int o = 0; o < 2; ++o)
            std::fill (rig.out (o), rig.out (o) + 32 * 32, 5.0f);
    };
    auto expectSilent = [&rig] (const char* what) {
        for (int o = 0; o < 2; ++o)
            for (int k = 0; k < 32 * 32; ++k)
                ASSERT_EQ (rig.out (o)[k], 0.0f) << what << ", output " << o << " element " << k;
    };
    rig.info.m_voicesToProcess = 1;
    rig.info.m_voiceLevels[0] = 0.0f;
    const float phase = rig.voice (0).phase;
    fillStale();
    rig.node->ProcessBuffer (&rig.info);
    expectSilent ("silent voice");
    EXPECT_EQ (rig.voice (0).phase, phase);

    rig.info.m_voiceLevels[0] = 1.0f;
    rig.info.m_voicesToProcess = 7;
    VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
    fillStale();
    rig.node->ProcessBuffer (&rig.info);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    expectSilent ("no level");
}
