#include "dsp/support/ResamplerFixed.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace VDSP
{
namespace
{
constexpr double kPi = 3.14159265;

double designK (double transition)
{
    const double t = std::tan ((1.0 - 2.0 * transition) * kPi / 4.0);
    return t * t;
}

double designQ (double k)
{
    const double s = std::pow (1.0 - k * k, 0.25);
    const double e = 0.5 * (1.0 - s) / (1.0 + s);
    const double e4 = e * e * e * e;
    return e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
}

double designCoefficient (int index, double k, double q, int order)
{
    const int c = index + 1;

    double num = 0.0;
    for (int j = 0;; ++j)
    {
        const double sign = (j % 2 == 0) ? 1.0 : -1.0;
        const double term = sign * std::pow (q, static_cast<double> (j) * (j + 1))
                            * std::sin ((2 * j + 1) * c * kPi / order);
        num += term;
        if (! (std::fabs (term) > 1e-100) || j > 10000)
            break;
    }
    num *= std::pow (q, 0.25);

    double den = 0.5;
    for (int j = 1;; ++j)
    {
        const double sign = (j % 2 == 0) ? 1.0 : -1.0;
        const double term = sign * std::pow (q, static_cast<double> (j) * j) * std::cos (2 * j * c * kPi / order);
        den += term;
        if (! (std::fabs (term) > 1e-100) || j > 10000)
            break;
    }

    const double ratio = num / den;
    const double w = ratio * ratio;
    const double x = std::sqrt ((1.0 - w * k) * (1.0 - w / k)) / (1.0 + w);
    return (1.0 - x) / (1.0 + x);
}

struct StageDesign
{
    int count;
    double transition;
};

constexpr StageDesign kDesigns[ResamplerFixed::kMaxStages] = {
    { 9, 0.05 },     { 5, 0.25 },      { 3, 0.375 },     { 2, 0.4375 },
    { 2, 0.46875 },  { 2, 0.484375 },  { 1, 0.4921875 }, { 1, 0.4921875 },
};

float* allocateFloats (int count)
{
    void* p = nullptr;
    const size_t bytes = static_cast<size_t> (std::max (count, 1)) * sizeof (float);
    if (::posix_memalign (&p, 16, (bytes + 15) & ~size_t (15)) != 0)
        throw std::bad_alloc();
    std::memset (p, 0, bytes);
    return static_cast<float*> (p);
}

/** Rounds halves up, in single precision. */
int roundHalfUp (double a)
{
    const float af = static_cast<float> (a);
    return static_cast<int> (std::floor ((af * 2.0f + 1.0f) / 2.0f));
}
} // namespace

std::vector<double> Resampler2StageIIR::DesignCoefficients (int count, double transition)
{
    const double k = designK (transition);
    const double q = designQ (k);
    const int order = 2 * count + 1;
    std::vector<double> coefficients (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        coefficients[static_cast<size_t> (i)] = designCoefficient (i, k, q, order);
    return coefficients;
}

template <int N>
FixedStageIIRBase<N>::FixedStageIIRBase (double transition)
{
    const auto c = Resampler2StageIIR::DesignCoefficients (N, transition);
    for (int j = 0; j < N; ++j)
        m_coef[j] = static_cast<float> (c[static_cast<size_t> (j)]);
}

template <int N>
void UpsamplerFixedStageIIR<N>::resample (float* dst, const float* src, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float in = src[i];
        const float a = this->runPath (0, 0, in);
        const float b = this->runPath (0, 1, in);
        dst[2 * i] = a;
        dst[2 * i + 1] = b;
    }
}

template <int N>
void UpsamplerFixedStageIIR<N>::resample2 (float* dst1, float* dst2, const float* src1, const float* src2, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float in1 = src1[i];
        const float in2 = src2[i];
        const float a1 = this->runPath (0, 0, in1);
        const float b1 = this->runPath (0, 1, in1);
        const float a2 = this->runPath (1, 0, in2);
        const float b2 = this->runPath (1, 1, in2);
        dst1[2 * i] = a1;
        dst1[2 * i + 1] = b1;
        dst2[2 * i] = a2;
        dst2[2 * i + 1] = b2;
    }
}

template <int N>
void DownsamplerFixedStageIIR<N>::resample (float* dst, const float* src, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float a = this->runPath (0, 0, src[2 * i + 1]);
        const float b = this->runPath (0, 1, src[2 * i]);
        dst[i] = 0.5f * (a + b);
    }
}

template <int N>
void DownsamplerFixedStageIIR<N>::resample2 (float* dst1, float* dst2, const float* src1, const float* src2,
                                             int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float a1 = this->runPath (0, 0, src1[2 * i + 1]);
        const float b1 = this->runPath (0, 1, src1[2 * i]);
        const float a2 = this->runPath (1, 0, src2[2 * i + 1]);
        const float b2 = this->runPath (1, 1, src2[2 * i]);
        dst1[i] = 0.5f * (a1 + b1);
        dst2[i] = 0.5f * (a2 + b2);
    }
}

template class FixedStageIIRBase<1>;
template class FixedStageIIRBase<2>;
template class FixedStageIIRBase<3>;
template class FixedStageIIRBase<5>;
template class FixedStageIIRBase<9>;
template class UpsamplerFixedStageIIR<1>;
template class UpsamplerFixedStageIIR<2>;
template class UpsamplerFixedStageIIR<3>;
template class UpsamplerFixedStageIIR<5>;
template class UpsamplerFixedStageIIR<9>;
template class DownsamplerFixedStageIIR<1>;
template class DownsamplerFixedStageIIR<2>;
template class DownsamplerFixedStageIIR<3>;
template class DownsamplerFixedStageIIR<5>;
template class DownsamplerFixedStageIIR<9>;

//==============================================================================
namespace
{
template <template <int> class Stage>
Resampler2StageIIR* makeStage (int k)
{
    const double t = kDesigns[k].transition;
    switch (kDesigns[k].count)
    {
        case 9: return new Stage<9> (t);
        case 5: return new Stage<5> (t);
        case 3: return new Stage<3> (t);
        case 2: return new Stage<2> (t);
        default: return new Stage<1> (t);
    }
}
} // namespace

ResamplerFixed::ResamplerFixed()
{
    // The designs are computed with rounding toward negative infinity.
    const int previousRounding = std::fegetround();
    std::fesetround (FE_DOWNWARD);
    for (int k = 0; k < kMaxStages; ++k)
    {
        m_upStages[k] = makeStage<UpsamplerFixedStageIIR> (k);
        m_downStages[k] = makeStage<DownsamplerFixedStageIIR> (k);
    }
    std::fesetround (previousRounding);
}

ResamplerFixed::~ResamplerFixed()
{
    FreeBuffers();
    for (int k = 0; k < kMaxStages; ++k)
    {
        delete m_upStages[k];
        delete m_downStages[k];
    }
}

void ResamplerFixed::FreeBuffers()
{
    for (auto*& p : m_scratch)
    {
        std::free (p);
        p = nullptr;
    }
    for (auto*& p : m_history)
    {
        std::free (p);
        p = nullptr;
    }
    m_bufferLength = 0;
    m_ready = false;
}

int ResamplerFixed::RequiredBufferLength (int maxBlock) const
{
    const int octave = 1 << m_stageCount;
    int length;
    if (m_mode == kModeDown)
        length = static_cast<int> (std::ceil (maxBlock * m_step)) * octave;
    else
        length = static_cast<int> (std::ceil (maxBlock * m_step / octave)) * octave;
    // Headroom for the rounding of the source count and the carried position.
    return std::max (maxBlock, length) + 2 * octave + 16;
}

void ResamplerFixed::AllocateBuffers (int length)
{
    FreeBuffers();
    for (auto*& p : m_scratch)
        p = allocateFloats (length);
    for (auto*& p : m_history)
        p = allocateFloats (length + 258);
    m_bufferLength = length;
    m_ready = true;
}

void ResamplerFixed::ClearHistory()
{
    for (auto* p : m_history)
        if (p != nullptr)
            std::memset (p, 0, static_cast<size_t> (m_bufferLength + 258) * sizeof (float));
}

void ResamplerFixed::Reset()
{
    for (int k = 0; k < kMaxStages; ++k)
        for (Resampler2StageIIR* stage : { m_upStages[k], m_downStages[k] })
            if (stage != nullptr)
                stage->clear();
    m_position = 0.0;
    m_dstCount = -1;
    m_srcCount = 0;
    ClearHistory();
}

void ResamplerFixed::UpdateSampleRate (double srcRate, double dstRate)
{
    m_position = 0.0;
    m_dstCount = -1;
    m_srcCount = 0;
    m_srcRate = srcRate;
    m_dstRate = dstRate;

    // log2 is exact for powers of two, so an exact octave ratio never asks
    // for an extra stage or drops one.
    int L = 0;
    if (srcRate > 0.0 && dstRate > 0.0)
        L = static_cast<int> (std::ceil (std::log2 (dstRate / srcRate)));
    L = std::max (-kMaxStages, std::min (kMaxStages, L));
    m_stageCount = std::abs (L);

    if (L == 0)
    {
        m_mode = kModeNone;
        m_octaveFactor = 1.0;
    }
    else
    {
        m_mode = L > 0 ? kModeUp : kModeDown;
        m_octaveFactor = std::ldexp (1.0, L);
    }
    m_octaveFactorInverse = 1.0 / m_octaveFactor;

    m_stageRate = srcRate * m_octaveFactor;
    m_step = dstRate > 0.0 ? m_stageRate / dstRate : 1.0;
    m_interpolate = std::fabs (m_step - 1.0) > 1e-6;
    if (! m_interpolate)
        m_step = 1.0;

    for (int i = 0; i < kMaxStages; ++i)
        m_chain[i] = nullptr;
    for (int i = 0; i < m_stageCount; ++i)
        m_chain[i] = m_mode == kModeUp ? m_upStages[i] : m_downStages[m_stageCount - 1 - i];

    if (m_interpolate)
    {
        m_interpOffset = (1 << std::max (L - 1, 0)) + 1;
        m_historyLength = 2 * m_interpOffset;
    }
    else
    {
        m_interpOffset = 0;
        m_historyLength = 0;
    }

    // A ratio that needs more room than the buffers of the last Init hold
    // gets larger buffers now rather than overrunning them on the audio thread.
    if (m_ready && RequiredBufferLength (m_maxBlock) > m_bufferLength)
        AllocateBuffers (RequiredBufferLength (m_maxBlock));

    ClearHistory();
}

void ResamplerFixed::Init (double srcRate, double dstRate, int maxBlock)
{
    FreeBuffers();
    m_maxBlock = std::max (maxBlock, 0);
    UpdateSampleRate (srcRate, dstRate);
    AllocateBuffers (RequiredBufferLength (m_maxBlock));
    ClearHistory();
}

int ResamplerFixed::GetCountSrcFromCountDst (int dstCount)
{
    dstCount = std::max (0, std::min (dstCount, m_maxBlock));
    const double v = dstCount * m_step + m_position;
    const int octave = 1 << m_stageCount;
    int srcCount = m_mode == kModeDown ? roundHalfUp (v) * octave : roundHalfUp (v / octave);
    srcCount = std::max (0, srcCount);

    // Never more intermediate samples than the buffers hold.
    const int maxIntermediate = m_bufferLength;
    if (m_mode == kModeUp)
        srcCount = std::min (srcCount, maxIntermediate / octave);
    else if (m_mode == kModeDown)
        srcCount = std::min (srcCount, (maxIntermediate / octave) * octave);
    else
        srcCount = std::min (srcCount, maxIntermediate);

    m_dstCount = dstCount;
    m_srcCount = srcCount;
    return srcCount;
}

void ResamplerFixed::RunChain (int channel, float* dst, const float* src, float*& out, int& outCount)
{
    const float* current = src;
    int count = m_srcCount;
    const bool directToDst = ! m_interpolate;
    for (int i = 0; i < m_stageCount; ++i)
    {
        const bool last = i == m_stageCount - 1;
        const int produced = m_mode == kModeDown ? count / 2 : count * 2;
        const bool direct = last && directToDst && produced == m_dstCount && (m_mode == kModeDown || dst != current);
        float* target = direct ? dst : m_scratch[channel * 2 + (i & 1)];
        if (m_mode == kModeDown)
            m_chain[i]->resample (target, current, produced);
        else
            m_chain[i]->resample (target, current, count);
        current = target;
        count = produced;
    }
    out = const_cast<float*> (current);
    outCount = count;
}

void ResamplerFixed::RunChain2 (float* dst1, float* dst2, const float* src1, const float* src2, float*& out1,
                                float*& out2, int& outCount)
{
    const float* current1 = src1;
    const float* current2 = src2;
    int count = m_srcCount;
    const bool directToDst = ! m_interpolate;
    for (int i = 0; i < m_stageCount; ++i)
    {
        const bool last = i == m_stageCount - 1;
        const int produced = m_mode == kModeDown ? count / 2 : count * 2;
        const bool direct = last && directToDst && produced == m_dstCount
                            && (m_mode == kModeDown || (dst1 != current1 && dst2 != current2));
        float* target1 = direct ? dst1 : m_scratch[i & 1];
        float* target2 = direct ? dst2 : m_scratch[2 + (i & 1)];
        m_chain[i]->resample2 (target1, target2, current1, current2, m_mode == kModeDown ? produced : count);
        current1 = target1;
        current2 = target2;
        count = produced;
    }
    out1 = const_cast<float*> (current1);
    out2 = const_cast<float*> (current2);
    outCount = count;
}

void ResamplerFixed::Interpolate (int channel, float* dst, const float* src, int n, double& position)
{
    float* history = m_history[channel];
    const int capacity = m_bufferLength + 258;
    n = std::max (0, std::min (n, capacity - m_historyLength));
    if (n > 0)
        std::memmove (history + m_historyLength, src, static_cast<size_t> (n) * sizeof (float));

    double p = position;
    const int lowest = 1 - m_interpOffset;
    const int highest = capacity - 3 - m_interpOffset;
    for (int o = 0; o < m_dstCount; ++o)
    {
        const float pf = static_cast<float> (p);
        int i = static_cast<int> (std::floor (pf));
        const float f = pf - static_cast<float> (i);
        i = std::max (lowest, std::min (highest, i));
        const float* s = history + m_interpOffset + i;
        const float h = s[-1];
        const float l = s[0];
        const float m = s[1];
        const float q = s[2];
        dst[o] = ((((l - m) * 0.5f + (q - h) * 0.16666667f) * f + ((h + m) * 0.5f - l)) * f
                  + (-0.33333334f * h + m - 0.5f * l - 0.16666667f * q))
                     * f
                 + l;
        p += m_step;
    }

    std::memmove (history, history + n, static_cast<size_t> (m_historyLength) * sizeof (float));
    position = p - n;
}

void ResamplerFixed::Resample (float* dst, float* src)
{
    if (! m_ready || m_dstCount < 0 || dst == nullptr || (src == nullptr && m_srcCount > 0))
        return;

    if (m_mode == kModeNone)
    {
        if (m_interpolate)
        {
            double p = m_position;
            Interpolate (0, dst, src, m_srcCount, p);
            m_position = p;
        }
        else if (dst != src)
        {
            std::memmove (dst, src, static_cast<size_t> (m_dstCount) * sizeof (float));
        }
        return;
    }

    float* out = nullptr;
    int count = 0;
    RunChain (0, dst, src, out, count);
    if (m_interpolate)
    {
        double p = m_position;
        Interpolate (0, dst, out, count, p);
        m_position = p;
    }
    else if (out != dst)
    {
        const int copied = std::min (count, m_dstCount);
        std::memcpy (dst, out, static_cast<size_t> (copied) * sizeof (float));
        std::fill (dst + copied, dst + m_dstCount, 0.0f);
    }
}

void ResamplerFixed::Resample2 (float* dst1, float* dst2, float* src1, float* src2)
{
    if (! m_ready || m_dstCount < 0 || dst1 == nullptr || dst2 == nullptr
        || ((src1 == nullptr || src2 == nullptr) && m_srcCount > 0))
        return;

    if (m_mode == kModeNone)
    {
        if (m_interpolate)
        {
            double p1 = m_position, p2 = m_position;
            Interpolate (0, dst1, src1, m_srcCount, p1);
            Interpolate (1, dst2, src2, m_srcCount, p2);
            m_position = p1;
        }
        else
        {
            if (dst1 != src1)
                std::memmove (dst1, src1, static_cast<size_t> (m_dstCount) * sizeof (float));
            if (dst2 != src2)
                std::memmove (dst2, src2, static_cast<size_t> (m_dstCount) * sizeof (float));
        }
        return;
    }

    float* out1 = nullptr;
    float* out2 = nullptr;
    int count = 0;
    RunChain2 (dst1, dst2, src1, src2, out1, out2, count);
    if (m_interpolate)
    {
        double p1 = m_position, p2 = m_position;
        Interpolate (0, dst1, out1, count, p1);
        Interpolate (1, dst2, out2, count, p2);
        m_position = p1;
    }
    else
    {
        const int copied = std::min (count, m_dstCount);
        if (out1 != dst1)
        {
            std::memcpy (dst1, out1, static_cast<size_t> (copied) * sizeof (float));
            std::fill (dst1 + copied, dst1 + m_dstCount, 0.0f);
        }
        if (out2 != dst2)
        {
            std::memcpy (dst2, out2, static_cast<size_t> (copied) * sizeof (float));
            std::fill (dst2 + copied, dst2 + m_dstCount, 0.0f);
        }
    }
}
} // namespace VDSP
