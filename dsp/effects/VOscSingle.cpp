#include "dsp/effects/VOscSingle.h"

#include "dsp/support/VTrig.h"

#include <cmath>
#include <cstring>

namespace VDSP
{
void VOscSingle::Seed()
{
    m_random = kSeed;
    m_pinkCounter = 1;
    m_pinkSum = 0.0f;
    for (float& r : m_pinkRows)
        r = 0.0f;
}

float VOscSingle::draw()
{
    const std::uint32_t bits = (m_random >> 9) | 0x40000000u;
    m_random = m_random * 196314163u + 907633515u;
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f - 3.0f;
}

float VOscSingle::init (int type, float increment, bool prime)
{
    m_type = type;
    const float p0 = draw() * 0.5f + 0.5f;
    m_phase = m_squarePhase = p0;
    m_lastPhaseMod = 0.0f;
    m_sign = m_integrationSign = p0 < 0.5f ? -1.0f : 1.0f;
    m_saw = p0 - 0.5f;
    m_held = p0 - 0.5f;
    m_level = 0.5f * m_sign;
    m_output = 0.0f;
    m_ringIndex = 0;
    m_segment = 0;
    m_lastDelayed = 0.0f;
    m_triangle = m_dc = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        m_incRing[k] = 0.0f;
        m_pwRing[k] = 0.5f;
        m_signRing[k] = m_sign;
    }
    m_pulseWidth = type == kSawSqrPwm4 ? 0.5f / 8.0f : 0.5f; // the four-segment morph keeps its segment unit
    if (type == kWhite || type == kPink)
        m_random = kSeed; // every noise run starts the same sequence
    else if (prime && type != kSin)
        for (int k = 0; k < 5; ++k)
        {
            float flag = 0.0f;
            if (type == kSawSqrPwm)
                m_output = tickSawSqrPwm (increment, 0.0f, 0.5f, 0.5f, flag).sample;
            else if (type == kSawSqrPwm4)
                m_output = tickSawSqrPwm4 (increment, 0.0f, 0.5f, 0.5f, flag).sample;
            else
                m_output = tick (increment);
        }
    return m_output;
}

float VOscSingle::tick (float d)
{
    switch (m_type)
    {
        case kSaw: return tickSaw (d);
        case kSqr: return tickSqr (d);
        case kPrb: return tickPrb (d);
        case kTri: return tickTri (d);
        case kSin: return tickSin (d);
        case kWhite: return tickWhite (d);
        case kPink: return tickPink (d);
        default: return 0.0f;
    }
}

float VOscSingle::tickSin (float d)
{
    m_phase += d;
    if (m_phase > 1.0f)
        m_phase -= 1.0f;
    float x = m_phase * 2048.0f;
    x = x > 0.0f ? (x < 2048.0f ? x : 2048.0f) : 0.0f;
    const int k = static_cast<int> (x); // toward zero in every rounding mode
    const float f = x - static_cast<float> (k);
    const float* T = VTrig::ms_sin_tab + 1024;
    return T[k] + f * (T[k + 1] - T[k]);
}

float VOscSingle::tickSaw (float d)
{
    const int i = m_ringIndex;
    m_lastDelayed = m_incRing[i];
    m_saw += m_incRing[i];
    if (m_saw >= 0.5f)
        m_saw -= 1.0f;
    else if (m_saw < -0.5f)
        m_saw += 1.0f;
    m_incRing[i] = d;
    m_phase += d;
    if (m_phase >= 1.0f)
        m_phase -= 1.0f;
    else if (m_phase < 0.0f)
        m_phase += 1.0f;
    m_ringIndex = (i + 1) & 3;
    return m_saw;
}

float VOscSingle::tickPrb (float d)
{
    tickSaw (d);
    m_level += std::fabs (m_lastDelayed) * (8.0f * m_saw - m_level);
    return 0.5f * m_level;
}

float VOscSingle::tickSqr (float d)
{
    const int i = m_ringIndex;
    m_pwRing[i] = 0.5f;
    m_level = 0.5f * m_signRing[i]; // the sign of four ticks earlier
    m_squarePhase += d;
    for (;;)
    {
        const float threshold = m_sign < 0.0f ? m_pulseWidth : 1.0f - m_pulseWidth;
        if (! (m_squarePhase >= threshold) || threshold <= 0.0f)
            break;
        m_squarePhase -= threshold;
        m_sign = -m_sign;
    }
    m_signRing[i] = m_sign;
    m_ringIndex = (i + 1) & 3;
    return m_level;
}

float VOscSingle::tickTri (float d)
{
    const int i = m_ringIndex;
    const float o = m_incRing[i];
    m_incRing[i] = 2.0f * d;
    m_integrationSign = m_signRing[i];
    m_level += m_integrationSign * o;
    m_squarePhase += 2.0f * d;
    if (m_squarePhase >= 1.0f)
    {
        m_squarePhase -= 1.0f;
        m_sign = -m_sign;
    }
    else if (m_squarePhase < 0.0f)
    {
        m_squarePhase += 1.0f;
        m_sign = -m_sign;
    }
    m_signRing[i] = m_sign;
    m_ringIndex = (i + 1) & 3;
    m_lastDelayed = o;
    m_triangle = m_level - m_dc;
    m_dc += 0.1f * o * m_triangle;
    return m_triangle;
}

float VOscSingle::tickWhite (float d)
{
    m_phase += 2.0f * d;
    if (m_phase >= 1.0f)
    {
        m_phase -= std::floor (m_phase);
        m_held = draw() * 0.5f;
    }
    return m_held;
}

float VOscSingle::tickPink (float d)
{
    m_phase += 2.0f * d;
    if (m_phase >= 1.0f)
    {
        m_phase -= std::floor (m_phase);
        const float w1 = draw();
        const float w2 = draw();
        int k = 1;
        if (m_pinkCounter != 0)
        {
            k = 0;
            for (std::uint32_t c = m_pinkCounter; (c & 1u) == 0u; c >>= 1)
                ++k;
        }
        k &= 15;
        float sum = m_pinkSum - m_pinkRows[k] + w1;
        m_pinkSum = sum > -4.0f ? (sum < 4.0f ? sum : 4.0f) : -4.0f;
        m_pinkRows[k] = w1;
        ++m_pinkCounter;
        m_held = 0.1f * (m_pinkSum + w2);
    }
    return m_held;
}

VOscSingle::MorphTick VOscSingle::tickSawSqrPwm (float d, float phaseMod, float morph, float pulseWidth, float& flag)
{
    flag = 0.0f;
    float dd = d + phaseMod - m_lastPhaseMod;
    dd = dd > -1.0f ? (dd < 1.0f ? dd : 1.0f) : -1.0f;
    m_lastPhaseMod = phaseMod;
    const int i = m_ringIndex;
    tickSaw (dd);
    const float w = m_pwRing[i];
    m_pwRing[i] = pulseWidth;
    m_level = 0.5f * m_signRing[i];
    m_squarePhase += dd;
    for (int guard = 0; guard < 8; ++guard)
    {
        const float threshold = m_sign < 0.0f ? m_pulseWidth : 1.0f - m_pulseWidth;
        if (m_squarePhase >= threshold && threshold > 0.0f)
        {
            m_squarePhase -= threshold;
            m_sign = -m_sign;
            if (m_sign < 0.0f)
                m_pulseWidth = pulseWidth; // taken at the start of each negative half
        }
        else if (m_squarePhase < 0.0f)
        {
            m_sign = -m_sign;
            m_squarePhase += m_sign < 0.0f ? m_pulseWidth : 1.0f - m_pulseWidth;
        }
        else
            break;
    }
    m_signRing[i] = m_sign;
    const float square = m_level - 0.5f + w;
    const float saw = (m_saw + 0.5f - 0.5f * w) * (2.0f - std::fabs (2.0f * w - 1.0f));
    const float weightedSaw = (1.0f - morph) * saw;
    return { morph * square + weightedSaw, weightedSaw };
}

VOscSingle::MorphTick VOscSingle::tickSawSqrPwm4 (float d, float phaseMod, float morph, float pulseWidth, float& flag)
{
    flag = 0.0f;
    float dd = d + phaseMod - m_lastPhaseMod;
    dd = dd > -0.5f ? (dd < 0.5f ? dd : 0.5f) : -0.5f;
    m_lastPhaseMod = phaseMod;
    const int i = m_ringIndex;
    tickSaw (dd);
    const float w = m_pwRing[i];
    m_pwRing[i] = pulseWidth;
    m_level = 0.5f * m_signRing[i];
    auto length = [this] (int segment) {
        const float s = m_pulseWidth;
        return segment == 3 ? 1.0f - 6.0f * s : static_cast<float> (segment + 1) * s;
    };
    m_squarePhase += dd;
    // Segment boundaries: a few per tick at most; degenerate widths end the walk.
    for (int guard = 0; guard < 8; ++guard)
    {
        const float len = length (m_segment);
        if (m_squarePhase >= len || len <= 0.0f)
        {
            m_squarePhase -= len > 0.0f ? len : 0.0f;
            m_segment = (m_segment + 1) & 3;
            if (m_segment == 0)
                m_pulseWidth = pulseWidth / 8.0f;
            m_sign = -m_sign;
        }
        else if (m_squarePhase < 0.0f)
        {
            m_segment = (m_segment + 3) & 3;
            m_squarePhase += length (m_segment);
            m_sign = -m_sign;
        }
        else
            break;
    }
    m_signRing[i] = m_sign;
    const float square = morph * (m_level - 0.5f + 0.4f * w);
    return { square + (1.0f - morph) * (m_saw + 0.75f - 0.25f * w) * (1.0f + 1.5f * w), square };
}
} // namespace VDSP
