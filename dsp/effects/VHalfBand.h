#pragma once

// Two-branch polyphase all-pass half-band filters that halve or double a
// sample rate. Plain state holders: the owner runs them per sample.

namespace VDSP
{
/** One filter: branch A (four first-order all-pass sections) and branch B
    (three); Run feeds a into A and b into B and returns the sum. */
class VDownsampler2Flt
{
public:
    VDownsampler2Flt() = default;
    virtual ~VDownsampler2Flt() = default;

    static const float _coef_arr[7];

    float Run (float a, float b)
    {
        const float* c = _coef_arr;
        // Branch A: the previous input of each section is the output memory
        // of the section before it.
        const float y1 = c[0] * (a - m_state[2]) + m_state[0];
        const float y2 = c[2] * (y1 - m_state[4]) + m_state[2];
        const float y3 = c[4] * (y2 - m_state[6]) + m_state[4];
        const float y4 = c[6] * (y3 - m_state[8]) + m_state[6];
        m_state[0] = a;
        m_state[2] = y1;
        m_state[4] = y2;
        m_state[6] = y3;
        m_state[8] = y4;
        // Branch B.
        const float z1 = c[1] * (b - m_state[3]) + m_state[1];
        const float z2 = c[3] * (z1 - m_state[5]) + m_state[3];
        const float z3 = c[5] * (z2 - m_state[7]) + m_state[5];
        m_state[1] = b;
        m_state[3] = z1;
        m_state[5] = z2;
        m_state[7] = z3;
        return y4 + z3;
    }
    void Clear()
    {
        for (float& s : m_state)
            s = 0.0f;
    }
    /** Flushes the tiny values of branch A's section outputs to zero. */
    void FlushBranchA()
    {
        for (int k = 2; k <= 8; k += 2)
            m_state[k] = (m_state[k] + 1e-8f) - 1e-8f;
    }

    /** A input, B input, then the section outputs A1, B1, A2, B2, A3, B3, A4. */
    float m_state[9] = {};
};

/** Doubles the rate: per input sample, the sample half a period earlier
    (first filter on (0, previous input)) and the one at the input instant
    (second filter on (input, 0)). */
class VDownsampler2FltNoDecimate
{
public:
    VDownsampler2FltNoDecimate() = default;
    virtual ~VDownsampler2FltNoDecimate() = default;

    void Run (float w, float& early, float& late)
    {
        early = m_first.Run (0.0f, m_last);
        late = m_second.Run (w, 0.0f);
        m_last = w;
    }
    void Clear()
    {
        m_first.Clear();
        m_second.Clear();
        m_last = 0.0f;
    }

    VDownsampler2Flt m_first;
    VDownsampler2Flt m_second;
    float m_last = 0.0f;
};
} // namespace VDSP
