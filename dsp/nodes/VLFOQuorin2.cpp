#include "dsp/nodes/VLFOQuorin2.h"

#include "dsp/nodes/VelmarQuorinLibrary.h"
#include "dsp/voices/VMidiInRoot.h"

#include <cmath>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddVelmarQuorinClasses(), true);
} // namespace

namespace LFO = VelmarQuorinLFO;

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VLFOQuorin2::ConvertMode, VConvertEnum, "VLFOQuorin2::ConvertMode")
VLFOQuorin2::ConvertMode* VLFOQuorin2::ConvertMode::New() { return new ConvertMode(); }
void VLFOQuorin2::ConvertMode::InitializeClass() {}
void VLFOQuorin2::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VLFOQuorin2::ConvertMode::s_ConvertMode { nullptr };

VLFOQuorin2::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const auto& name : LFO::kShapeNames)
    {
        if (name.longName != nullptr)
            AppendItem (name.shortName, name.longName);
        else
            AppendItem (name.shortName);
    }
}

VLFOQuorin2::ConvertMode* VLFOQuorin2::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS_RECORD (VLFOQuorin2::ConvertSubRatioMode, VConvertEnum, "VLFOQuorin2::ConvertSubRatioMode")
VLFOQuorin2::ConvertSubRatioMode* VLFOQuorin2::ConvertSubRatioMode::New() { return new ConvertSubRatioMode(); }
void VLFOQuorin2::ConvertSubRatioMode::InitializeClass() {}
void VLFOQuorin2::ConvertSubRatioMode::UninitializeClass() {}
std::atomic<VObject*> VLFOQuorin2::ConvertSubRatioMode::s_ConvertSubRatioMode { nullptr };

VLFOQuorin2::ConvertSubRatioMode::ConvertSubRatioMode() : VConvertEnum (TheClass())
{
    for (const char* name : LFO::kSubRatioNames)
        AppendItem (name);
}

VLFOQuorin2::ConvertSubRatioMode* VLFOQuorin2::ConvertSubRatioMode::GetConvertor()
{
    return GetSharedConverter<ConvertSubRatioMode> (s_ConvertSubRatioMode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VLFOQuorin2, VDSPNode)

VLFOQuorin2::VLFOQuorin2() : VDSPNodeTmpl (TheClass())
{
    m_in[kGate] = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kGateTrig] = SPortControlIn ("GateTrig", "on", "off", "on", sc_switch);
    m_in[kMono] = SPortControlIn ("Mono", "off", "off", "on", sc_switch);
    m_in[kMode] = SPortControlIn ("Mode", 0, ConvertMode::GetConvertor());
    m_in[kSync] = SPortControlIn ("Sync", 1, VConvertFrequencyBeat::ConvertMode::GetConvertor());
    // 0 is one cycle per beat ("1/4 note"); -6 .. 5 are "16 note" .. "1/128 note".
    m_in[kFreq] = SPortControlIn ("Freq", 0.0f, -6.0f, 5.0f, &m_freqConvert);
    m_in[kFreq].SetModePtr (&m_in[kSync]);
    m_in[kSwing] = SPortControlIn ("Swing", 0.0f, -1.0f, 1.0f, sc_percentage);
    m_in[kAsym] = SPortControlIn ("Asym", 0.0f, -1.0f, 1.0f, sc_percentage);
    m_in[kPhase] = SPortControlIn ("Phase", 0.0f, 0.0f, 1.0f, sc_angle);
    m_in[kSubMode] = SPortControlIn ("SubMode", 0, ConvertMode::GetConvertor());
    m_in[kSubRation] = SPortControlIn ("SubRation", 11, ConvertSubRatioMode::GetConvertor());
    const char* const outs[kOutputCount] = { "Out",     "OutUni",  "GateOut", "90_Out",     "120_Out",      "180_Out",
                                             "240_Out", "270_Out", "Sub_Out", "Sub_90_Out", "Sub_Gate_Out", "SubOutUni" };
    for (int i = 0; i < kOutputCount; ++i)
        m_out[i].SetName (outs[i]);
}

VLFOQuorin2& VLFOQuorin2::operator= (const VLFOQuorin2& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < kInputCount; ++i)
        m_in[i] = other.m_in[i];
    // The frequency law stays this node's own converter.
    m_in[kFreq].SetConvert (&m_freqConvert);
    for (int i = 0; i < kOutputCount; ++i)
        m_out[i].SetName (other.m_out[i].GetName());
    return *this;
}

const VDSPPortTable<VLFOQuorin2>& VLFOQuorin2::GetPortTable()
{
    static const auto table = VDSPPortTable<VLFOQuorin2>().In (&VLFOQuorin2::m_in).Out (&VLFOQuorin2::m_out);
    return table;
}

//==============================================================================
constexpr double VLFOQuorin2::kTapOffsets[kTapCount];

VLFOQuorin2::Voice::Voice() { generators.Clear(); }

void VLFOQuorin2::Voice::PrepareStream (const SongInfo*)
{
    const VMidiInRoot* root = m_node != nullptr ? m_node->GetMidiInRoot() : nullptr;
    gateSource = root != nullptr ? root->GetModSourcePtr (m_voiceIndex, VMidiInRoot::kSrcPlGate) : nullptr;
    for (Tap& tap : taps)
        for (float& h : tap.history)
            h = 0.0f;
}

void VLFOQuorin2::Voice::Reset()
{
    swing = -2.0f;
    phaseOffset = 0.0;
    increment = 1.0;
    asym = 0.0f;
    LFO::SolveCurve (0.0f, curveExponent, curveScale);
    generators.randState = SourceMath::kNoiseSeed;
    lastGate = 0.0f;
    for (Tap& tap : taps)
    {
        tap.shape = 0;
        tap.lastPosition = 1.0f;
        tap.phase = 0.0;
        tap.heldValue = 0.0f;
    }
    lastFirstHalf = lastGateOut = lastSubFirstHalf = lastSubGateOut = 0.0f;
}

void VLFOQuorin2::Voice::ProcessBuffer (const SongInfo* info)
{
    // One evaluation per cell of the control grid: a sub-block that continues
    // the cell keeps the outputs its start set.
    if (info->m_cellContinues)
        return;
    VLFOQuorin2& node = *m_node;
    const int v = m_voiceIndex;
    auto value = [&node, v] (int input) { return node.m_in[input].GetVoiceValue (v); };

    // Gate and ratio.
    float g;
    const bool songMode = ! (value (kGateTrig) >= 0.5f);
    if (! songMode)
    {
        const float* connection = node.m_in[kGate].GetConnection();
        const bool unconnected = connection == nullptr || connection == info->m_zeroValues.Data();
        g = unconnected && gateSource != nullptr ? *gateSource : value (kGate);
    }
    else
        g = info->m_songGate;
    const double r = LFO::kSubRatios[LFO::RoundIndex (value (kSubRation), 25)];

    // Asymmetry curve.
    const float A = value (kAsym);
    if (A != asym)
    {
        asym = A;
        LFO::SolveCurve (A, curveExponent, curveScale);
    }

    // Rate; fast rates are whole blocks of the nominal block length.
    const float J = SourceMath::Clamp (0.5f * value (kSwing), -0.98f, 0.98f);
    if (J != swing)
    {
        swing = J;
        firstScale = 1.0f / (J + 1.0f);
        secondScale = 1.0f / (1.0f - J);
    }
    const int syncIndex = LFO::RoundIndex (value (kSync), 1);
    float f = LFO::RateHz (syncIndex, value (kFreq), info->m_quarterNotesPerSecond);
    f = LFO::QuantiseRate (f, info->m_internalSampleRate * info->m_inverseWholeBlockLength);
    increment = LFO::Increment (info->m_rampSpan, info->m_inverseInternalSampleRate, f);

    // Phase: main in tap 0, sub in tap 6.
    double& phase = taps[0].phase;
    double& subPhase = taps[6].phase;
    const double P = SourceMath::Clamp (0.5f * value (kPhase), 0.0f, 1.0f);
    const bool restart = g >= 0.5f && lastGate < 0.5f;
    if (restart)
    {
        if (! songMode)
        {
            phase = P;
            subPhase = 0.0;
        }
        else
        {
            const double X = static_cast<double> (info->m_secondsPerQuarterNote) * info->m_songPhase * 0.5 * f;
            const double W = LFO::Wrap (X);
            phase = LFO::Wrap (P + W);
            subPhase = LFO::Wrap (r * W);
        }
    }
    else
    {
        const double P0 = phaseOffset;
        if (std::fabs (P0 - P) < 1e-6)
        {
            phase = LFO::Wrap (phase + increment);
            subPhase = LFO::Wrap (subPhase + r * increment);
        }
        else
        {
            phase = LFO::Wrap (phase - P0 + P + increment);
            subPhase = LFO::Wrap (r * P + LFO::Wrap (r * increment + subPhase) - r * P0);
        }
    }
    for (int t = 1; t <= 5; ++t)
        taps[t].phase = LFO::Wrap (phase + kTapOffsets[t]);
    taps[7].phase = LFO::Wrap (subPhase + kTapOffsets[7]);
    phaseOffset = P;
    lastGate = g;

    const bool follower = v != 0 && node.m_in[kMono].GetVoiceValue (0) >= 0.5f;
    float values[kOutputCount] = {};
    float mainFirstHalf = 0.0f, subFirstHalf = 0.0f;
    if (! follower)
    {
        // Every tap through the whole shape path, draws in tap order.
        const int mainShape = LFO::RoundIndex (value (kMode), 20);
        const int subShape = LFO::RoundIndex (value (kSubMode), 20);
        float w[kTapCount];
        for (int t = 0; t < kTapCount; ++t)
        {
            Tap& tap = taps[t];
            tap.shape = t < 6 ? mainShape : subShape;
            const LFO::Warp warp = LFO::WarpPosition (static_cast<float> (tap.phase), swing, firstScale, secondScale,
                                                      curveExponent, curveScale);
            w[t] = LFO::ShapeValue (tap.shape, warp.y, restart, { &tap.heldValue, tap.history, tap.lastPosition },
                                    generators);
            tap.lastPosition = warp.y;
            if (t == 0)
                mainFirstHalf = warp.firstHalf;
            else if (t == 6)
                subFirstHalf = warp.firstHalf;
        }
        values[kOut] = 2.0f * w[0];
        values[kOutUni] = w[0] + 0.5f;
        for (int t = 1; t <= 5; ++t)
            values[k90Out + t - 1] = 2.0f * w[t];
        values[kSubOut] = 2.0f * w[6];
        values[kSub90Out] = 2.0f * w[7];
        values[kSubOutUni] = w[6] + 0.5f;

        // Main cycle pulse: 0 for the block in which a new cycle began.
        const float G = lastGateOut == 1.0f && mainFirstHalf != lastFirstHalf ? 0.0f : 1.0f;
        values[kGateOut] = restart && lastGateOut > 0.5f ? 0.0f : G;
        lastFirstHalf = mainFirstHalf;
        lastGateOut = G;
    }

    // Sub cycle pulse (a follower counts as in its second half).
    const float Gs = lastSubGateOut == 1.0f && subFirstHalf != lastSubFirstHalf ? 0.0f : 1.0f;
    values[kSubGateOut] = restart && lastSubGateOut > 0.5f ? 0.0f : Gs;
    lastSubFirstHalf = subFirstHalf;
    lastSubGateOut = Gs;

    const int stride = node.AllocatedVoiceCount();
    float* out = node.ControlOutValueArray().Count() >= kOutputCount * stride ? node.ControlOutValues (0) : nullptr;
    if (out == nullptr || v >= stride)
        return;
    if (follower)
        for (int o = 0; o < kOutputCount; ++o)
            values[o] = out[o * stride];
    for (int o = 0; o < kOutputCount; ++o)
        out[o * stride + v] = values[o];
}
} // namespace VDSP
