#include "dsp/nodes/VLFOVelmar2.h"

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
V_IMPLEMENT_CLASS_RECORD (VLFOVelmar2::ConvertMode, VConvertEnum, "VLFOVelmar2::ConvertMode")
VLFOVelmar2::ConvertMode* VLFOVelmar2::ConvertMode::New() { return new ConvertMode(); }
void VLFOVelmar2::ConvertMode::InitializeClass() {}
void VLFOVelmar2::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VLFOVelmar2::ConvertMode::s_ConvertMode { nullptr };

VLFOVelmar2::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const auto& name : LFO::kShapeNames)
    {
        if (name.longName != nullptr)
            AppendItem (name.shortName, name.longName);
        else
            AppendItem (name.shortName);
    }
}

VLFOVelmar2::ConvertMode* VLFOVelmar2::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS_RECORD (VLFOVelmar2::ConvertSubRatioMode, VConvertEnum, "VLFOVelmar2::ConvertSubRatioMode")
VLFOVelmar2::ConvertSubRatioMode* VLFOVelmar2::ConvertSubRatioMode::New() { return new ConvertSubRatioMode(); }
void VLFOVelmar2::ConvertSubRatioMode::InitializeClass() {}
void VLFOVelmar2::ConvertSubRatioMode::UninitializeClass() {}
std::atomic<VObject*> VLFOVelmar2::ConvertSubRatioMode::s_ConvertSubRatioMode { nullptr };

VLFOVelmar2::ConvertSubRatioMode::ConvertSubRatioMode() : VConvertEnum (TheClass())
{
    for (const char* name : LFO::kSubRatioNames)
        AppendItem (name);
}

VLFOVelmar2::ConvertSubRatioMode* VLFOVelmar2::ConvertSubRatioMode::GetConvertor()
{
    return GetSharedConverter<ConvertSubRatioMode> (s_ConvertSubRatioMode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VLFOVelmar2, VDSPNode)

VLFOVelmar2::VLFOVelmar2() : VDSPNodeTmpl (TheClass())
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
    const char* const outs[kOutputCount] = { "Out", "OutUni", "GateOut", "SubOut", "SubOutUni", "SubGateOut" };
    for (int i = 0; i < kOutputCount; ++i)
        m_out[i].SetName (outs[i]);
}

VLFOVelmar2& VLFOVelmar2::operator= (const VLFOVelmar2& other)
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

const VDSPPortTable<VLFOVelmar2>& VLFOVelmar2::GetPortTable()
{
    static const auto table = VDSPPortTable<VLFOVelmar2>().In (&VLFOVelmar2::m_in).Out (&VLFOVelmar2::m_out);
    return table;
}

//==============================================================================
void VLFOVelmar2::Voice::PrepareStream (const SongInfo* info)
{
    const VMidiInRoot* root = m_node != nullptr ? m_node->GetMidiInRoot() : nullptr;
    gateSource = root != nullptr ? root->GetModSourcePtr (m_voiceIndex, VMidiInRoot::kSrcPlGate) : nullptr;
    for (int i = 0; i < 5; ++i)
        history[i] = subHistory[i] = 0.0f;
    const int maxBlock = info != nullptr ? info->m_blockLengthMax : 0;
    blockRateScale = maxBlock > 0 ? 1.0f / static_cast<float> (maxBlock) : 0.0f;
}

void VLFOVelmar2::Voice::Reset()
{
    swing = -2.0f;
    phaseOffset = phase = subPhase = 0.0;
    increment = 1.0;
    shape = subShape = 0;
    asym = 0.0f;
    LFO::SolveCurve (0.0f, curveExponent, curveScale);
    generators.randState = SourceMath::kNoiseSeed;
    lastGate = 0.0f;
    lastPosition = lastSubPosition = 1.0f;
    heldValue = subHeldValue = 0.0f;
    lastGateOut = lastSubGateOut = lastFirstHalf = lastSubFirstHalf = 0.0f;
}

void VLFOVelmar2::Voice::ProcessBuffer (const SongInfo* info)
{
    // One evaluation per cell of the control grid: a sub-block that continues
    // the cell keeps the outputs its start set.
    if (info->m_cellContinues)
        return;
    VLFOVelmar2& node = *m_node;
    const int v = m_voiceIndex;
    auto value = [&node, v] (int input) { return node.m_in[input].GetVoiceValue (v); };

    // 1. Gate, shapes and ratio.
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
    shape = LFO::RoundIndex (value (kMode), 20);
    subShape = LFO::RoundIndex (value (kSubMode), 20);
    const double r = LFO::kSubRatios[LFO::RoundIndex (value (kSubRation), 25)];

    // 2. Asymmetry curve.
    const float A = value (kAsym);
    if (A != asym)
    {
        asym = A;
        LFO::SolveCurve (A, curveExponent, curveScale);
    }

    // 3. Rate.
    const float J = SourceMath::Clamp (0.5f * value (kSwing), -0.98f, 0.98f);
    if (J != swing)
    {
        swing = J;
        firstScale = 1.0f / (J + 1.0f);
        secondScale = 1.0f / (1.0f - J);
    }
    const int syncIndex = LFO::RoundIndex (value (kSync), 1);
    float f = LFO::RateHz (syncIndex, value (kFreq), info->m_quarterNotesPerSecond);
    f = LFO::QuantiseRate (f, info->m_internalSampleRate * blockRateScale);
    increment = LFO::Increment (info->m_rampSpan, info->m_inverseInternalSampleRate, f);

    // 4. Phase.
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
    phaseOffset = P;
    lastGate = g;

    // 5-7. Warp and shape, main before sub (the draws share one generator).
    const LFO::Warp mainWarp = LFO::WarpPosition (static_cast<float> (phase), swing, firstScale, secondScale,
                                                  curveExponent, curveScale);
    const float w = LFO::ShapeValue (shape, mainWarp.y, restart, { &heldValue, history, lastPosition }, generators);
    const LFO::Warp subWarp = LFO::WarpPosition (static_cast<float> (subPhase), swing, firstScale, secondScale,
                                                 curveExponent, curveScale);
    const float ws = LFO::ShapeValue (subShape, subWarp.y, restart, { &subHeldValue, subHistory, lastSubPosition },
                                      generators);

    // 9. Gates: square by position, flipped when a cycle boundary passed unseen.
    float G = mainWarp.y < 0.5f ? 1.0f : 0.0f;
    if (G == lastGateOut && mainWarp.firstHalf != lastFirstHalf)
        G = 1.0f - G;
    float Gs = subWarp.y < 0.5f ? 1.0f : 0.0f;
    if (Gs == lastSubGateOut && subWarp.firstHalf != lastSubFirstHalf)
        Gs = 1.0f - Gs;
    const float gateOut = restart ? 0.0f : G;
    const float subGateOut = restart && lastSubGateOut > 0.5f ? 0.0f : Gs;
    lastFirstHalf = mainWarp.firstHalf;
    lastGateOut = G;
    lastPosition = mainWarp.y;
    lastSubPosition = subWarp.y;
    lastSubGateOut = Gs;
    lastSubFirstHalf = subWarp.firstHalf;

    // 8 and 10. Outputs, or voice 0's when mono.
    const int stride = node.AllocatedVoiceCount();
    float* out = node.ControlOutValueArray().Count() >= kOutputCount * stride ? node.ControlOutValues (0) : nullptr;
    if (out == nullptr || v >= stride)
        return;
    float values[kOutputCount] = { 2.0f * w, w + 0.5f, gateOut, 2.0f * ws, ws + 0.5f, subGateOut };
    if (v != 0 && node.m_in[kMono].GetVoiceValue (0) >= 0.5f)
        for (int o = 0; o < kOutputCount; ++o)
            values[o] = out[o * stride];
    for (int o = 0; o < kOutputCount; ++o)
        out[o * stride + v] = values[o];
}
} // namespace VDSP
