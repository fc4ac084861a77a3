#pragma once

#include <cstddef>
#include <vector>

namespace VDSP
{
/** One 2x conversion stage. */
class Resampler2Stage
{
public:
    virtual ~Resampler2Stage() = default;
    /** Up-sampling: count inputs to 2 x count outputs. Down-sampling:
        2 x count inputs to count outputs. */
    virtual void resample (float* dst, const float* src, int count) = 0;
    virtual void resample2 (float* dst1, float* dst2, const float* src1, const float* src2, int count) = 0;
};

/** Two-path polyphase all-pass half-band stage: coefficient j is a
    first-order all-pass section on path A (even j) or path B (odd j). */
class Resampler2StageIIR : public Resampler2Stage
{
public:
    ~Resampler2StageIIR() override = default;

    /** Designs the elliptic half-band coefficients for `count` coefficients
        and the transition band `transition` (between 0 and 0.5), in double
        precision. */
    static std::vector<double> DesignCoefficients (int count, double transition);

    virtual int coefficientCount() const = 0;
    virtual const float* coefficientData() const = 0;
    /** Zeroes the all-pass sections' states. */
    virtual void clear() = 0;
};

template <int N>
class FixedStageIIRBase : public Resampler2StageIIR
{
public:
    explicit FixedStageIIRBase (double transition);
    int coefficientCount() const override { return N; }
    const float* coefficientData() const override { return m_coef; }
    void clear() override
    {
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < N; ++j)
                m_x[c][j] = m_y[c][j] = 0.0f;
    }

protected:
    /** Runs the sections of one path (first section index `first`, every
        second one after it) on one input sample. */
    inline float runPath (int channel, int first, float in)
    {
        for (int j = first; j < N; j += 2)
        {
            const float out = (in - m_y[channel][j]) * m_coef[j] + m_x[channel][j];
            m_x[channel][j] = in;
            m_y[channel][j] = out;
            in = out;
        }
        return in;
    }

    float m_coef[N] {};
    float m_x[2][N] {};
    float m_y[2][N] {};
};

template <int N>
class UpsamplerFixedStageIIR : public FixedStageIIRBase<N>
{
public:
    explicit UpsamplerFixedStageIIR (double transition) : FixedStageIIRBase<N> (transition) {}
    ~UpsamplerFixedStageIIR() override = default;
    void resample (float* dst, const float* src, int count) override;
    void resample2 (float* dst1, float* dst2, const float* src1, const float* src2, int count) override;
};

template <int N>
class DownsamplerFixedStageIIR : public FixedStageIIRBase<N>
{
public:
    explicit DownsamplerFixedStageIIR (double transition) : FixedStageIIRBase<N> (transition) {}
    ~DownsamplerFixedStageIIR() override = default;
    void resample (float* dst, const float* src, int count) override;
    void resample2 (float* dst1, float* dst2, const float* src1, const float* src2, int count) override;
};

//==============================================================================
/** Block-wise mono or stereo sample-rate converter for a fixed ratio: up to
    eight cascaded 2x half-band stages, then a 4-point cubic interpolator
    when the ratio is not a power of two. */
class ResamplerFixed
{
public:
    static constexpr int kMaxStages = 8;

    ResamplerFixed();
    ~ResamplerFixed();

    ResamplerFixed (const ResamplerFixed&) = delete;
    ResamplerFixed& operator= (const ResamplerFixed&) = delete;

    /** Plans the chain and allocates buffers for destination blocks of up to
        maxBlock samples. Not for the audio thread. */
    void Init (double srcRate, double dstRate, int maxBlock);

    /** Re-plans the chain for new rates and clears the interpolator's
        history. When the new ratio needs larger buffers than the last Init
        gave, they are reallocated here, so call it off the audio thread. */
    void UpdateSampleRate (double srcRate, double dstRate);

    /** Source samples needed for the next dstCount outputs (dstCount is
        limited to the maximum block given to Init). Up-sampling by octaves
        alone makes 2^stages outputs per source sample: its destination
        blocks are whole multiples of that. */
    int GetCountSrcFromCountDst (int dstCount);

    /** Forgets every stage's and the interpolator's past input, as at a new
        stream: what comes out next depends on nothing fed in before. */
    void Reset();

    void Resample (float* dst, float* src);
    void Resample2 (float* dst1, float* dst2, float* src1, float* src2);

    int GetStageCount() const { return m_stageCount; }
    int GetMode() const { return m_mode; }
    bool IsInterpolating() const { return m_interpolate; }
    double GetStep() const { return m_step; }
    double GetStageRate() const { return m_stageRate; }
    int GetBufferLength() const { return m_bufferLength; }
    const Resampler2StageIIR* GetChainStage (int i) const { return i >= 0 && i < m_stageCount ? m_chain[i] : nullptr; }
    const Resampler2StageIIR* GetUpStage (int k) const { return m_upStages[k]; }
    const Resampler2StageIIR* GetDownStage (int k) const { return m_downStages[k]; }

private:
    enum Mode
    {
        kModeNone = 0,
        kModeUp = 1,
        kModeDown = 2
    };

    void FreeBuffers();
    void AllocateBuffers (int length);
    int RequiredBufferLength (int maxBlock) const;
    void ClearHistory();
    void RunChain (int channel, float* dst, const float* src, float*& out, int& outCount);
    void RunChain2 (float* dst1, float* dst2, const float* src1, const float* src2, float*& out1, float*& out2,
                    int& outCount);
    void Interpolate (int channel, float* dst, const float* src, int n, double& position);

    Resampler2StageIIR* m_chain[kMaxStages] {};
    Resampler2StageIIR* m_upStages[kMaxStages] {};
    Resampler2StageIIR* m_downStages[kMaxStages] {};
    float* m_scratch[4] {};
    float* m_history[2] {};
    int m_bufferLength = 0;
    int m_mode = kModeNone;
    bool m_interpolate = false;
    bool m_ready = false;
    int m_stageCount = 0;
    double m_stageRate = 0.0;
    double m_srcRate = 0.0;
    double m_dstRate = 0.0;
    double m_position = 0.0;
    double m_step = 1.0;
    double m_octaveFactor = 1.0;
    double m_octaveFactorInverse = 1.0;
    int m_maxBlock = 0;
    int m_dstCount = -1;
    int m_srcCount = 0;
    int m_interpOffset = 0;
    int m_historyLength = 0;
};
} // namespace VDSP
