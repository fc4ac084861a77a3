#include "dsp/effects/VEQSSLESeries.h"

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/framework/VDSPLibrary.h"

#include <cmath>
#include <complex>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    namespace EM = EffectMath;

    void designBand (SSLESeriesBands& b, int k, float rate)
    {
        double bc[3], ac[3];
        const double hz = VSSLEqCommon::HertzFromValue (b.freq[k]);
        const double db = VSSLEqCommon::GainDbFromValue (b.gain[k]);
        if (k == SSLESeriesBands::kLMF || k == SSLESeriesBands::kHMF)
            VSSLEqCommon::SSLpeak (hz, VSSLEqCommon::QFromValue (b.q[k]), db, rate, bc, ac);
        else if (b.bell[k])
        {
            const double W0 = 6.2831854820251465 * hz;
            double g1 = 0.0;
            VSSLEqCommon::peqx (1.0, std::pow (10.0, db / 20.0), std::pow (10.0, (db * 0.5) / 20.0), W0, 0.57 * W0, rate,
                                bc, ac, g1);
        }
        else if (k == SSLESeriesBands::kLF)
            VSSLEqCommon::SSLlowshelf (hz, db, rate, bc, ac);
        else
            VSSLEqCommon::SSLhighshelf (hz, db, rate, bc, ac);
        b.sections[k].SetCoeffs (bc, ac);
    }

    /** The block law of both classes. Samples of voice v lie at s * stride + v. */
    template <class X>
    void processSSLE (X& node, SSLESeriesBands& bands, int v, const SongInfo* info)
    {
        constexpr int C = X::kChannels;
        const SPortControlIn* ctl = node.m_ctl;
        bands.UpdateCoeffs (ctl, v, info->m_internalSampleRate);

        const int n = EM::BlockSamples (info);
        const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1);
        const bool sideMode = EM::IsOn (ctl[SSLESeriesBands::kSidechain].GetVoiceValue (v));

        const float* mainIn[C];
        float* mainOut[C];
        const float* src[C];
        float* dst[C];
        for (int c = 0; c < C; ++c)
        {
            mainIn[c] = EM::InputOrSilence (node.m_in[c], info);
            mainOut[c] = node.m_out[c].m_buffer;
            if (mainIn[c] == nullptr || mainOut[c] == nullptr)
                return;
            src[c] = mainIn[c];
            dst[c] = mainOut[c];
            // A connected side-chain is equalised into a copy of its own;
            // its input buffer belongs to its source and is never written.
            const float* side = sideMode ? EM::ConnectedInput (node.m_side[c], info) : nullptr;
            const size_t need = static_cast<size_t> (C) * static_cast<size_t> (info->m_blockLengthMax) * stride;
            if (side != nullptr && static_cast<size_t> (node.m_scratch.Count()) >= need)
            {
                src[c] = side;
                dst[c] = node.m_scratch.Data() + static_cast<size_t> (c) * static_cast<size_t> (info->m_blockLengthMax) * stride;
            }
        }

        if (! bands.AnyIn())
        {
            for (int c = 0; c < C; ++c)
                if (src[c] != dst[c])
                    for (int s = 0; s < n; ++s)
                        dst[c][s * stride + v] = src[c][s * stride + v];
        }
        else
        {
            float mix = ctl[SSLESeriesBands::kWetMix].GetVoiceValue (v);
            mix = mix > 0.0f ? (mix < 1.0f ? mix : 1.0f) : 0.0f;
            for (int s = 0; s < n; ++s)
            {
                const size_t at = s * stride + v;
                for (int c = 0; c < C; ++c)
                {
                    const float x = src[c][at];
                    const float u = bands.Run (c, x);
                    dst[c][at] = u * mix + x * (1.0f - mix);
                }
                bands.FlipOffsets();
            }
        }

        if (sideMode)
        {
            if (mainIn[0] != mainOut[0])
                for (int s = 0; s < n; ++s)
                    mainOut[0][s * stride + v] = mainIn[0][s * stride + v];
            if constexpr (C == 2)
            {
                if (mainIn[1] != mainOut[1] && mainOut[0] != mainOut[1])
                    for (int s = 0; s < n; ++s)
                        mainOut[1][s * stride + v] = mainIn[1][s * stride + v];
            }
        }
    }

    template <class X>
    void prepareScratch (X& node, const SongInfo* info)
    {
        const int voices = node.AllocatedVoiceCount() > 0 ? node.AllocatedVoiceCount() : 1;
        node.m_scratch.init (X::kChannels * info->m_blockLengthMax * voices, 0.0f);
    }

    /** The response of a copy of the latest voice's bands; the voice itself is
        left alone. */
    template <class X>
    bool displayCurve (X& node, VArray2<float>& curve, bool clampY)
    {
        const int N = curve.m_columns;
        const auto* voices = node.Voices();
        if (N < 1 || curve.m_rows < 2 || voices == nullptr || node.AllocatedVoiceCount() < 1)
            return false;
        const SongInfo* info = node.GetSongInfo();
        int latest = info != nullptr ? info->m_newestVoice : 0;
        if (latest < 0 || latest >= node.AllocatedVoiceCount())
            latest = 0;
        SSLESeriesBands bands = voices[latest].bands;
        const float rate = info != nullptr ? info->m_internalSampleRate : 44100.0f;
        const float inv = info != nullptr ? info->m_inverseInternalSampleRate : 1.0f / 44100.0f;
        bands.UpdateCoeffs (node.m_ctl, latest, rate);
        const bool requested[4] = { true, true, true, true };
        for (int i = 0; i < N; ++i)
        {
            const float x = static_cast<float> (i) / static_cast<float> (N);
            const float f = node.ConvertToUnitsFromVal01X (x);
            const float w = static_cast<float> (6.2831854820251465 * static_cast<double> (f)) * inv;
            const double h = bands.Magnitude (requested, w);
            float y = node.ConvertToVal01FromUnitsY (static_cast<float> (20.0 * std::log10 (h)));
            if (clampY)
                y = y > 0.0f ? (y < 1.0f ? y : 1.0f) : 0.0f;
            curve.At (0, i) = x;
            curve.At (1, i) = y;
        }
        return true;
    }

    template <class X>
    void copyPorts (X& to, const X& from)
    {
        for (int c = 0; c < X::kChannels; ++c)
        {
            to.m_in[c] = from.m_in[c];
            to.m_side[c] = from.m_side[c];
            to.m_out[c] = from.m_out[c];
        }
        for (int k = 0; k < SSLESeriesBands::kControls; ++k)
            to.m_ctl[k] = from.m_ctl[k];
    }

    float clamp01 (float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
} // namespace

//==============================================================================
void SSLESeriesBands::Reset()
{
    for (auto& s : sections)
        s.Reset();
    pending = true;
}

void SSLESeriesBands::UpdateCoeffs (const SPortControlIn* ctl, int v, float rate)
{
    EM::ScopedRoundNearest nearest;
    struct BandPorts
    {
        int bell, freq, gain, q, in;
    };
    static const BandPorts kPorts[kBands] = {
        { kLFBell, kLFFreq, kLFGain, -1, kLFIn },
        { -1, kLMFFreq, kLMFGain, kLMFQ, kLMFIn },
        { -1, kHMFFreq, kHMFGain, kHMFQ, kHMFIn },
        { kHFBell, kHFFreq, kHFGain, -1, kHFIn },
    };
    for (int k = 0; k < kBands; ++k)
    {
        const BandPorts& p = kPorts[k];
        in[k] = EM::IsOn (ctl[p.in].GetVoiceValue (v));
        const bool newBell = p.bell >= 0 && EM::IsOn (ctl[p.bell].GetVoiceValue (v));
        const float newFreq = ctl[p.freq].GetVoiceValue (v);
        const float newGain = ctl[p.gain].GetVoiceValue (v);
        const float newQ = p.q >= 0 ? ctl[p.q].GetVoiceValue (v) : 0.0f;
        if (! pending && newBell == bell[k] && newFreq == freq[k] && newGain == gain[k] && newQ == q[k])
            continue;
        bell[k] = newBell;
        freq[k] = newFreq;
        gain[k] = newGain;
        q[k] = newQ;
        designBand (*this, k, rate);
    }
    pending = false;
}

double SSLESeriesBands::Magnitude (const bool* requested, double w) const
{
    double h = 1.0;
    for (int k = 0; k < kBands; ++k)
        if (requested[k] && in[k])
            h *= sections[k].Magnitude (w);
    return h;
}

void InitSSLESeriesPorts (SPortControlIn* ctl)
{
    using B = SSLESeriesBands;
    VDSPPortConvert* db = VConvertSSLDecibel::GetConvertor();
    VDSPPortConvert* q = VConvertSSLQ::GetConvertor();
    VDSPPortConvert* sw = ConvertHelpers::sc_switch;
    VDSPPortConvert* fr = ConvertHelpers::sc_frequency_log;
    ctl[B::kLFBell] = SPortControlIn ("LF-Bell", "Off", "Off", "On", sw);
    ctl[B::kLFFreq] = SPortControlIn ("LF-Freq", "200hz", "40hz", "600hz", fr);
    ctl[B::kLFGain] = SPortControlIn ("LF-Gain", "0dB", "-16.5dB", "16.5dB", db);
    ctl[B::kLFIn] = SPortControlIn ("LF-In", "Off", "Off", "On", sw);
    ctl[B::kLMFQ] = SPortControlIn ("LMF-Q", "1.0", "2.5", "0.5", q);
    ctl[B::kLMFFreq] = SPortControlIn ("LMF-Freq", "0.8khz", "0.2khz", "2khz", fr);
    ctl[B::kLMFGain] = SPortControlIn ("LMF-Gain", "0dB", "-20dB", "20dB", db);
    ctl[B::kLMFIn] = SPortControlIn ("LMF-In", "Off", "Off", "On", sw);
    ctl[B::kHMFQ] = SPortControlIn ("HMF-Q", "1.0", "2.5", "0.5", q);
    ctl[B::kHMFFreq] = SPortControlIn ("HMF-Freq", "2.5khz", "0.6khz", "7khz", fr);
    ctl[B::kHMFGain] = SPortControlIn ("HMF-Gain", "0dB", "-20dB", "20dB", db);
    ctl[B::kHMFIn] = SPortControlIn ("HMF-In", "Off", "Off", "On", sw);
    ctl[B::kHFBell] = SPortControlIn ("HF-Bell", "Off", "Off", "On", sw);
    ctl[B::kHFFreq] = SPortControlIn ("HF-Freq", "4khz", "0.6khz", "14khz", fr);
    ctl[B::kHFGain] = SPortControlIn ("HF-Gain", "0dB", "-20dB", "20dB", db);
    ctl[B::kHFIn] = SPortControlIn ("HF-In", "Off", "Off", "On", sw);
    ctl[B::kSidechain] = SPortControlIn ("Sidechain", "Off", "Off", "On", sw);
    ctl[B::kWetMix] = SPortControlIn ("WetMix", 1.0f, 0.0f, 1.0f, ConvertHelpers::sc_percentage);
}

//==============================================================================
V_IMPLEMENT_CLASS (VEQSSLESeries, VDSPNode)

VEQSSLESeries::VEQSSLESeries() : VDSPNodeTmpl (TheClass()) { InitSSLESeriesPorts (m_ctl); }

VEQSSLESeries& VEQSSLESeries::operator= (const VEQSSLESeries& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        copyPorts (*this, other);
    }
    return *this;
}

const VDSPPortTable<VEQSSLESeries>& VEQSSLESeries::GetPortTable()
{
    static const auto table = VDSPPortTable<VEQSSLESeries>()
                                  .In (&VEQSSLESeries::m_in)
                                  .In (&VEQSSLESeries::m_side)
                                  .Out (&VEQSSLESeries::m_out)
                                  .In (&VEQSSLESeries::m_ctl);
    return table;
}

void VEQSSLESeries::PrepareStream (const SongInfo* info) { prepareScratch (*this, info); }

void VEQSSLESeries::Voice::ProcessBuffer (const SongInfo* info) { processSSLE (*m_node, bands, m_voiceIndex, info); }

float VEQSSLESeries::ConvertToUnitsFromVal01X (float v) { return static_cast<float> (20.0 * std::pow (10.0, 3.0 * v)); }
float VEQSSLESeries::ConvertToUnitsFromVal01Y (float v) { return 40.0f * v - 20.0f; }
float VEQSSLESeries::ConvertToVal01FromUnitsX (float hz) { return clamp01 (static_cast<float> (std::log10 (hz / 20.0) / 3.0)); }
float VEQSSLESeries::ConvertToVal01FromUnitsY (float db) { return clamp01 ((db + 20.0f) / 40.0f); }
bool VEQSSLESeries::GetDisplayVisualisation (VArray2<float>& curve, int) { return displayCurve (*this, curve, true); }

//==============================================================================
V_IMPLEMENT_CLASS (VEQSSLESeriesS, VDSPNode)

VEQSSLESeriesS::VEQSSLESeriesS() : VDSPNodeTmpl (TheClass()) { InitSSLESeriesPorts (m_ctl); }

VEQSSLESeriesS& VEQSSLESeriesS::operator= (const VEQSSLESeriesS& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        copyPorts (*this, other);
    }
    return *this;
}

const VDSPPortTable<VEQSSLESeriesS>& VEQSSLESeriesS::GetPortTable()
{
    static const auto table = VDSPPortTable<VEQSSLESeriesS>()
                                  .In (&VEQSSLESeriesS::m_in)
                                  .In (&VEQSSLESeriesS::m_side)
                                  .Out (&VEQSSLESeriesS::m_out)
                                  .In (&VEQSSLESeriesS::m_ctl);
    return table;
}

void VEQSSLESeriesS::PrepareStream (const SongInfo* info) { prepareScratch (*this, info); }

void VEQSSLESeriesS::Voice::ProcessBuffer (const SongInfo* info) { processSSLE (*m_node, bands, m_voiceIndex, info); }

float VEQSSLESeriesS::ConvertToUnitsFromVal01X (float v) { return static_cast<float> (20.0 * std::pow (10.0, 3.0 * v)); }
float VEQSSLESeriesS::ConvertToUnitsFromVal01Y (float v) { return 40.0f * v - 20.0f; }
float VEQSSLESeriesS::ConvertToVal01FromUnitsX (float hz) { return static_cast<float> (std::log10 (hz / 20.0) / 3.0); }
float VEQSSLESeriesS::ConvertToVal01FromUnitsY (float db) { return (db + 20.0f) / 40.0f; }
bool VEQSSLESeriesS::GetDisplayVisualisation (VArray2<float>& curve, int) { return displayCurve (*this, curve, false); }

//==============================================================================
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kToneEffectClasses[] = {
        &VConvertSSLDecibel::TheClass,
        &VConvertSSLQ::TheClass,
        &VEQSSLESeries::TheClass,
        &VEQSSLESeriesS::TheClass,
    };

    int registerToneEffects()
    {
        // The shared converters exist from library start on, before any node
        // of these classes is built.
        VConvertSSLDecibel::GetConvertor();
        VConvertSSLQ::GetConvertor();
        return RegisterClassList (kToneEffectClasses, static_cast<int> (sizeof (kToneEffectClasses) / sizeof (kToneEffectClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerToneEffects);
} // namespace

int RegisterToneEffectClasses() { return registerToneEffects(); }
} // namespace VDSP
