#include "dsp/nodes/VEnvelopes.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/EnvelopesLibrary.h"
#include "dsp/nodes/VSourceMath.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <xmmintrin.h>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    int BlockSamples (const SongInfo* info)
    {
        const int n = info->m_blockLength;
        return n < 0 ? 0 : (n > info->m_blockLengthMax ? info->m_blockLengthMax : n);
    }

    /** Zeroes every control output value and, when given, the audio output rows. */
    void ZeroNodeOutputs (VDSPNode& node, float* audio, const SongInfo* info)
    {
        const int voices = node.AllocatedVoiceCount();
        for (int o = 0; o < node.ControlOutCount() && voices > 0; ++o)
            std::memset (node.ControlOutValues (o), 0, sizeof (float) * static_cast<size_t> (voices));
        if (audio != nullptr && voices > 0)
            std::memset (audio, 0, sizeof (float) * static_cast<size_t> (BlockSamples (info)) * static_cast<size_t> (voices));
    }

    /** Stored value of one control output of voice v. */
    void StoreOut (VDSPNode& node, int output, int v, float value)
    {
        if (v < node.AllocatedVoiceCount())
            node.ControlOutValues (output)[v] = value;
    }

    bool Differs (float a, float b) { return ! (a == b); } // a NaN counts as different

    constexpr float kAttackK = -1.1f;
    constexpr float kDecayK = -4.6051702f; // ln 0.01
} // namespace

//==============================================================================
// SHADSR envelopes

template <class X, bool Audio>
VEnvSHADSRBase<X, Audio>::VEnvSHADSRBase (VClass* cls) : VDSPNodeTmpl<X> (cls)
{
    using CH = ConvertHelpers;
    m_sync = SPortControlIn ("Sync", 0, VConvertTimeBeat::ConvertMode::GetConvertor());
    m_gate = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, CH::sc_double);
    m_atk = SPortControlIn ("Atk", "1/2048s", "1/2048s", "32s", &m_timeConvert, &m_sync);
    m_dec = SPortControlIn ("Dec", "1/2s", "1/2048s", "32s", &m_timeConvert, &m_sync);
    m_sus = SPortControlIn ("Sus", "100%", "0%", "100%", CH::sc_percentage);
    m_rel = SPortControlIn ("Rel", "1/2s", "1/2048s", "32s", &m_timeConvert, &m_sync);
    m_repeat = SPortControlIn ("Repeat", "Off", "Off", "On", CH::sc_switch);
    m_linear = SPortControlIn ("Linear", "Off", "Off", "On", CH::sc_switch);
    m_in = SPortControlIn ("In", 0.0f, 0.0f, 1.0f, CH::sc_double);
    m_attackCurve = SPortControlIn ("AttackCurve", 0.0f, -1.0f, 1.0f, CH::sc_percentage);
    m_decayCurve = SPortControlIn ("DecayCurve", 0.0f, -1.0f, 1.0f, CH::sc_percentage);
    for (SPortControlIn* p : { &m_atk, &m_dec, &m_rel })
        p->SetModePtr (&m_sync);
}

template <class X, bool Audio>
VEnvSHADSRBase<X, Audio>& VEnvSHADSRBase<X, Audio>::operator= (const VEnvSHADSRBase& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl<X>::operator= (other);
    m_sync = other.m_sync;
    for (auto [mine, theirs] : { std::pair (&m_gate, &other.m_gate), std::pair (&m_atk, &other.m_atk),
                                 std::pair (&m_dec, &other.m_dec), std::pair (&m_sus, &other.m_sus),
                                 std::pair (&m_rel, &other.m_rel), std::pair (&m_repeat, &other.m_repeat),
                                 std::pair (&m_linear, &other.m_linear), std::pair (&m_in, &other.m_in),
                                 std::pair (&m_attackCurve, &other.m_attackCurve),
                                 std::pair (&m_decayCurve, &other.m_decayCurve) })
        *mine = *theirs;
    // The time inputs keep converting through this node's own converter.
    for (SPortControlIn* p : { &m_atk, &m_dec, &m_rel })
        p->SetConvert (&m_timeConvert);
    m_out1 = other.m_out1;
    return *this;
}

template <class X, bool Audio>
const SPortControlIn* VEnvSHADSRBase<X, Audio>::Port (int input) const
{
    switch (input)
    {
        case kSHADSRGate: return &m_gate;
        case kSHADSRAtk: return &m_atk;
        case kSHADSRDec: return &m_dec;
        case kSHADSRSus: return &m_sus;
        case kSHADSRRel: return &m_rel;
        case kSHADSRRepeat: return &m_repeat;
        case kSHADSRLinear: return &m_linear;
        case kSHADSRSync: return &m_sync;
        case kSHADSRIn: return &m_in;
        case kSHADSRAttackCurve: return &m_attackCurve;
        default: return &m_decayCurve;
    }
}

template <class X, bool Audio>
void VEnvSHADSRBase<X, Audio>::VoiceValues (int input, int first, int count, float* out) const
{
    const SPortControlIn* port = Port (input);
    for (int k = 0; k < count; ++k)
        out[k] = port->GetVoiceValue (first + k);
}

template <class X, bool Audio>
float* VEnvSHADSRBase<X, Audio>::DispatchOutput (int i)
{
    return Audio && i == 0 ? m_out1.m_buffer : nullptr;
}

template <class X, bool Audio>
void VEnvSHADSRBase<X, Audio>::ProcessBuffer (const SongInfo* info)
{
    if (NodeDispatchPath (info->m_voicesToProcess) < 0)
    {
        ZeroNodeOutputs (*this, Audio ? m_out1.m_buffer : nullptr, info);
        return;
    }
    VDSPNodeDispatch<X>::Dispatch (static_cast<X*> (this), info);
}

template <class X, bool Audio>
void SHADSRVoice<X, Audio>::Reset()
{
    stage = 2;
    lastSamples = -1;
    elapsed = 0.0;
    appliedPeriod = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        appliedTime[j] = targetTime[j] = 0.0f;
        expCoef[j] = linStep[j] = 1.0f;
    }
    value = 0.0f;
    gain = 1.0f;
    lastGate = lastRepeat = false;
    run = Run();
    if (Audio)
        this->m_antiDenormal = 1e-8f;
}

template <class X, bool Audio>
void SHADSRVoice<X, Audio>::ProcessBuffer (const SongInfo* info)
{
    if (BeginBuffer (info))
        FinishBuffer();
}

template <class X, bool Audio>
bool SHADSRVoice<X, Audio>::BeginBuffer (const SongInfo* info)
{
    // The control-rate member moves once per cell of the control grid, by
    // the whole rest of the cell: a sub-block that continues the cell leaves
    // it (and its outputs) as the cell's start set them.
    if (! Audio && info->m_cellContinues)
        return false;
    X& node = *this->m_node;
    const int v = this->m_voiceIndex;
    const float G = node.m_gate.GetVoiceValue (v);
    const float S = SourceMath::Clamp (node.m_sus.GetVoiceValue (v), 0.0f, 1.0f);
    const bool P = node.m_repeat.GetVoiceValue (v) >= 0.5f;
    const bool L = node.m_linear.GetVoiceValue (v) >= 0.5f;
    const float in = node.m_in.GetVoiceValue (v);

    if (P != lastRepeat)
        stage = 2;
    lastRepeat = P;

    // The audio-rate member steps once per sample, so its amounts are those of
    // one sample whatever the block's length: a short sub-block moves it no
    // slower than a whole one. The control-rate member steps once per cell
    // by the rest of the cell.
    const int n = Audio ? BlockSamples (info) : info->m_rampSpan;
    const float T = info->m_inverseInternalSampleRate;
    const float span = Audio ? T : static_cast<float> (n) * T;
    const bool all = Audio ? Differs (T, appliedPeriod) : n != lastSamples;
    for (int j = 0; j < 3; ++j)
    {
        if (! all && ! Differs (targetTime[j], appliedTime[j]))
            continue;
        const float t = targetTime[j];
        appliedTime[j] = t;
        if (t < T)
            linStep[j] = expCoef[j] = 1.0f;
        else
        {
            const float step = span / t;
            linStep[j] = step < 1.0f ? step : 1.0f;
            expCoef[j] = -std::expm1 ((j == 0 ? kAttackK : kDecayK) * linStep[j]);
        }
    }
    lastSamples = n;
    appliedPeriod = T;

    const bool gateOn = G >= 0.5f;
    if (gateOn)
    {
        gain = 1.0f;
        if (! lastGate)
        {
            stage = 0;
            if (P)
            {
                elapsed = 0.0;
                value = 0.0f;
            }
        }
    }
    else if (lastGate)
    {
        gain = 1.0f;
        if (! P)
            stage = 2;
    }
    lastGate = gateOn;

    run.sustain = S;
    run.in = in;
    run.attackCurve = run.decayCurve = 0.0f;
    if constexpr (Audio)
    {
        run.attackCurve = SourceMath::Clamp (node.m_attackCurve.GetVoiceValue (v), -1.0f, 1.0f);
        run.decayCurve = SourceMath::Clamp (node.m_decayCurve.GetVoiceValue (v), -1.0f, 1.0f);
    }
    run.elapsedStep = Audio ? static_cast<double> (T) : static_cast<double> (n) * static_cast<double> (T);
    run.steps = Audio ? n : 1;
    run.repeat = P;
    run.linear = L;
    run.gateOn = gateOn;
    run.pending = true;
    return true;
}

template <class X, bool Audio>
void SHADSRVoice<X, Audio>::FinishBuffer()
{
    if (! run.pending)
        return;
    run.pending = false;
    X& node = *this->m_node;
    const int v = this->m_voiceIndex;
    const bool P = run.repeat, L = run.linear, gateOn = run.gateOn;
    const float target[3] = { 1.5f, run.sustain, 0.0f };
    const int steps = run.steps;
    const double elapsedStep = run.elapsedStep;
    float* out = nullptr;
    int stride = 0;
    if constexpr (Audio)
    {
        out = node.m_out1.m_buffer;
        stride = node.AllocatedVoiceCount();
    }
    const float attackCurve = run.attackCurve, decayCurve = run.decayCurve;

    // The state steps in locals (the output could alias the members).
    const bool write = Audio && out != nullptr && v < stride;
    float x = value, g = gain, ad = this->m_antiDenormal;
    int st = stage;
    double el = elapsed;
    const double holdEnd = static_cast<double> (targetTime[0]) + static_cast<double> (targetTime[1]);
    const double attackEnd = static_cast<double> (targetTime[0]);
    for (int i = 0; i < steps; ++i)
    {
        const float tau = target[st];
        if (L)
        {
            if (std::fabs (x - tau) < 0.000001f)
                x = tau;
            else
            {
                const float step = linStep[st];
                if (x < tau)
                    x = x + step > tau ? tau : x + step;
                else
                    x = x - step < tau ? tau : x - step;
            }
        }
        else
        {
            const float d = ad;
            ad = -d;
            x -= d;
            g -= d;
            x += (tau - x) * expCoef[st];
        }

        if (P)
        {
            if (! gateOn)
            {
                if (L)
                {
                    g -= linStep[2];
                    g = g > 0.0f ? g : 0.0f;
                }
                else
                    g *= 1.0f - expCoef[2];
            }
            el += elapsedStep;
            if (st != 0 && el >= holdEnd)
            {
                el = 0.0;
                x = 0.0f;
                st = 0;
            }
            if (st == 0)
            {
                if (x >= 1.0f)
                    x = 1.0f;
                if (el >= attackEnd)
                {
                    st = 1;
                    x = 1.0f;
                }
            }
        }
        else
        {
            g = 1.0f;
            if (st == 0 && x >= 1.0f)
            {
                x = 1.0f;
                st = 1;
            }
        }

        if constexpr (Audio)
        {
            if (write)
            {
                const float c = st == 0 ? attackCurve : decayCurve;
                const float cp = c > 0.0f ? c : 0.0f;
                const float cm = c < 0.0f ? -c : 0.0f;
                const float u = 1.0f - x;
                const float x5 = x * x * x * x * x;
                const float u5 = u * u * u * u * u;
                out[static_cast<size_t> (i) * static_cast<size_t> (stride) + static_cast<size_t> (v)] =
                    ((1.0f - cp - cm) * x + cm * x5 + cp * (1.0f - u5)) * g;
            }
        }
    }
    value = x;
    gain = g;
    stage = st;
    elapsed = el;
    this->m_antiDenormal = ad;

    const float e = value * gain;
    StoreOut (node, 0, v, run.in * e);
    StoreOut (node, 1, v, e);
    StoreOut (node, 2, v, 1.0f - e);
}

namespace
{
    // The audio-rate envelope's sample loop for up to eight pads' voice 0
    // that run in one mode (linear or not, repeating or not), as one or two
    // groups of four lanes in GCC's generic vectors of 16 bytes (SSE2 here;
    // this unit has no fused products). The repeat clock is double: two
    // vectors of two lanes per group.
    typedef float F4 __attribute__ ((vector_size (16)));
    typedef std::int32_t I4 __attribute__ ((vector_size (16)));
    typedef double D2 __attribute__ ((vector_size (16)));
    typedef std::int64_t L2 __attribute__ ((vector_size (16)));
    constexpr int kEnvLanes = 8;

    /** Four lanes' settings; masks are -1 or 0. */
    struct EnvQuad
    {
        F4 sustain {}, lin[3] {}, coef[3] {}, keep {}; ///< keep: 1 - the release coefficient
        F4 attackCurve {}, decayCurve {};
        I4 fading {}; ///< the gate is shut (a repeating envelope fades)
        D2 step[2] {}, holdEnd[2] {}, attackEnd[2] {};
    };

    /** Four lanes' state. */
    struct EnvQuadState
    {
        F4 x {}, g {}, ad {};
        I4 st {};
        D2 el[2] {};
    };

    /** Lanes of two double masks as one float mask, and back. */
    inline I4 NarrowMask (L2 lo, L2 hi)
    {
        return __builtin_shuffle (reinterpret_cast<I4> (lo), reinterpret_cast<I4> (hi), I4 { 0, 2, 4, 6 });
    }
    inline L2 WideMask (I4 m, int half)
    {
        return reinterpret_cast<L2> (half == 0 ? __builtin_shuffle (m, I4 { 0, 0, 1, 1 })
                                               : __builtin_shuffle (m, I4 { 2, 2, 3, 3 }));
    }

    /** One sample of SHADSRVoice::FinishBuffer's loop in four lanes of one
        mode, each lane a voice of its own (its stage, value, gain, offset
        sign, clock, gate and curves): both sides of every branch on those
        computed and chosen per lane, in the scalar loop's order. Returns
        the sample of "Out1". */
    template <bool Linear, bool Repeat>
    inline __attribute__ ((always_inline)) F4 StepQuad (const EnvQuad& s, EnvQuadState& q)
    {
        const F4 zero {}, one = zero + 1.0f, peak = zero + 1.5f;
        const I4 izero {}, ione = izero + 1;
        F4 x = q.x, g = q.g;
        I4 st = q.st;

        const I4 m0 = st == izero, m1 = st == ione;
        const F4 tau = m0 ? peak : (m1 ? s.sustain : zero);
        if constexpr (Linear)
        {
            const F4 near = zero + 0.000001f;
            const I4 magnitude = izero + 0x7fffffff;
            const F4 step = m0 ? s.lin[0] : (m1 ? s.lin[1] : s.lin[2]);
            const F4 up = x + step, down = x - step;
            const F4 moved = x < tau ? (up > tau ? tau : up) : (down < tau ? tau : down);
            const F4 distance = reinterpret_cast<F4> (reinterpret_cast<I4> (x - tau) & magnitude);
            x = distance < near ? tau : moved;
        }
        else
        {
            const F4 coef = m0 ? s.coef[0] : (m1 ? s.coef[1] : s.coef[2]);
            const F4 d = q.ad;
            q.ad = -d;
            x = x - d;
            g = g - d;
            x = x + (tau - x) * coef;
        }

        if constexpr (Repeat)
        {
            F4 faded;
            if constexpr (Linear)
            {
                const F4 lower = g - s.lin[2];
                faded = lower > zero ? lower : zero;
            }
            else
                faded = g * s.keep;
            g = s.fading ? faded : g;
            const D2 dzero {};
            D2 el0 = q.el[0] + s.step[0], el1 = q.el[1] + s.step[1];
            const I4 cycle = (st != izero) & NarrowMask (el0 >= s.holdEnd[0], el1 >= s.holdEnd[1]);
            el0 = WideMask (cycle, 0) ? dzero : el0;
            el1 = WideMask (cycle, 1) ? dzero : el1;
            x = cycle ? zero : x;
            st = cycle ? izero : st;
            const I4 attack = st == izero;
            x = (attack & (x >= one)) ? one : x;
            const I4 decay = attack & NarrowMask (el0 >= s.attackEnd[0], el1 >= s.attackEnd[1]);
            st = decay ? ione : st;
            x = decay ? one : x;
            q.el[0] = el0;
            q.el[1] = el1;
        }
        else
        {
            g = one;
            const I4 done = (st == izero) & (x >= one);
            x = done ? one : x;
            st = done ? ione : st;
        }
        q.x = x;
        q.g = g;
        q.st = st;

        const F4 c = st == izero ? s.attackCurve : s.decayCurve;
        const F4 cp = c > zero ? c : zero;
        const F4 cm = c < zero ? -c : zero;
        const F4 u = one - x;
        const F4 x5 = x * x * x * x * x;
        const F4 u5 = u * u * u * u * u;
        return ((one - cp - cm) * x + cm * x5 + cp * (one - u5)) * g;
    }

    /** The exponential mode without repeat, whose stage changes within a
        loop only from the attack to the decay: four lanes' stage-dependent
        values held from step to step and changed only where a lane leaves
        its attack, which keeps the work of a step and its chain short. */
    struct ExpQuad
    {
        F4 x, ad, tau, coef, limit, kx, cm, cp; ///< limit: 1 in the attack, else infinity
        I4 st, attack;
        F4 sustain, decayCoef, kxD, cmD, cpD;

        /** The curve's weights of a curve value, as the scalar loop makes them. */
        static void Weights (F4 c, F4& kx, F4& cm, F4& cp)
        {
            const F4 zero {}, one = zero + 1.0f;
            cp = c > zero ? c : zero;
            cm = c < zero ? -c : zero;
            kx = one - cp - cm;
        }

        ExpQuad (const EnvQuad& s, const EnvQuadState& q)
        {
            const F4 zero {}, one = zero + 1.0f;
            const I4 izero {}, ione = izero + 1;
            x = q.x;
            ad = q.ad;
            st = q.st;
            attack = st == izero;
            const I4 m1 = st == ione;
            tau = attack ? zero + 1.5f : (m1 ? s.sustain : zero);
            coef = attack ? s.coef[0] : (m1 ? s.coef[1] : s.coef[2]);
            limit = attack ? one : zero + __builtin_inff();
            F4 kxA, cmA, cpA;
            Weights (s.attackCurve, kxA, cmA, cpA);
            Weights (s.decayCurve, kxD, cmD, cpD);
            kx = attack ? kxA : kxD;
            cm = attack ? cmA : cmD;
            cp = attack ? cpA : cpD;
            sustain = s.sustain;
            decayCoef = s.coef[1];
        }

        /** One sample: the scalar loop's x -= d, x += (tau - x) coef, then
            in the attack x >= 1 gives 1 and the decay (as the minimum with
            the limit: the same value, NaN included). Returns "Out1". */
        inline __attribute__ ((always_inline)) F4 Step()
        {
            const F4 zero {}, one = zero + 1.0f;
            const F4 d = ad;
            ad = -d;
            F4 xe = x - d;
            xe = xe + (tau - xe) * coef;
            const I4 done = attack & (xe >= one);
            x = limit < xe ? limit : xe;
            if (__builtin_expect (_mm_movemask_ps (reinterpret_cast<__m128> (done)) != 0, 0))
            {
                const I4 ione = I4 {} + 1;
                attack = attack & ~done;
                st = done ? ione : st;
                tau = done ? sustain : tau;
                coef = done ? decayCoef : coef;
                limit = done ? zero + __builtin_inff() : limit;
                kx = done ? kxD : kx;
                cm = done ? cmD : cm;
                cp = done ? cpD : cp;
            }
            const F4 u = one - x;
            const F4 x5 = x * x * x * x * x;
            const F4 u5 = u * u * u * u * u;
            return (kx * x + cm * x5 + cp * (one - u5)) * one; // the gain is 1 without repeat
        }

        void Store (EnvQuadState& q) const
        {
            q.x = x;
            q.g = F4 {} + 1.0f;
            q.ad = ad;
            q.st = st;
        }
    };

    /** The loop over `steps` samples for Quads groups of lanes (the state
        of each in registers, the groups' chains side by side), in runs of
        kEnvChunk samples whose outputs go to the rows once the run is done;
        lanes without a row have rows[k] null. */
    constexpr int kEnvChunk = 64;
    template <int Quads, bool Linear, bool Repeat>
    __attribute__ ((noinline)) void StepEnvLanes (const EnvQuad* settings, EnvQuadState* state, float* const* rows,
                                                  const std::size_t* strides, int steps)
    {
        constexpr bool kExp = ! Linear && ! Repeat;
        const EnvQuad s0 = settings[0];
        const EnvQuad s1 = settings[Quads - 1];
        EnvQuadState q0 = state[0];
        EnvQuadState q1 = state[Quads - 1];
        ExpQuad e0 (s0, q0), e1 (s1, q1);
        alignas (16) F4 staged[kEnvChunk][Quads];
        for (int first = 0; first < steps; first += kEnvChunk)
        {
            const int n = steps - first < kEnvChunk ? steps - first : kEnvChunk;
            for (int i = 0; i < n; ++i)
            {
                if constexpr (kExp)
                {
                    staged[i][0] = e0.Step();
                    if constexpr (Quads > 1)
                        staged[i][Quads - 1] = e1.Step();
                }
                else
                {
                    staged[i][0] = StepQuad<Linear, Repeat> (s0, q0);
                    if constexpr (Quads > 1)
                        staged[i][Quads - 1] = StepQuad<Linear, Repeat> (s1, q1);
                }
            }
            const float* lanes = reinterpret_cast<const float*> (staged);
            for (int k = 0; k < Quads * 4; ++k)
            {
                float* row = rows[k];
                if (row == nullptr)
                    continue;
                const std::size_t stride = strides[k];
                row += static_cast<std::size_t> (first) * stride;
                for (int i = 0; i < n; ++i)
                    row[static_cast<std::size_t> (i) * stride] = lanes[i * Quads * 4 + k];
            }
        }
        if constexpr (kExp)
        {
            e0.Store (q0);
            e1.Store (q1);
        }
        state[0] = q0;
        if constexpr (Quads > 1)
            state[1] = q1;
    }

    template <int Quads>
    void StepEnvLanes (bool linear, bool repeat, const EnvQuad* s, EnvQuadState* q, float* const* rows,
                       const std::size_t* strides, int steps)
    {
        if (linear)
        {
            if (repeat)
                StepEnvLanes<Quads, true, true> (s, q, rows, strides, steps);
            else
                StepEnvLanes<Quads, true, false> (s, q, rows, strides, steps);
        }
        else if (repeat)
            StepEnvLanes<Quads, false, true> (s, q, rows, strides, steps);
        else
            StepEnvLanes<Quads, false, false> (s, q, rows, strides, steps);
    }

    using EnvVoice = VEnvSHADSRAudio::Voice;

    /** The pads' voice 0 with a pending loop, of one mode, whose steps all
        match: count 2 to kEnvLanes, steps at least 1. */
    void RunEnvLanes (EnvVoice* const* voices, int count, int steps)
    {
        EnvQuad s[2];
        EnvQuadState q[2];
        float* rows[kEnvLanes] = {};
        std::size_t strides[kEnvLanes] = {};
        for (int k = 0; k < count; ++k)
        {
            EnvVoice& voice = *voices[k];
            const EnvVoice::Run& r = voice.run;
            EnvQuad& set = s[k / 4];
            EnvQuadState& now = q[k / 4];
            const int j = k % 4, half = j / 2, pair = j % 2;
            now.x[j] = voice.value;
            now.g[j] = voice.gain;
            now.ad[j] = voice.m_antiDenormal;
            now.st[j] = voice.stage;
            now.el[half][pair] = voice.elapsed;
            set.sustain[j] = r.sustain;
            for (int t = 0; t < 3; ++t)
            {
                set.lin[t][j] = voice.linStep[t];
                set.coef[t][j] = voice.expCoef[t];
            }
            set.keep[j] = 1.0f - voice.expCoef[2];
            set.attackCurve[j] = r.attackCurve;
            set.decayCurve[j] = r.decayCurve;
            set.fading[j] = r.gateOn ? 0 : -1;
            set.step[half][pair] = r.elapsedStep;
            set.holdEnd[half][pair] = static_cast<double> (voice.targetTime[0]) + static_cast<double> (voice.targetTime[1]);
            set.attackEnd[half][pair] = static_cast<double> (voice.targetTime[0]);
            VEnvSHADSRAudio& node = *voice.m_node;
            const int stride = node.AllocatedVoiceCount();
            float* out = node.m_out1.m_buffer;
            const int v = voice.m_voiceIndex;
            if (out != nullptr && v < stride)
            {
                rows[k] = out + v;
                strides[k] = static_cast<std::size_t> (stride);
            }
        }

        const bool linear = voices[0]->run.linear, repeat = voices[0]->run.repeat;
        if (count <= 4)
            StepEnvLanes<1> (linear, repeat, s, q, rows, strides, steps);
        else
            StepEnvLanes<2> (linear, repeat, s, q, rows, strides, steps);

        for (int k = 0; k < count; ++k)
        {
            EnvVoice& voice = *voices[k];
            const EnvQuadState& now = q[k / 4];
            const int j = k % 4;
            voice.value = now.x[j];
            voice.gain = now.g[j];
            voice.stage = now.st[j];
            voice.elapsed = now.el[j / 2][j % 2];
            voice.m_antiDenormal = now.ad[j];
            VEnvSHADSRAudio& node = *voice.m_node;
            const int v = voice.m_voiceIndex;
            const float e = voice.value * voice.gain;
            StoreOut (node, 0, v, voice.run.in * e);
            StoreOut (node, 1, v, e);
            StoreOut (node, 2, v, 1.0f - e);
        }
    }

    /** Voice 0 of an entry's node when its loop is pending. */
    EnvVoice* DeferredVoice (const VoiceLaneBatch::Entry& entry)
    {
        auto* node = static_cast<VEnvSHADSRAudio*> (entry.node);
        if (node == nullptr || node->AllocatedVoiceCount() <= 0)
            return nullptr;
        EnvVoice* voice = node->Voices();
        return voice != nullptr && voice->run.pending ? voice : nullptr;
    }
} // namespace

bool VEnvSHADSRAudio::VoiceLanesMatch (const SongInfo& a, const SongInfo& b)
{
    return BlockSamples (&a) == BlockSamples (&b);
}

void VEnvSHADSRAudio::ProcessDeferredAlone (const VoiceLaneBatch::Entry& entry)
{
    if (EnvVoice* voice = DeferredVoice (entry))
        voice->FinishBuffer();
}

void VEnvSHADSRAudio::ProcessVoiceLanes (const VoiceLaneBatch::Entry* entries, int count)
{
    static_assert (kVoiceLanes == kEnvLanes, "a batch is one set of lanes");
    if (entries == nullptr)
        return;
    // The voices gather by mode (linear or not, repeating or not): lanes of
    // one mode do only that mode's work. A mode's lanes run kVoiceLanes at
    // a time, when there are enough of them to be quicker than the voices'
    // own loops (which give the same values); fewer run their own loops,
    // and so does a voice whose block length differs from the first one's.
    // The exponential modes' own loops wait on each step: two lanes of the
    // plain one (whose stage values are held from step to step) and four of
    // the repeating one beat as many loops. The linear modes' loops are
    // quick enough that only eight lanes, in two vectors side by side, keep
    // up with them.
    static constexpr int kEnoughLanes[4] = { 2, 8, 4, 8 }; // exponential, linear, repeating, both
    EnvVoice* lanes[4][kEnvLanes];
    int used[4] = {};
    int steps = 0;
    bool first = true;
    auto flush = [&] (int mode) {
        // A block without samples runs no loop: each voice's own write-back.
        if (used[mode] >= kEnoughLanes[mode] && steps > 0)
            RunEnvLanes (lanes[mode], used[mode], steps);
        else
            for (int k = 0; k < used[mode]; ++k)
            {
                lanes[mode][k]->run.pending = true;
                lanes[mode][k]->FinishBuffer();
            }
        used[mode] = 0;
    };
    for (int k = 0; k < count; ++k)
    {
        EnvVoice* voice = DeferredVoice (entries[k]);
        if (voice == nullptr)
            continue;
        if (! first && voice->run.steps != steps)
        {
            voice->FinishBuffer();
            continue;
        }
        first = false;
        steps = voice->run.steps;
        // Taken: a node named twice runs once.
        voice->run.pending = false;
        const int mode = (voice->run.linear ? 1 : 0) + (voice->run.repeat ? 2 : 0);
        lanes[mode][used[mode]++] = voice;
        if (used[mode] == kEnvLanes)
            flush (mode);
    }
    for (int mode = 0; mode < 4; ++mode)
        flush (mode);
}

template class SHADSRVoice<VEnvSHADSRAudio, true>;
template class SHADSRVoice<VEnvSHADSR, false>;
template class VEnvSHADSRBase<VEnvSHADSRAudio, true>;
template class VEnvSHADSRBase<VEnvSHADSR, false>;

namespace
{
    /** The SHADSR ports in their order; the audio form adds the two curve
        inputs after "In" and the audio output last. */
    template <class C>
    VDSPPortTable<C> SHADSRTable (bool audio)
    {
        auto table = VDSPPortTable<C>()
                         .In (&C::m_gate)
                         .In (&C::m_atk)
                         .In (&C::m_dec)
                         .In (&C::m_sus)
                         .In (&C::m_rel)
                         .In (&C::m_repeat)
                         .In (&C::m_linear)
                         .In (&C::m_sync)
                         .In (&C::m_in);
        if (audio)
            table.In (&C::m_attackCurve).In (&C::m_decayCurve);
        table.Out (&C::m_outCtl).Out (&C::m_envOut).Out (&C::m_envOutInv);
        if (audio)
            table.Out (&C::m_out1);
        return table;
    }
} // namespace

V_IMPLEMENT_CLASS (VEnvSHADSRAudio, VDSPNode)
VEnvSHADSRAudio::VEnvSHADSRAudio() : VEnvSHADSRBase (TheClass()) {}

const VDSPPortTable<VEnvSHADSRAudio>& VEnvSHADSRAudio::GetPortTable()
{
    static const auto table = SHADSRTable<VEnvSHADSRAudio> (true);
    return table;
}

void VEnvSHADSRAudio::InitVoices (int count)
{
    VEnvSHADSRBase::InitVoices (count);
    Voice* voices = Voices();
    for (int i = 0; voices != nullptr && i < count; ++i)
        voices[i].Reset();
}

V_IMPLEMENT_CLASS (VEnvSHADSR, VDSPNode)
VEnvSHADSR::VEnvSHADSR() : VEnvSHADSRBase (TheClass()) {}

const VDSPPortTable<VEnvSHADSR>& VEnvSHADSR::GetPortTable()
{
    static const auto table = SHADSRTable<VEnvSHADSR> (false);
    return table;
}

//==============================================================================
// Multi-shape envelope

V_IMPLEMENT_CLASS_RECORD (VEnvMultiShape::ConvertMode, VConvertEnum, "VEnvMultiShape::ConvertMode")
VEnvMultiShape::ConvertMode* VEnvMultiShape::ConvertMode::New() { return new ConvertMode(); }
void VEnvMultiShape::ConvertMode::InitializeClass() {}
void VEnvMultiShape::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VEnvMultiShape::ConvertMode::s_ConvertMode { nullptr };

VEnvMultiShape::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "Linear", "Natural", "Cubic", "Exp" })
        AppendItem (name);
}

VEnvMultiShape::ConvertMode* VEnvMultiShape::ConvertMode::GetConvertor()
{
    return GetSharedConverter<ConvertMode> (s_ConvertMode);
}

V_IMPLEMENT_CLASS (VEnvMultiShape, VDSPNode)

VEnvMultiShape::VEnvMultiShape() : VDSPNodeTmpl (TheClass())
{
    m_sync = SPortControlIn ("Sync", 0, VConvertTimeBeat::ConvertMode::GetConvertor());
    m_gate = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_atk = SPortControlIn ("Atk", "1/2048s", "1/2048s", "32s", &m_timeConvert, &m_sync);
    m_dec = SPortControlIn ("Dec", "1/2s", "1/2048s", "32s", &m_timeConvert, &m_sync);
    m_sus = SPortControlIn ("Sus", "100%", "0%", "100%", sc_percentage);
    m_rel = SPortControlIn ("Rel", "1/2s", "1/2048s", "32s", &m_timeConvert, &m_sync);
    m_repeat = SPortControlIn ("Repeat", "Off", "Off", "On", sc_switch);
    m_primaryMode = SPortControlIn ("PrimaryMode", 0, ConvertMode::GetConvertor());
    for (SPortControlIn* p : { &m_atk, &m_dec, &m_rel })
        p->SetModePtr (&m_sync);
}

VEnvMultiShape& VEnvMultiShape::operator= (const VEnvMultiShape& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_sync = other.m_sync;
    m_gate = other.m_gate;
    m_atk = other.m_atk;
    m_dec = other.m_dec;
    m_sus = other.m_sus;
    m_rel = other.m_rel;
    m_repeat = other.m_repeat;
    m_primaryMode = other.m_primaryMode;
    for (SPortControlIn* p : { &m_atk, &m_dec, &m_rel })
        p->SetConvert (&m_timeConvert);
    return *this;
}

const VDSPPortTable<VEnvMultiShape>& VEnvMultiShape::GetPortTable()
{
    using C = VEnvMultiShape;
    static const auto table = VDSPPortTable<C>()
                                  .In (&C::m_gate)
                                  .In (&C::m_atk)
                                  .In (&C::m_dec)
                                  .In (&C::m_sus)
                                  .In (&C::m_rel)
                                  .In (&C::m_repeat)
                                  .In (&C::m_primaryMode)
                                  .In (&C::m_sync)
                                  .Out (&C::m_outs);
    return table;
}

const SPortControlIn* VEnvMultiShape::Port (int input) const
{
    switch (input)
    {
        case kGate: return &m_gate;
        case kAtk: return &m_atk;
        case kDec: return &m_dec;
        case kSus: return &m_sus;
        case kRel: return &m_rel;
        case kRepeat: return &m_repeat;
        case kPrimaryMode: return &m_primaryMode;
        default: return &m_sync;
    }
}

void VEnvMultiShape::VoiceValues (int input, int first, int count, float* out) const
{
    const SPortControlIn* port = Port (input);
    for (int k = 0; k < count; ++k)
        out[k] = port->GetVoiceValue (first + k);
}

void VEnvMultiShape::ProcessBuffer (const SongInfo* info)
{
    if (NodeDispatchPath (info->m_voicesToProcess) < 0)
    {
        ZeroNodeOutputs (*this, nullptr, info);
        return;
    }
    VDSPNodeDispatch<VEnvMultiShape>::Dispatch (this, info);
}

void VEnvMultiShape::Voice::Reset()
{
    lastGate = lastRepeat = false;
    for (int j = 0; j < 3; ++j)
    {
        appliedTime[j] = targetTime[j] = 0.0f;
        linStep[j] = 1.0f;
        releaseStart[j] = attackStart[j] = shapeValue[j] = 0.0f;
    }
    elapsed = 0.0;
    value = 0.0f;
    gain = 1.0f;
    linearOut = 0.0f;
    stage = 2;
    lastSustain = -0.1f;
}

void VEnvMultiShape::Voice::ProcessBuffer (const SongInfo* info)
{
    VEnvMultiShape& node = *m_node;
    const int v = m_voiceIndex;
    const float S = SourceMath::Clamp (node.m_sus.GetVoiceValue (v), 0.0f, 1.0f);
    const float G = node.m_gate.GetVoiceValue (v);
    const bool P = node.m_repeat.GetVoiceValue (v) >= 0.5f;
    const float T = info->m_inverseInternalSampleRate;
    // The envelope moves once per cell of the control grid, by the rest of
    // the cell; a sub-block that continues the cell keeps its outputs. (An
    // event that cuts a cell starts the next move from where the cut cell's
    // move ended: a lead of less than a cell, the same in every layout.)
    if (info->m_cellContinues)
        return;
    const int n = info->m_rampSpan;
    const float nf = static_cast<float> (n);
    const float target[3] = { 1.5f, S, 0.0f };

    if (P != lastRepeat)
        stage = 2;
    lastRepeat = P;

    bool changed[3];
    bool any = Differs (S, lastSustain);
    for (int j = 0; j < 3; ++j)
    {
        changed[j] = Differs (targetTime[j], appliedTime[j]);
        any = any || changed[j];
    }
    if (any)
    {
        for (int j = 0; j < 3; ++j)
            if (changed[j])
            {
                appliedTime[j] = targetTime[j];
                const float t = targetTime[j] > T ? targetTime[j] : T; // max(T, time); a NaN gives T
                const float step = T / t;
                linStep[j] = step < 1.0f ? step : 1.0f;
            }
        phaseStep[0] = linStep[0];
        phaseStep[1] = linStep[1] / std::fmax (1.0f - S, 0.01f);
        phaseStep[2] = linStep[2] / std::fmax (value, 0.01f);
        lastSustain = S;
    }

    const bool gateOn = G >= 0.5f;
    if (gateOn && ! lastGate)
    {
        stage = 0;
        for (int j = 0; j < 3; ++j)
        {
            attackStart[j] = value;
            releaseStart[j] = shapeValue[j] = 0.0f;
        }
        shapePhase1 = value;
        shapePhase2 = value * 0.25f;
        gain = 1.0f;
        linearOut = 0.0f;
        if (P)
        {
            elapsed = 0.0;
            value = 0.0f;
        }
    }
    else if (! gateOn && lastGate)
    {
        gain = 1.0f;
        if (! P)
        {
            stage = 2;
            for (int j = 0; j < 3; ++j)
                releaseStart[j] = shapeValue[j];
            shapePhase1 = shapePhase2 = 0.0f;
            phaseStep[2] = linStep[2] / std::fmax (value, 0.01f);
        }
    }
    lastGate = gateOn;

    // Linear step.
    {
        const int s = stage;
        const float tau = target[s];
        if (std::fabs (value - tau) < 0.000001f)
            value = tau;
        else
        {
            const float move = linStep[s] * nf;
            const float dist = std::fabs (tau - value);
            const float by = move < dist ? move : dist;
            value = value < tau ? value + by : value - by;
        }
        const float w = s == 0 ? 1.0f : 0.25f;
        shapePhase1 = std::fmin (1.0f, shapePhase1 + phaseStep[s] * nf);
        shapePhase2 = std::fmin (1.0f, shapePhase2 + w * phaseStep[s] * nf);
    }

    // Stage changes.
    if (P)
    {
        if (! gateOn)
            gain = std::fmax (0.0f, gain - linStep[2] * nf);
        elapsed += static_cast<double> (nf) * static_cast<double> (T);
        const double cycle = static_cast<double> (targetTime[0]) + static_cast<double> (targetTime[1]);
        if (stage != 0 && elapsed >= cycle)
        {
            elapsed -= cycle;
            shapePhase1 = shapePhase2 = 0.0f;
            if (targetTime[0] < 0.03f)
            {
                value = 1.0f;
                stage = 1;
            }
            else
            {
                value = 0.0f;
                stage = 0;
            }
        }
        if (stage == 0)
        {
            value = std::fmin (value, 1.0f);
            if (elapsed >= static_cast<double> (targetTime[0]))
            {
                stage = 1;
                value = 1.0f;
                shapePhase1 = shapePhase2 = 0.0f;
            }
        }
    }
    else if (stage == 0 && value >= 1.0f)
    {
        value = 1.0f;
        stage = 1;
        shapePhase1 = shapePhase2 = 0.0f;
    }

    // Shapes: index 0 Cubic, 1 Natural, 2 Exp.
    const float p1 = shapePhase1, p2 = shapePhase2;
    const float end = stage == 0 ? 1.0f : (stage == 1 ? S : 0.0f);
    float start[3];
    for (int j = 0; j < 3; ++j)
        start[j] = stage == 0 ? attackStart[j] : (stage == 1 ? 1.0f : releaseStart[j]);
    const float q = std::fmax (1.0f - 2.0f * p2, 0.0f);
    const float q3 = q * q * q;
    const float r1 = 1.0f - p1;
    shapeValue[0] = end + (start[0] - end) * q3;
    shapeValue[1] = end + (start[1] - end) * (std::fmax (0.5f - p2, 0.0f) + (1.0f - p1 * p1) * r1) / 1.5f;
    shapeValue[2] = end + (start[2] - end) * (0.9f * (r1 * r1 * r1) + 0.1f * q3);
    linearOut = value * gain;

    const float shapes[4] = { linearOut, shapeValue[1] * gain, shapeValue[0] * gain, shapeValue[2] * gain };
    const int primary = SourceMath::RoundToInt (SourceMath::Clamp (node.m_primaryMode.GetVoiceValue (v), 0.0f, 3.0f));
    StoreOut (node, 0, v, shapes[primary]);
    StoreOut (node, 1, v, shapes[primary]);
    StoreOut (node, 2, v, 1.0f - shapes[primary]);
    for (int k = 0; k < 4; ++k)
        StoreOut (node, 3 + k, v, shapes[k]);
}

//==============================================================================
// Ramp envelopes

template <class X, bool Dual, bool Audio>
VEnvRampBase<X, Dual, Audio>::VEnvRampBase (VClass* cls) : VDSPNodeTmpl<X> (cls)
{
    using CH = ConvertHelpers;
    m_sync = SPortControlIn ("Sync", 1, VConvertTimeBeat::ConvertMode::GetConvertor());
    m_gate = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, CH::sc_double);
    m_multiplier = SPortControlIn ("Multiplier", "100%", "0%", "200%", CH::sc_percentage);
    m_delay = SPortControlIn ("Delay", "0 note", "0 note", "16 note", &m_timeConvert, &m_sync);
    m_rise = SPortControlIn ("Rise", "0 note", "0 note", "16 note", &m_timeConvert, &m_sync);
    m_multiplier2 = SPortControlIn ("Multiplier2", "100%", "0%", "200%", CH::sc_percentage);
    m_delay2 = SPortControlIn ("Delay2", "0 note", "0 note", "16 note", &m_timeConvert, &m_sync);
    m_rise2 = SPortControlIn ("Rise2", "0 note", "0 note", "16 note", &m_timeConvert, &m_sync);
    m_loop = SPortControlIn ("Loop", "off", "off", "on", CH::sc_switch);
    m_repeat1 = SPortControlIn ("RepeatCount1", 0.0f, 0.0f, 8.0f, CH::sc_int);
    m_repeat2 = SPortControlIn ("RepeatCount2", 0.0f, 0.0f, 8.0f, CH::sc_int);
    for (SPortControlIn* p : { &m_delay, &m_rise, &m_delay2, &m_rise2 })
        p->SetModePtr (&m_sync);
}

template <class X, bool Dual, bool Audio>
VEnvRampBase<X, Dual, Audio>& VEnvRampBase<X, Dual, Audio>::operator= (const VEnvRampBase& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl<X>::operator= (other);
    m_sync = other.m_sync;
    m_gate = other.m_gate;
    m_multiplier = other.m_multiplier;
    m_delay = other.m_delay;
    m_rise = other.m_rise;
    m_multiplier2 = other.m_multiplier2;
    m_delay2 = other.m_delay2;
    m_rise2 = other.m_rise2;
    m_loop = other.m_loop;
    m_repeat1 = other.m_repeat1;
    m_repeat2 = other.m_repeat2;
    for (SPortControlIn* p : { &m_delay, &m_rise, &m_delay2, &m_rise2 })
        p->SetConvert (&m_timeConvert);
    m_audioOut1 = other.m_audioOut1;
    m_audioOut2 = other.m_audioOut2;
    return *this;
}

template <class X, bool Dual, bool Audio>
void VEnvRampBase<X, Dual, Audio>::Voice::Reset()
{
    lastGate = 0.0f;
    delayPhase = risePhase = delayPhase2 = risePhase2 = 0.0f;
    repeatsLeft1 = repeatsLeft2 = 0;
}

namespace
{
    /** Stages per second of a time input v: 2^(1 - v) seconds, or a note
        length at the tempo; +-12 and beyond pass at once or never. */
    float RampRate (float v, bool beats, float bps)
    {
        if (std::fabs (v) >= 12.0f)
            return (v <= -12.0f ? 1e10f : 1e-10f) * (beats ? bps : 1.0f);
        if (! beats)
            return SourceMath::Exp2Cubic (1.0f - v);
        const std::int32_t J = SourceMath::FloorToInt (v + 0.5f);
        const std::int32_t k = SourceMath::FloorToInt (3.0f * (v - static_cast<float> (J)) + 0.5f);
        return bps * SourceMath::Exp2Cubic (-(static_cast<float> (J) + 0.4150375f * static_cast<float> (k)));
    }

    struct RampState
    {
        float& delayPhase;
        float& risePhase;
        std::int32_t& repeatsLeft;
    };

    inline __attribute__ ((always_inline)) void AdvanceRamp (RampState r, float rateDelay, float rateRise, float s,
                                                             bool loop)
    {
        r.delayPhase += rateDelay * s;
        if (r.delayPhase >= 1.0f)
        {
            r.delayPhase = 1.0f;
            r.risePhase += rateRise * s;
            if (r.risePhase > 1.0f)
            {
                r.risePhase = loop ? 0.0f : 1.0f;
                if (r.repeatsLeft > 0)
                {
                    --r.repeatsLeft;
                    r.delayPhase = r.risePhase = 0.0f;
                }
            }
        }
    }
} // namespace

template <class X, bool Dual, bool Audio>
void VEnvRampBase<X, Dual, Audio>::Voice::ProcessBuffer (const SongInfo* info)
{
    if (! Audio && info->m_cellContinues)
        return; // control rate: once per cell of the control grid
    X& node = *this->m_node;
    const int v = this->m_voiceIndex;
    const float gate = node.m_gate.GetVoiceValue (v);
    const float mult1 = node.m_multiplier.GetVoiceValue (v);
    const float mult2 = Dual ? node.m_multiplier2.GetVoiceValue (v) : 0.0f;

    if (lastGate == 0.0f && gate >= 0.5f)
    {
        delayPhase = risePhase = delayPhase2 = risePhase2 = 0.0f;
        if (Dual)
        {
            repeatsLeft1 = SourceMath::RoundToInt (SourceMath::Clamp (node.m_repeat1.GetVoiceValue (v), -1e6f, 1e6f));
            repeatsLeft2 = SourceMath::RoundToInt (SourceMath::Clamp (node.m_repeat2.GetVoiceValue (v), -1e6f, 1e6f));
        }
    }
    lastGate = gate >= 0.5f ? 1.0f : 0.0f;

    auto writeOutputs = [&]() {
        const float r1 = 1.0f - risePhase;
        StoreOut (node, 0, v, risePhase);
        StoreOut (node, 1, v, 1.0f - risePhase);
        StoreOut (node, 2, v, risePhase > 0.5f ? 1.0f : 0.0f);
        StoreOut (node, 3, v, r1 * r1 * r1 * mult1);
        if (Dual)
        {
            const float r2 = 1.0f - risePhase2;
            StoreOut (node, 4, v, risePhase2);
            StoreOut (node, 5, v, 1.0f - risePhase2);
            StoreOut (node, 6, v, risePhase2 > 0.5f ? 1.0f : 0.0f);
            StoreOut (node, 7, v, r2 * r2 * r2 * mult2);
        }
    };
    if (! Audio)
        writeOutputs();

    const bool beats = SourceMath::RoundToInt (SourceMath::Clamp (node.m_sync.GetVoiceValue (v), 0.0f, 1.0f)) == 1;
    const float bps = info->m_quarterNotesPerSecond;
    const float rateDelay = RampRate (node.m_delay.GetVoiceValue (v), beats, bps);
    const float rateRise = RampRate (node.m_rise.GetVoiceValue (v), beats, bps);
    const float rateDelay2 = Dual ? RampRate (node.m_delay2.GetVoiceValue (v), beats, bps) : 0.0f;
    const float rateRise2 = Dual ? RampRate (node.m_rise2.GetVoiceValue (v), beats, bps) : 0.0f;
    const float T = info->m_inverseInternalSampleRate;
    // Control-rate members step once per cell of the control grid by the rest
    // of the cell, whatever sub-blocks the host's blocks cut it into.
    const float L = Audio ? T : static_cast<float> (info->m_rampSpan) * T;
    const float s1 = L / SourceMath::Clamp (mult1, 0.000001f, 2.0f);
    const float s2 = L / SourceMath::Clamp (mult2, 0.000001f, 2.0f);
    const bool loop = node.m_loop.GetVoiceValue (v) >= 0.5f;

    const int steps = Audio ? BlockSamples (info) : 1;
    float* out1 = Audio ? node.m_audioOut1.m_buffer : nullptr;
    float* out2 = Audio ? node.m_audioOut2.m_buffer : nullptr;
    const int stride = node.AllocatedVoiceCount();
    const bool write = Audio && out1 != nullptr && out2 != nullptr && v < stride;
    // The phases step in locals (the outputs could alias the members).
    float d1 = delayPhase, p1 = risePhase, d2 = delayPhase2, p2 = risePhase2;
    std::int32_t left1 = repeatsLeft1, left2 = repeatsLeft2;
    // A ramp that has risen fully, does not loop and repeats no more stays
    // where it is, as long as its steps do not go backwards.
    const bool forwards1 = rateDelay * s1 >= 0.0f && rateRise * s1 >= 0.0f;
    const bool forwards2 = ! Dual || (rateDelay2 * s2 >= 0.0f && rateRise2 * s2 >= 0.0f);
    auto settled = [&] (float d, float p, std::int32_t left, bool forwards) {
        return forwards && ! loop && d == 1.0f && p == 1.0f && left <= 0;
    };
    int i = 0;
    for (; i < steps; ++i)
    {
        if (Audio && settled (d1, p1, left1, forwards1) && (! Dual || settled (d2, p2, left2, forwards2)))
            break;
        AdvanceRamp ({ d1, p1, left1 }, rateDelay, rateRise, s1, loop);
        if (Dual)
            AdvanceRamp ({ d2, p2, left2 }, rateDelay2, rateRise2, s2, loop);
        if (write)
        {
            const size_t at = static_cast<size_t> (i) * static_cast<size_t> (stride) + static_cast<size_t> (v);
            const float r1 = 1.0f - p1, r2 = 1.0f - p2;
            out1[at] = r1 * r1 * r1 * mult1;
            out2[at] = r2 * r2 * r2 * mult2;
        }
    }
    if (write && i < steps)
    {
        // Both ramps hold still: the rest of the block is one value each.
        const float r1 = 1.0f - p1, r2 = 1.0f - p2;
        const float o1 = r1 * r1 * r1 * mult1, o2 = r2 * r2 * r2 * mult2;
        for (; i < steps; ++i)
        {
            const size_t at = static_cast<size_t> (i) * static_cast<size_t> (stride) + static_cast<size_t> (v);
            out1[at] = o1;
            out2[at] = o2;
        }
    }
    delayPhase = d1;
    risePhase = p1;
    delayPhase2 = d2;
    risePhase2 = p2;
    repeatsLeft1 = left1;
    repeatsLeft2 = left2;
    if (Audio)
        writeOutputs();
}

template class VEnvRampBase<VEnvRampAudio, true, true>;
template class VEnvRampBase<VEnvRampDual, true, false>;
template class VEnvRampBase<VEnvRamp, false, false>;

V_IMPLEMENT_CLASS (VEnvRampAudio, VDSPNode)
VEnvRampAudio::VEnvRampAudio() : VEnvRampBase (TheClass()) {}

V_IMPLEMENT_CLASS (VEnvRampDual, VDSPNode)
VEnvRampDual::VEnvRampDual() : VEnvRampBase (TheClass()) {}

V_IMPLEMENT_CLASS (VEnvRamp, VDSPNode)
VEnvRamp::VEnvRamp() : VEnvRampBase (TheClass()) {}

namespace
{
    template <class C>
    VDSPPortTable<C> DualRampTable (bool audio)
    {
        auto table = VDSPPortTable<C>()
                         .In (&C::m_gate)
                         .In (&C::m_multiplier)
                         .In (&C::m_delay)
                         .In (&C::m_rise)
                         .In (&C::m_multiplier2)
                         .In (&C::m_delay2)
                         .In (&C::m_rise2)
                         .In (&C::m_sync)
                         .In (&C::m_loop)
                         .In (&C::m_repeat1)
                         .In (&C::m_repeat2)
                         .Out (&C::m_outCtl)
                         .Out (&C::m_outInv)
                         .Out (&C::m_gateOut)
                         .Out (&C::m_transOut)
                         .Out (&C::m_outCtl2)
                         .Out (&C::m_outInv2)
                         .Out (&C::m_gateOut2)
                         .Out (&C::m_transOut2);
        if (audio)
            table.Out (&C::m_audioOut1).Out (&C::m_audioOut2);
        return table;
    }
} // namespace

const VDSPPortTable<VEnvRampAudio>& VEnvRampAudio::GetPortTable()
{
    static const auto table = DualRampTable<VEnvRampAudio> (true);
    return table;
}

const VDSPPortTable<VEnvRampDual>& VEnvRampDual::GetPortTable()
{
    static const auto table = DualRampTable<VEnvRampDual> (false);
    return table;
}

const VDSPPortTable<VEnvRamp>& VEnvRamp::GetPortTable()
{
    using C = VEnvRamp;
    static const auto table = VDSPPortTable<C>()
                                  .In (&C::m_gate)
                                  .In (&C::m_multiplier)
                                  .In (&C::m_delay)
                                  .In (&C::m_rise)
                                  .In (&C::m_sync)
                                  .In (&C::m_loop)
                                  .Out (&C::m_outCtl)
                                  .Out (&C::m_outInv)
                                  .Out (&C::m_gateOut)
                                  .Out (&C::m_transOut);
    return table;
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kEnvelopeClasses[] = {
        &VEnvSHADSRAudio::TheClass,
        &VEnvSHADSR::TheClass,
        &VEnvMultiShape::ConvertMode::TheClass,
        &VEnvMultiShape::TheClass,
        &VEnvRampAudio::TheClass,
        &VEnvRampDual::TheClass,
        &VEnvRamp::TheClass,
    };

    /** Joins the library's registration as soon as these nodes are part of a program. */
    [[maybe_unused]] const bool g_added = (AddEnvelopeClasses(), true);
} // namespace

int RegisterEnvelopeClasses()
{
    return RegisterClassList (kEnvelopeClasses, static_cast<int> (sizeof (kEnvelopeClasses) / sizeof (kEnvelopeClasses[0])));
}
void AddEnvelopeClasses() { AddLibraryClassProvider (&RegisterEnvelopeClasses); }
} // namespace VDSP
