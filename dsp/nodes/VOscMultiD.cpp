#include "dsp/nodes/VOscMultiD.h"

#include "dsp/nodes/OscillatorOutputs.h"
#include "dsp/nodes/OscillatorsLibrary.h"
#include "dsp/nodes/VSourceMath.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddOscillatorClasses(), true);

    float fraction (float x)
    {
        x = SourceMath::Clamp (x, -1.0e9f, 1.0e9f);
        return x - static_cast<float> (SourceMath::FloorToInt (x));
    }

    /** Whole part of x >= 0 (truncation, the same under every rounding mode). */
    int truncated (float x) { return static_cast<int> (SourceMath::Clamp (x, 0.0f, 1.0e9f)); }

    /** a + (b - a) w, field by field. */
    VOscMultiD::PhaseModOscProperties blend (const VOscMultiD::PhaseModOscProperties& a,
                                             const VOscMultiD::PhaseModOscProperties& b, float w)
    {
        const float* pa = &a.level;
        const float* pb = &b.level;
        VOscMultiD::PhaseModOscProperties r;
        float* pr = &r.level;
        for (int k = 0; k < VOscMultiD::kPropertyFields; ++k)
            pr[k] = pa[k] + (pb[k] - pa[k]) * w;
        return r;
    }

    /** The snap of a blend weight: 0 until 0.98, then a fast blend over the last 0.02. */
    float snapped (float w) { return w < 0.98f ? 0.0f : (w - 0.98f) * 50.0f; }
} // namespace

static_assert (sizeof (VOscMultiD::PhaseModOscProperties) == VOscMultiD::kPropertyFields * sizeof (float),
               "the settings record is ten floats");

VOscMultiD::PhaseModOscProperties VOscMultiD::partial_props[kRows][kOperators][kColumns] = {};
float VOscMultiD::partial_tunings[kOperators] = {};

void VOscMultiD::MakeTables()
{
    static const bool made = [] {
        std::memset (partial_props, 0, sizeof (partial_props));
        for (int y = 0; y < kRows; ++y)
        {
            const float distortion = 0.25f * static_cast<float> (y);
            for (int x = 0; x < kColumns; ++x)
            {
                PhaseModOscProperties& op0 = partial_props[y][0][x];
                op0.level = 1.0f;
                op0.modDepth = 0.7f;
                op0.distortion = 0.3f + distortion;
                PhaseModOscProperties& op1 = partial_props[y][1][x];
                op1.level = 3.0f;
                op1.ratioOffset = 2.0f;
                op1.distortion = distortion;
                // Operators 2 and 3: levels and ratio offsets would come from a
                // developer table file, which is not read; they stay 0.
                partial_props[y][2][x].distortion = distortion;
                partial_props[y][3][x].distortion = distortion;
            }
        }
        partial_tunings[0] = 1.0f;
        partial_tunings[1] = 2.0f;
        partial_tunings[2] = 1.0f;
        partial_tunings[3] = 1.0f;
        return true;
    }();
    (void) made;
}

const float* VOscMultiD::PowerTable (int curve)
{
    struct Tables
    {
        float values[4][258];
        Tables()
        {
            for (int c = 0; c < 4; ++c)
            {
                const double exponent = std::pow (0.8, c);
                for (int n = 0; n < 258; ++n)
                {
                    const double v = n / 128.0 - 1.0;
                    const double m = std::pow (std::fabs (v), exponent);
                    values[c][n] = static_cast<float> (v > 0.0 ? m : -m);
                }
            }
        }
    };
    static const Tables tables;
    return tables.values[curve < 0 ? 0 : (curve > 3 ? 3 : curve)];
}

V_IMPLEMENT_CLASS (VOscMultiD, VDSPNode)

VOscMultiD::VOscMultiD() : VDSPNodeTmpl (TheClass())
{
    SPortControlIn* c = m_controls;
    c[kPitchInput] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    c[kPitchRelInput] = SPortControlIn ("PitchRel", "0 st", "-24 st", "24 st", sc_pitch_relative);
    c[kSpectrumInput] = SPortControlIn ("Spectrum", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kSpecShiftInput] = SPortControlIn ("SpecShift", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kXPosInput] = SPortControlIn ("XPos", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kYPosInput] = SPortControlIn ("YPos", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kZPosInput] = SPortControlIn ("ZPos", 0.5f, 0.0f, 1.0f, sc_percentage);
    c[kXQtzInput] = SPortControlIn ("XQtz", 0.0f, 0.0f, 1.0f, sc_switch);
    c[kYQtzInput] = SPortControlIn ("YQtz", 0.0f, 0.0f, 1.0f, sc_switch);
    c[kAmpInput] = SPortControlIn ("Amp", "-6dB", "-oodB", "0dB", sc_amp);
}

VOscMultiD& VOscMultiD::operator= (const VOscMultiD& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_out = other.m_out;
    for (int i = 0; i < kControlInputs; ++i)
        m_controls[i] = other.m_controls[i];
    return *this;
}

const VDSPPortTable<VOscMultiD>& VOscMultiD::GetPortTable()
{
    static const auto table = VDSPPortTable<VOscMultiD>().Out (&VOscMultiD::m_out).In (&VOscMultiD::m_controls);
    return table;
}

void VOscMultiD::ProcessBuffer (const SongInfo* info)
{
    Voice* voices = Voices();
    if (info == nullptr || voices == nullptr)
        return;
    ProcessOscVoices (voices, info, m_poly, m_voiceCount, m_out.m_buffer);
}

//==============================================================================
void VOscMultiD::PhaseModOsc::TickSummingBufferedFast (float* values, int count, const PhaseModOscProperties& props,
                                                       float frequency, float sampleRate, const float* mod,
                                                       float inverseSampleRate)
{
    if (! (frequency <= sampleRate * 0.5f) || ! (frequency > 0.0f))
        return;

    const float m = std::pow (sampleRate * 0.25f / frequency, 1.5f);
    float a = SourceMath::Clamp (m * 0.003f - 0.006f, 0.0f, 0.5f);
    const float limit = props.distortion * props.distortion * props.distortion * 0.8f;
    a = a < limit ? a : limit;
    a = a > 0.0f ? a : 0.0f;

    const float c = props.curve * 3.99f;
    const int whole = truncated (c);
    const float* curve0 = PowerTable (whole < 3 ? whole : 3);
    const float* curve1 = PowerTable (whole + 1 < 3 ? whole + 1 : 3);
    const float wc = c - static_cast<float> (whole);

    const float modScale = props.modDepth * props.modDepth * props.modDepth * 0.8f * 256.0f;
    const float step = (frequency + props.frequencyOffset) * (1.0f + props.ratioOffset) * inverseSampleRate * 256.0f;
    float P = fraction (phase + props.phaseOffset) * 256.0f;
    float u = phase;
    for (int s = 0; s < count; ++s)
    {
        const float modValue = mod[s];
        P += step;
        u = P / 256.0f;
        const float x2 = modScale * modValue + fraction (u) * (1.0f - a) * 256.0f + Osc::SineLookup (table, P) * a * 256.0f;
        const float s2 = Osc::SineLookup (table, x2);
        // Curve position 0..256; the top end reads the last interval's end
        // rather than wrapping round to the bottom of the curve.
        const float x3 = SourceMath::Clamp ((s2 + 1.0f) * 0.5f * 256.0f, 0.0f, 256.0f);
        int j = static_cast<int> (x3);
        j = j < 255 ? j : 255;
        const float t = x3 - static_cast<float> (j);
        const float y0 = curve0[j + 1] + (curve0[j + 2] - curve0[j + 1]) * t;
        const float y1 = curve1[j + 1] + (curve1[j + 2] - curve1[j + 1]) * t;
        const float y = y0 + (y1 - y0) * wc;
        values[s] += (modValue * props.ampModDepth + 1.0f) * (props.shaping * y + 1.0f) * y * props.level;
    }
    if (count > 0)
        phase = fraction (u);
}

//==============================================================================
float VOscMultiD::RateReducer::Tick (float x, float rate)
{
    const int i = index;
    const int next = (i + 1) & 3;
    float y;
    phase += rate;
    if (phase >= 1.0f)
    {
        held = slot[i] * rate;
        const float r = (phase - 1.0f) / rate;
        slot[next] += x * (1.0f - r);
        y = r * slot[next] + (1.0f - r) * slot[i];
        slot[(i + 2) & 3] = x * r;
        index = next;
        phase -= 1.0f;
    }
    else
    {
        slot[next] += x;
        y = slot[i];
    }
    return (1.0f - phase) * held + y * rate * phase;
}

//==============================================================================
VOscMultiD::Voice::Voice()
{
    MakeTables();
    PowerTable (0);
    std::memset (acc0, 0, sizeof (acc0));
    std::memset (acc1, 0, sizeof (acc1));
    const float* table = Osc::SineTable256();
    for (auto& o : osc)
        o.table = table;
}

void VOscMultiD::Voice::Reset()
{
    MakeTables();
    for (auto& o : osc)
        o.phase = 0.0f;
    std::memset (acc0, 0, sizeof (acc0));
    std::memset (acc1, 0, sizeof (acc1));
    reducer = RateReducer();
}

void VOscMultiD::Voice::ProcessBuffer (const SongInfo* info)
{
    const VOscMultiD& node = *m_node;
    const int v = m_voiceIndex;
    const int stride = node.m_poly ? node.m_voiceCount : 1;
    float* out = node.m_out.m_buffer;
    if (out == nullptr || v >= stride)
        return;
    int samples = info->m_blockLength < info->m_blockLengthMax ? info->m_blockLength : info->m_blockLengthMax;
    samples = samples > 0 ? samples : 0;
    auto value = [&node, v] (int input) { return node.m_controls[input].GetVoiceValue (v); };

    const float rate = info->m_internalSampleRate;
    const float invRate = info->m_inverseInternalSampleRate;
    const float f0 = SourceMath::Exp2Cubic (value (kPitchInput) + value (kPitchRelInput)) * info->m_referenceFrequency;
    // "Spectrum" and "SpecShift" select ratio row and operator shift 0 over their whole range.

    const float p = SourceMath::Clamp (value (kXPosInput), 0.0f, 1.0f) * 32.0f;
    const int x0 = truncated (p) < kColumns - 1 ? truncated (p) : kColumns - 1;
    const int x1 = truncated (p) + 1 < kColumns - 1 ? truncated (p) + 1 : kColumns - 1;
    float wx = p - static_cast<float> (x0);
    if (value (kXQtzInput) > 0.5f)
        wx = snapped (wx);

    const float q = SourceMath::Clamp (value (kYPosInput), 0.0f, 1.0f) * 4.0f;
    const int y0 = truncated (q) < kRows - 1 ? truncated (q) : kRows - 1;
    const int y1 = truncated (q) + 1 < kRows - 1 ? truncated (q) + 1 : kRows - 1;
    float wy = q - static_cast<float> (y0);
    if (value (kYQtzInput) > 0.5f)
        wy = snapped (wy);

    const float z = SourceMath::Clamp (value (kZPosInput), 0.0f, 1.0f);
    const float U = SourceMath::Clamp (static_cast<float> (truncated (SourceMath::Exp2Cubic (7.0f * z))) * 2.0f * f0 / rate,
                                       0.00001f, 1.0f);

    PhaseModOscProperties props[kOperators];
    float levelSum = 0.0f;
    for (int j = 0; j < kOperators; ++j)
    {
        const PhaseModOscProperties r0 = blend (partial_props[y0][j][x0], partial_props[y0][j][x1], wx);
        const PhaseModOscProperties r1 = blend (partial_props[y1][j][x0], partial_props[y1][j][x1], wx);
        props[j] = blend (r0, r1, wy);
        levelSum += props[j].level;
    }
    const float gain = Osc::NormalisedGain (levelSum, value (kAmpInput));
    lastGain = gain;

    // The accumulators hold kArrayChunk samples: longer blocks go in pieces.
    for (int start = 0; start < samples; start += Osc::kArrayChunk)
    {
        const int count = samples - start < Osc::kArrayChunk ? samples - start : Osc::kArrayChunk;
        for (int j = 0; j < kOperators; ++j)
            osc[j].TickSummingBufferedFast (j == 0 ? acc0 : acc1, count, props[j], partial_tunings[j] * f0, rate, acc0,
                                            invRate);

        for (int s = 0; s < count; ++s)
        {
            const float x = (acc0[s] + acc1[s]) * gain;
            acc0[s] = 0.0f;
            acc1[s] = 0.0f;

            out[(start + s) * stride + v] = reducer.Tick (x, U);
        }
    }
}
} // namespace VDSP
