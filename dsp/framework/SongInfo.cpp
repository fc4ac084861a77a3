#include "dsp/framework/SongInfo.h"

#include <algorithm>
#include <cmath>

namespace VDSP
{
void SongInfo::Initialize (int configurationValue, int maxVoices, int blockLengthMax, float maxSampleRate)
{
    m_configurationValue = configurationValue;
    m_maxVoices = maxVoices;
    m_maxSampleRate = maxSampleRate;
    SetBlockLengthMax (blockLengthMax);
}

void SongInfo::SetBlockLengthMax (int n)
{
    m_blockLengthMax = std::max (n, 8);
    m_blockSamplesMax = m_blockLengthMax * m_maxVoices;

    m_silentBuffer.init (m_blockSamplesMax, 0.0f);
    m_zeroValues.init (m_maxVoices, 0.0f);
    m_analogNoise1.init (m_blockLengthMax, 0.0f);
    m_analogNoise2.init (m_blockLengthMax, 0.0f);
    for (auto* voiceArray : { &m_voiceLevels, &m_voiceActivity, &m_unisonSpreadLinear, &m_unisonSpreadAlternating,
                              &m_voiceSpreadLinear, &m_voiceSpreadAlternating, &m_analogNoiseAmount })
        voiceArray->init (m_maxVoices, 0.0f);

    m_newestVoice = 0;
    m_oldestVoice = 0;
}

int SongInfo::OversampleFactorFor (int requested, float rate, float maxSampleRate)
{
    int factor = requested;
    while (factor > 0 && static_cast<float> (factor) * rate > maxSampleRate)
        factor /= 2;
    return std::max (factor, 1);
}

void SongInfo::updateRates()
{
    const int factor = OversampleFactorFor (m_requestedOversample, m_sampleRate, m_maxSampleRate);
    m_internalSampleRate = static_cast<float> (factor) * m_sampleRate;
    m_inverseInternalSampleRate = 1.0f / m_internalSampleRate;

    static const float frequencies[4] = { 2.5f, 5.0f, 10.0f, 20.0f };
    for (int i = 0; i < 4; ++i)
        m_smoothing[i] = 1.0f
                         - static_cast<float> (std::exp (-2.0 * M_PI * frequencies[i]
                                                         / static_cast<double> (m_internalSampleRate)));
    m_rateScale = 0.5f * std::sqrt (m_internalSampleRate / 44100.0f);
    m_inverseRateScale = 1.0f / m_rateScale;
    m_rateRatio = 44100.0f * m_inverseInternalSampleRate;

    m_oversample = factor;
    m_inverseOversample = 1.0f / static_cast<float> (factor);
    m_blockLength = m_hostBlockLength * factor;
    m_inverseBlockLength = 1.0f / static_cast<float> (m_blockLength);
    m_wholeBlockLength = m_blockLength;
    m_inverseWholeBlockLength = m_inverseBlockLength;
}

void SongInfo::SetSampleRate (float rate)
{
    m_sampleRate = rate;
    updateRates();
}

void SongInfo::SetOversample (int factor)
{
    m_requestedOversample = factor;
    updateRates();
}

void SongInfo::SetBlockLength (int n, bool whole)
{
    m_hostBlockLength = n;
    m_blockLength = n * m_oversample;
    m_inverseBlockLength = 1.0f / static_cast<float> (m_blockLength);
    m_rampSpan = m_blockLength;
    if (whole)
    {
        m_wholeBlockLength = m_blockLength;
        m_inverseWholeBlockLength = m_inverseBlockLength;
    }
}

void SongInfo::SetRampSpan (int n)
{
    if (n > 0 && m_oversample > 0)
    {
        m_rampSpan = n * m_oversample;
        m_inverseBlockLength = 1.0f / static_cast<float> (m_rampSpan);
    }
}

void SongInfo::SetKillThreshold (bool fast)
{
    if (fast)
    {
        m_killThreshold = 1.2207031e-4f;
        m_levelGain = 0.01f;
        m_levelDecay = 0.8f;
    }
    else
    {
        m_killThreshold = 3.0517578e-6f;
        m_levelGain = 0.2f;
        m_levelDecay = 0.9999f;
    }
}

void SongInfo::SetVoiceCount (int n)
{
    m_voiceCount = std::min (n, m_maxVoices);
    if (m_unisonCount > m_voiceCount)
        m_unisonCount = m_voiceCount;
}

void SongInfo::SetUnisonCount (int n)
{
    m_unisonCount = std::min (n, m_maxVoices);
    if (m_voiceCount < m_unisonCount)
        m_voiceCount = m_unisonCount;
}

void SongInfo::SetVoiceSpread (int voice, float linear, float alternating)
{
    m_voiceSpreadLinear[voice] = linear;
    m_voiceSpreadAlternating[voice] = alternating;
}

void SongInfo::SetUnisonSpread (int voice, float linear, float alternating)
{
    m_unisonSpreadLinear[voice] = linear;
    m_unisonSpreadAlternating[voice] = alternating;
}

void SongInfo::SetAnalogNoise (int voice, float amount)
{
    m_analogNoiseAmount[voice] = std::max (std::fabs (amount) * amount * amount, 1e-14f);
}

void SongInfo::SetTimeSig (int numerator, int denominator)
{
    m_timeSigNumerator = numerator;
    m_timeSigDenominator = denominator;
    m_inverseTimeSigNumerator = 1.0f / static_cast<float> (numerator);
    m_inverseTimeSigDenominator = 1.0f / static_cast<float> (denominator);
    m_barLength = (1.0f / static_cast<float> (denominator)) * static_cast<float> (numerator) * 4.0f;
    m_inverseBarLength = 1.0f / m_barLength;
}
} // namespace VDSP
