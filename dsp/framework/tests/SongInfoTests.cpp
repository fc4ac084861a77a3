#include "dsp/framework/SongInfo.h"

#include <gtest/gtest.h>
#include <cmath>

using VDSP::SongInfo;

TEST (SongInfo, BuffersAreSizedAndZeroed)
{
    SongInfo info;
    info.Initialize (1, 8, 4, 96000.0f);
    EXPECT_EQ (info.m_blockLengthMax, 8);
    EXPECT_EQ (info.m_silentBuffer.Count(), 64);
    EXPECT_EQ (info.m_zeroValues.Count(), 8);
    EXPECT_EQ (info.m_analogNoise1.Count(), 8);
    EXPECT_EQ (info.m_voiceLevels.Count(), 8);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (info.m_silentBuffer[i], 0.0f);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (info.m_silentBuffer.Data()) % 64, 0u);
}

TEST (SongInfo, OversamplingFollowsTheMaximumRate)
{
    SongInfo info;
    info.Initialize (1, 4, 256, 96000.0f);
    info.SetOversample (2);
    info.SetSampleRate (44100.0f);
    EXPECT_EQ (info.m_oversample, 2);
    EXPECT_FLOAT_EQ (info.m_internalSampleRate, 88200.0f);
    info.SetSampleRate (96000.0f);
    EXPECT_EQ (info.m_oversample, 1);
    EXPECT_FLOAT_EQ (info.m_internalSampleRate, 96000.0f);
    info.SetSampleRate (192000.0f);
    EXPECT_EQ (info.m_oversample, 1);
    EXPECT_FLOAT_EQ (info.m_internalSampleRate, 192000.0f);

    EXPECT_EQ (SongInfo::OversampleFactorFor (4, 44100.0f, 96000.0f), 2);
    EXPECT_EQ (SongInfo::OversampleFactorFor (3, 48000.0f, 96000.0f), 1);

    info.SetSampleRate (48000.0f); // two times oversampled: 96 kHz inside
    EXPECT_NEAR (info.m_smoothing[3], 1.0f - std::exp (-2.0f * 3.14159265f * 20.0f / 96000.0f), 1e-7f);
    EXPECT_NEAR (info.m_rateScale, 0.5f * std::sqrt (96000.0f / 44100.0f), 1e-6f);
    EXPECT_NEAR (info.m_rateRatio, 44100.0f / 96000.0f, 1e-6f);
}

TEST (SongInfo, BlockLengthsWithOversampling)
{
    SongInfo info;
    info.Initialize (1, 4, 256, 96000.0f);
    info.SetOversample (2);
    info.SetSampleRate (44100.0f);
    info.SetBlockLength (32, true);
    EXPECT_EQ (info.m_blockLength, 64);
    EXPECT_EQ (info.m_wholeBlockLength, 64);
    info.SetBlockLength (10, false);
    EXPECT_EQ (info.m_blockLength, 20);
    EXPECT_EQ (info.m_wholeBlockLength, 64);
    EXPECT_FLOAT_EQ (info.m_inverseBlockLength, 0.05f);
}

TEST (SongInfo, TransportVoicesAndThresholds)
{
    SongInfo info;
    info.Initialize (1, 8, 64, 96000.0f);
    info.SetTimeSig (6, 8);
    EXPECT_FLOAT_EQ (info.m_barLength, 3.0f);
    EXPECT_FLOAT_EQ (info.m_inverseBarLength, 1.0f / 3.0f);

    info.SetUnisonCount (4);
    info.SetVoiceCount (2);
    EXPECT_EQ (info.m_unisonCount, 2);
    info.SetVoiceCount (4);
    info.SetUnisonCount (6);
    EXPECT_EQ (info.m_voiceCount, 6);
    info.SetUnisonCount (40);
    EXPECT_EQ (info.m_unisonCount, 8);
    EXPECT_EQ (info.m_voiceCount, 8);

    info.SetAnalogNoise (2, -0.5f);
    EXPECT_FLOAT_EQ (info.m_analogNoiseAmount[2], 0.125f);
    info.SetAnalogNoise (3, 0.0f);
    EXPECT_FLOAT_EQ (info.m_analogNoiseAmount[3], 1e-14f);

    info.SetKillThreshold (true);
    EXPECT_FLOAT_EQ (info.m_killThreshold, 1.2207031e-4f);
    info.SetKillThreshold (false);
    EXPECT_FLOAT_EQ (info.m_killThreshold, 3.0517578e-6f);
    EXPECT_FLOAT_EQ (info.m_levelGain, 0.2f);
    EXPECT_FLOAT_EQ (info.m_levelDecay, 0.9999f);
}
