#include "dsp/nodes/VFilterQuorin2.h"

#include "dsp/framework/VConvertLevel.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/FilterQuorinLibrary.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
const float VFilterQuorin2::ladder_tap_mix_coeffs[kModeCount][5] = {
    { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },   // L2
    { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },   // L4
    { 1.0f, -2.0f, 1.0f, 0.0f, 0.0f },  // H2
    { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f }, // H4
    { 0.0f, -1.0f, 1.0f, 0.0f, 0.0f },  // B2
    { 0.0f, 0.0f, 2.0f, -4.0f, 2.0f },  // B4
    { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },   // P4
    { 1.0f, -4.0f, 8.0f, -8.0f, 4.0f }, // N4
};

//==============================================================================
#define VDSP_QUORIN_IMPLEMENT_CHOICE_LIST(Name, ...)                                                        \
    V_IMPLEMENT_CLASS_RECORD (VFilterQuorin2::Name, VConvertEnum, "VFilterQuorin2::" #Name)                 \
    VFilterQuorin2::Name* VFilterQuorin2::Name::New() { return new Name(); }                                \
    void VFilterQuorin2::Name::InitializeClass() {}                                                         \
    void VFilterQuorin2::Name::UninitializeClass() {}                                                       \
    std::atomic<VObject*> VFilterQuorin2::Name::s_shared { nullptr };                                       \
    VFilterQuorin2::Name::Name() : VConvertEnum (TheClass())                                                \
    {                                                                                                       \
        for (const char* item : { __VA_ARGS__ })                                                            \
            AppendItem (item);                                                                              \
    }                                                                                                       \
    VFilterQuorin2::Name* VFilterQuorin2::Name::GetConvertor() { return GetSharedConverter<Name> (s_shared); }

VDSP_QUORIN_IMPLEMENT_CHOICE_LIST (ConvertFilterType, "Svf", "Mgf", "MgX", "Fat", "Jpt", "Comb")
VDSP_QUORIN_IMPLEMENT_CHOICE_LIST (ConvertFilterRouting, "1>2", "2>1", "1+2", "1-2")
VDSP_QUORIN_IMPLEMENT_CHOICE_LIST (ConvertSvfMode, "L2", "L4", "H2", "H4", "B2", "B4", "P4", "N4")
VDSP_QUORIN_IMPLEMENT_CHOICE_LIST (ConvertCombMode, "+Ve", "+VeD", "+VeL", "+VeH", "-Ve", "-VeD", "-VeL", "-VeH")
VDSP_QUORIN_IMPLEMENT_CHOICE_LIST (ConvertShaperType, "Diode", "Ota", "OpAmp", "HalfRect", "DiodK", "RectK", "FoldTK",
                                   "FoldSK", "SoftK")
#undef VDSP_QUORIN_IMPLEMENT_CHOICE_LIST

//==============================================================================
VFilterQuorin2::VConvertFilterModes::VConvertFilterModes() : VDSPPortConvert (VDSPPortConvert::TheClass()) {}

VFilterQuorin2::VConvertFilterModes::VConvertFilterModes (const VConvertFilterModes& other)
    : VDSPPortConvert (VDSPPortConvert::TheClass())
{
    *this = other;
}

VFilterQuorin2::VConvertFilterModes& VFilterQuorin2::VConvertFilterModes::operator= (const VConvertFilterModes& other)
{
    if (this != &other)
    {
        // The item lists are shared instances: the pointers are the list.
        m_count = other.m_count;
        for (int i = 0; i < kMaxLists; ++i)
            m_lists[i] = other.m_lists[i];
        SetSnapMode (other.GetSnapMode());
    }
    return *this;
}

void VFilterQuorin2::VConvertFilterModes::AddEnum (VConvertEnum* list)
{
    if (list != nullptr && m_count < kMaxLists)
        m_lists[m_count++] = list;
}

VConvertEnum* VFilterQuorin2::VConvertFilterModes::listForType (float type) const
{
    if (m_count == 0)
        return nullptr;
    const float t = SourceMath::Clamp (type, 0.0f, static_cast<float> (kFilterTypeCount - 1));
    int index = SourceMath::RoundToInt (t);
    index = index < m_count ? index : m_count - 1;
    return m_lists[index];
}

void VFilterQuorin2::VConvertFilterModes::ConvertToText (float value, char* buf, int bufLen, float type,
                                                        ConvertType conversion) const
{
    const VConvertEnum* list = listForType (type);
    if (list == nullptr)
    {
        CopyTextOut (buf, bufLen, "");
        return;
    }
    StringFixed<64> text;
    {
        char item[64];
        list->ConvertToText (value, item, static_cast<int> (sizeof (item)), 0.0f, conversion);
        text.Set (item);
    }
    if (conversion == kExact)
    {
        const float t = SourceMath::Clamp (type, 0.0f, static_cast<float> (kFilterTypeCount - 1));
        text.Append (":");
        text.Append (ConvertFilterType::GetConvertor()->Item (SourceMath::RoundToInt (t)));
    }
    CopyTextOut (buf, bufLen, text.c_str());
}

float VFilterQuorin2::VConvertFilterModes::ConvertFromText (const char* text, float type, ConvertType conversion) const
{
    if (text == nullptr)
        text = "";
    if (conversion != kExact)
    {
        const VConvertEnum* list = listForType (type);
        return list != nullptr ? list->ConvertFromText (text, 0.0f, conversion) : 0.0f;
    }

    // "item:Type": the last type name found chooses the list; the item is
    // the text before the colon in front of that name.
    const ConvertFilterType* types = ConvertFilterType::GetConvertor();
    int found = -1;
    int at = -1;
    for (int t = 0; t < types->EnumCount(); ++t)
    {
        const int position = ConvertText::Find (text, types->Item (t));
        if (position >= 0)
        {
            found = t;
            at = position;
        }
    }
    if (found < 0)
    {
        const VConvertEnum* list = listForType (type);
        return list != nullptr ? list->ConvertFromText (text, 0.0f, conversion) : 0.0f;
    }
    int cut = at;
    for (int i = at - 1; i >= 0; --i)
        if (text[i] == ':')
        {
            cut = i;
            break;
        }
    StringFixed<64> item;
    for (int i = 0; i < cut && text[i] != '\0'; ++i)
    {
        const char one[2] = { text[i], '\0' };
        item.Append (one);
    }
    const VConvertEnum* list = listForType (static_cast<float> (found));
    return list != nullptr ? list->ConvertFromText (item.c_str(), 0.0f, conversion) : 0.0f;
}

float VFilterQuorin2::VConvertFilterModes::GetSnapValue (float value) const
{
    return m_count > 0 ? m_lists[0]->GetSnapValue (value) : value;
}

float VFilterQuorin2::VConvertFilterModes::GetDisplayPosition (float range, float value01) const
{
    return m_count > 0 ? m_lists[0]->GetDisplayPosition (range, value01) : value01;
}

float VFilterQuorin2::VConvertFilterModes::GetMouseScale (bool fine) const
{
    return m_count > 0 ? m_lists[0]->GetMouseScale (fine) : VDSPPortConvert::GetMouseScale (fine);
}

int VFilterQuorin2::VConvertFilterModes::EnumCount() const { return m_count > 0 ? m_lists[0]->EnumCount() : 0; }

//==============================================================================
V_IMPLEMENT_CLASS (VFilterQuorin2, VDSPNode)

VFilterQuorin2::VFilterQuorin2() : VDSPNodeTmpl (TheClass())
{
    m_modes.adopt (new VConvertFilterModes());
    for (int t = 0; t < kFilterTypeCount - 1; ++t)
        m_modes->AddEnum (ConvertSvfMode::GetConvertor());
    m_modes->AddEnum (ConvertCombMode::GetConvertor());

    VDSPPortConvert* onOff = VConvertSwitch::Get();
    SPortControlIn* c = m_control;
    c[kRouting] = SPortControlIn ("Routing", 0, ConvertFilterRouting::GetConvertor());
    c[kSpread] = SPortControlIn ("Spread", "0%", "-100%", "100%", sc_percentage);
    for (int s = 0; s < 2; ++s)
    {
        const int o = s * kSlotStride;
        const bool second = s == 1;
        c[kS1Power + o] = SPortControlIn (second ? "S2Power" : "S1Power", "On", "Off", "On", onOff);
        c[kS1Post + o] = SPortControlIn (second ? "S2Post" : "S1Post", "Off", "Off", "On", onOff);
        c[kS1Type + o] = SPortControlIn (second ? "S2Type" : "S1Type", 0, ConvertShaperType::GetConvertor());
        c[kS1Drive + o] = SPortControlIn (second ? "S2Drive" : "S1Drive", "0dB", "-oodB", "36dB", sc_amp_log);
        c[kS1Lp + o] = SPortControlIn (second ? "S2Lp" : "S1Lp", "20kHz", "20Hz", "20kHz", sc_frequency_log);
        c[k1Power + o] = SPortControlIn (second ? "2Power" : "1Power", "On", "Off", "On", onOff);
        c[k1Type + o] = SPortControlIn (second ? "2Type" : "1Type", 0, ConvertFilterType::GetConvertor());
        c[k1Mode + o] = SPortControlIn (second ? "2Mode" : "1Mode", 1, m_modes.get());
        c[k1Drive + o] = SPortControlIn (second ? "2Drive" : "1Drive", "0dB", "-oodB", "36dB", sc_amp_log);
        c[k1Freq + o] = SPortControlIn (second ? "2Freq" : "1Freq", "0Hz", "0Hz", "20kHz", sc_frequency);
        c[k1Res + o] = SPortControlIn (second ? "2Res" : "1Res", "0%", "0%", "130%", sc_percentage);
        c[k1FmDepth + o] = SPortControlIn (second ? "2FmDepth" : "1FmDepth", "0%", "0%", "100%", sc_percentage);
    }
    c[kPitch] = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
    for (int s = 0; s < 2; ++s)
    {
        const int o = s * (kM2From1 - kM1From2);
        const bool second = s == 1;
        c[kM1From2 + o] = SPortControlIn (second ? "M2From1" : "M1From2", "Off", "Off", "On", onOff);
        c[kM1Wet + o] = SPortControlIn (second ? "M2Wet" : "M1Wet", "100%", "0%", "100%", sc_percentage);
        c[kM1Dry + o] = SPortControlIn (second ? "M2Dry" : "M1Dry", "0%", "0%", "100%", sc_percentage);
        c[kM1Route + o] = SPortControlIn (second ? "M2Route" : "M1Route", "0%", "0%", "100%", sc_percentage);
    }

    // The mode converter reads the slot's type.
    c[k1Mode].SetModePtr (&c[k1Type]);
    c[k2Mode].SetModePtr (&c[k2Type]);
}

VFilterQuorin2& VFilterQuorin2::operator= (const VFilterQuorin2& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < 3; ++i)
        m_in[i] = other.m_in[i];
    for (int i = 0; i < 4; ++i)
        m_out[i] = other.m_out[i];
    for (int i = 0; i < kInputCount; ++i)
        m_control[i] = other.m_control[i];
    *m_modes = *other.m_modes;
    // The mode ports keep this node's own converter.
    m_control[k1Mode].SetConvert (m_modes.get());
    m_control[k2Mode].SetConvert (m_modes.get());
    for (int s = 0; s < 2; ++s)
        m_delayMemory[s] = other.m_delayMemory[s];
    return *this;
}

const VDSPPortTable<VFilterQuorin2>& VFilterQuorin2::GetPortTable()
{
    static const auto table = VDSPPortTable<VFilterQuorin2>()
                                  .In (&VFilterQuorin2::m_in)
                                  .Out (&VFilterQuorin2::m_out)
                                  .In (&VFilterQuorin2::m_control);
    return table;
}

float VFilterQuorin2::VoiceValue (int input, int v) const { return m_control[input].GetVoiceValue (v); }

void VFilterQuorin2::PrepareStream (const SongInfo* info)
{
    int voices = info != nullptr && info->m_maxVoices > 0 ? info->m_maxVoices : 0;
    // The comb loops address rows of 32 lanes whatever the voice count.
    voices = voices > 0 && voices < kDispatchRowLanes ? kDispatchRowLanes : voices;
    for (int s = 0; s < 2; ++s)
        m_delayMemory[s].init (kCombLineLength * voices, 0.0f);
    const int length = info != nullptr && info->m_blockLengthMax > 0 ? info->m_blockLengthMax : 0;
    if (m_lines.Count() != 4 * kDispatchRowLanes * length)
        m_lines.init (4 * kDispatchRowLanes * length, 0.0f);
    m_lineLength = length;
}

void VFilterQuorin2::ProcessBuffer (const SongInfo* info)
{
    Voice* voices = Voices();
    if (info == nullptr || voices == nullptr)
        return;
    // The dispatch chooses its path from the voices to process, mono or not.
    if (RowsFit (info) && NodeDispatchPath (info->m_voicesToProcess) >= 0)
    {
        // The worker of this processor's level sets up and renders the voices.
        VDSPNodeDispatch<VFilterQuorin2>::Dispatch (this, info);
        return;
    }
    int n = m_poly ? info->m_voicesToProcess : 1;
    n = n < m_voiceCount ? n : m_voiceCount;
    for (int v = 0; v < n; ++v)
        voices[v].PreProcessBuffer (info);

    // No worker can run this block: silence, never last block's samples.
    int samples = info->m_blockLength < info->m_blockLengthMax ? info->m_blockLength : info->m_blockLengthMax;
    samples = samples > 0 ? samples : 0;
    for (auto& out : m_out)
        if (out.m_buffer != nullptr && m_voiceCount > 0)
            std::memset (out.m_buffer, 0, sizeof (float) * static_cast<size_t> (samples) * static_cast<size_t> (m_voiceCount));
}

bool VFilterQuorin2::RowsFit (const SongInfo* info) const
{
    const bool block = info->m_blockLength >= 1 && info->m_blockLength <= info->m_blockLengthMax
                       && m_lineLength >= info->m_blockLength;
    // A mono node's one voice runs over rows of one sample.
    if (! m_poly)
        return block && m_voiceCount >= 1;
    return block && m_voiceCount >= kDispatchRowLanes && info->m_voiceLevels.Count() >= kDispatchRowLanes;
}

//==============================================================================
// Voice set-up

namespace
{
    using namespace SourceMath;

    /** Offset of the amplitude law (its gain at "-oo dB"). */
    constexpr float kAmpOffset = 0.016367754f;

    /** Drive gain of an amplitude-log port value. */
    float driveGain (float x)
    {
        const float g = Exp2Cubic (Clamp (x, -10.0f, 10.0f)) - kAmpOffset;
        return g > 0.0f ? g : 0.0f;
    }

    /** FM scale of a depth port value at the processing rate. */
    float fmScale (float depth, float sampleRate)
    {
        return ((Exp2Cubic (8.0f * depth - 8.0f) - 0.00390625f) * 48000.0f) / sampleRate;
    }

    bool closeTo (float a, float b) { return std::fabs (a - b) < 1e-6f; }

    void clearBand (VFilterEQCommonSingle& band)
    {
        std::memset (&band, 0, sizeof (band));
        band.type = -1;
        band.comp = 1.0f;
        band.denorm = 1e-8f;
    }
} // namespace

VFilterQuorin2::Voice::Voice()
{
    SeedNoise (kNoiseSeed);
    Reset();
}

void VFilterQuorin2::Voice::SeedNoise (std::uint32_t seed)
{
    for (auto& generator : noise)
        generator = seed;
}

void VFilterQuorin2::Voice::Reset()
{
    for (int s = 0; s < 2; ++s)
    {
        DrvVars& sh = shaper[s];
        sh.active = 0;
        sh.type = -1;
        sh.drift = sh.lpCoef = sh.lpCoefStep = sh.drive = sh.driveStep = 0.0f;
        sh.softLow = sh.softHigh = 0.0f;
        clearBand (sh.lowPass);
        clearBand (sh.highShelf);

        std::memset (&svf[s], 0, sizeof (SvfVars));
        svf[s].drift[0] = svf[s].drift[1] = 1e-8f;
        svf[s].k44 = 1.0f;

        std::memset (&ladder[s], 0, sizeof (MgfVars));
        ladder[s].cachedMode = -1;
        ladder[s].k44 = 1.0f;

        std::memset (&fat[s], 0, sizeof (FatVars));
        fat[s].mode = -1;

        std::memset (&jpt[s], 0, sizeof (JptVars));
        jpt[s].mode = -1;

        std::memset (&comb[s], 0, sizeof (CombVars));
        comb[s].freq = 1.0f;
        comb[s].sign = 1.0f;
        outputDC[s] = 0.0f;
    }
    for (float& gain : outputGain)
        gain = 0.0f;
    for (float& step : outputStep)
        step = 0.0f;
}

float VFilterQuorin2::Voice::draw (int generator) { return NoiseStepValue (noise[generator]); }

void VFilterQuorin2::Voice::PreProcessBuffer (const SongInfo* info)
{
    if (info == nullptr || m_node == nullptr)
        return;
    // A sub-block that continues a cell of the control grid keeps the cell's
    // set-up: its steps, coefficients and random draws.
    if (info->m_cellContinues)
        return;
    for (int s = 0; s < 2; ++s)
        setUpShaper (s, *m_node, *info);
    for (int s = 0; s < 2; ++s)
        setUpFilter (s, *m_node, *info);
}

void VFilterQuorin2::Voice::setUpShaper (int slot, const VFilterQuorin2& node, const SongInfo& info)
{
    const int o = slot * kSlotStride;
    const auto v = [&node, this] (int input) { return node.m_control[input].GetVoiceValue (m_voiceIndex); };
    const float T = info.m_inverseInternalSampleRate;
    const float ramp = info.m_inverseWholeBlockLength;
    DrvVars& sh = shaper[slot];

    sh.type = RoundToInt (Clamp (v (kS1Type + o), 0.0f, static_cast<float> (kShaperTypeCount - 1)));
    const float u = draw (slot);
    const bool wasActive = sh.active != 0;
    sh.active = v (kS1Power + o) >= 0.5f ? 1 : 0;
    if (sh.active == 0)
        return;

    sh.drift += u * 1e-7f;
    const float lpValue = v (kS1Lp + o);
    const float cutoff = Clamp (Exp2Cubic (lpValue + 1.0f) * T, 0.0f, 10.0f);
    const float c = 1.0f - Exp2Cubic (-9.0647202f * cutoff); // 1 - exp(-2 pi f)
    const float g = driveGain (v (kS1Drive + o));
    if (! wasActive)
    {
        sh.lpCoef = c;
        sh.drive = g;
    }
    sh.lpCoefStep = (c - sh.lpCoef) * ramp;
    sh.driveStep = (g - sh.drive) * ramp;

    const float pitch = v (kPitch);
    const float tune = info.m_referenceFrequency;
    if (sh.type > 3) // "DiodK" to "SoftK": a high shelf after the curve
    {
        const float a = (lpValue - 8.32f) * 0.2f;
        VFilterEQCommonSingle& band = sh.highShelf;
        if (! (band.type == VFilterEQCommonSingle::kHighShelf && closeTo (band.q, 0.75f) && closeTo (band.spare[0], pitch)
               && closeTo (band.spare[1], a)))
        {
            const float f = (3.0f * tune) * Exp2Cubic (pitch) * T;
            band.SetCoeffs (VFilterEQCommonSingle::kHighShelf, f < 1.0f ? f : 1.0f, 0.75f, a * 24.0f);
            // After the design: a new type clears the band's spare words.
            band.spare[0] = pitch;
            band.spare[1] = a;
        }
    }
    if (sh.type == 6 || sh.type == 7) // the folders: a low-pass after the curve
    {
        VFilterEQCommonSingle& band = sh.lowPass;
        if (! (band.type == VFilterEQCommonSingle::kLowPass && closeTo (band.q, 1.0f) && closeTo (band.spare[0], pitch)
               && closeTo (band.spare[1], g)))
        {
            const float limit = 0.1f / (g > 1.0f ? g : 1.0f);
            const float f = (8.0f * tune) * Exp2Cubic (pitch) * T;
            band.SetCoeffs (VFilterEQCommonSingle::kLowPass, limit < f ? limit : f, 1.0f, 24.0f);
            band.spare[0] = pitch;
            band.spare[1] = g;
        }
    }
}

void VFilterQuorin2::Voice::setUpFilter (int slot, const VFilterQuorin2& node, const SongInfo& info)
{
    const int o = slot * kSlotStride;
    const auto v = [&node, this] (int input) { return node.m_control[input].GetVoiceValue (m_voiceIndex); };
    const float sr = info.m_internalSampleRate;
    const float T = info.m_inverseInternalSampleRate;
    const float ramp = info.m_inverseWholeBlockLength;
    const float k44 = info.m_rateRatio;

    const int type = RoundToInt (Clamp (v (k1Type + o), 0.0f, static_cast<float> (kFilterTypeCount - 1)));
    const int mode = RoundToInt (Clamp (v (k1Mode + o), 0.0f, static_cast<float> (kModeCount - 1)));
    const float f = Clamp (v (k1Freq + o), -15000.0f, 15000.0f);
    const float resValue = v (k1Res + o);
    const float r = resValue > 0.0f ? resValue : 0.0f;
    const float g = driveGain (v (k1Drive + o));
    const bool on = v (k1Power + o) >= 0.5f;
    const int generator = 2 + slot;

    switch (type)
    {
        case 0: // "Svf"
        {
            SvfVars& m = svf[slot];
            const float u = draw (generator);
            const bool wasActive = m.active != 0;
            m.active = on ? 1 : 0;
            if (on)
            {
                for (float& d : m.drift)
                    d += u * 1e-7f;
                for (float& d : m.driftSum)
                    d += u * 1e-7f;
                m.freq = f;
                m.fmScale = fmScale (v (k1FmDepth + o), sr);
                const float root4 = FastRsqrt (FastRsqrt (1.02f * (r > 0.002f ? r : 0.002f)));
                m.damping = 2.0f - 2.0f * root4;
                m.dampingTerm = (std::fabs (m.damping) * m.damping) * 0.25f + 1.0f;
                m.k44 = k44;
                const float normFreq = f * T;
                if (! wasActive)
                {
                    m.normFreq = normFreq;
                    m.drive = g;
                }
                m.normFreqStep = (normFreq - m.normFreq) * ramp;
                m.driveStep = (g - m.drive) * ramp;
            }
            m.mode = mode;
            break;
        }
        case 1: // "Mgf"
        case 2: // "MgX"
        {
            MgfVars& m = ladder[slot];
            const float u = draw (generator);
            const float q = type == 1 ? r : 0.65f * r;
            const bool wasActive = m.active != 0;
            m.active = on ? 1 : 0;
            if (on)
            {
                for (float& d : m.drift)
                    d += u * 1e-7f;
                for (float& d : m.driftSum)
                    d += u * 1e-7f;
                m.freq = f;
                m.fmScale = fmScale (v (k1FmDepth + o), sr);
                m.feedback = Clamp (4.02f * q, 0.0f, 32.0f);
                const float normFreq = f * T;
                const float gain = g * (m.feedback + 1.0f);
                if (! wasActive)
                {
                    m.normFreq = normFreq;
                    m.gain = gain;
                }
                m.normFreqStep = (normFreq - m.normFreq) * ramp;
                m.gainStep = (gain - m.gain) * ramp;
                m.k44 = k44;
            }
            if (mode != m.cachedMode)
            {
                m.cachedMode = mode;
                for (int j = 0; j < 5; ++j)
                    m.taps[j] = ladder_tap_mix_coeffs[mode][j];
            }
            break;
        }
        case 3: // "Fat"
        {
            FatVars& m = fat[slot];
            draw (generator);
            const bool wasActive = m.active != 0;
            m.active = on ? 1 : 0;
            if (on)
            {
                const float c = 1.0f - std::exp (-6.2831855f * Clamp (f * T, 0.0f, 0.499f));
                m.coef = c;
                m.resonance = Clamp (1.9f * (r * FastRsqrt (r)), 0.0f, 16.0f);
                m.fmScale = fmScale (v (k1FmDepth + o), sr);
                if (! wasActive)
                {
                    m.initialised = 1;
                    m.drive = g;
                    const float limit = c + (c * c) * (0.5f + c * (0.333f + 0.25f * c));
                    m.loopGainLimit = limit < 1.0f ? limit : 1.0f;
                }
                m.driveStep = (g - m.drive) * ramp;
                m.k44 = k44;
                m.freq = f;
                m.resInput = r;
            }
            m.mode = mode;
            break;
        }
        case 4: // "Jpt"
        {
            JptVars& m = jpt[slot];
            draw (generator);
            m.active = on ? 1 : 0;
            if (on)
            {
                m.resonance = r;
                m.fmScale = fmScale (v (k1FmDepth + o), sr);
                m.normFreq = f * T;
                m.driveStep = (g - m.drive) * ramp;
                m.freq = f;
            }
            m.mode = mode;
            break;
        }
        default: // "Comb"
        {
            CombVars& m = comb[slot];
            draw (generator);
            const bool wasActive = m.active != 0;
            m.active = on ? 1 : 0;
            if (! on)
                break;
            static const float kSign[2] = { 1.0f, -1.0f };
            const int c = mode;
            m.odd = (c & 1) != 0 ? 1.0f : 0.0f;
            m.high = (c == 3 || c == 7) ? 1.0f : 0.0f;
            m.low = (c == 2 || c == 6) ? 1.0f : 0.0f;
            m.sign = kSign[c > 3 ? 1 : 0];

            float n = f > 1.0f ? f : 1.0f;
            if (m.odd != 0.0f)
                n *= 1.05f;
            if (c > 3)
                n *= 2.0f;
            m.freq = n;
            m.resInput = r;

            float q = r < 1.2f ? r : 1.2f;
            q = q * q * 1.025f;
            const float out = 1.0f / (q + 1.0f);
            const float delay = sr / n;
            const float feedback = m.sign * q;
            const float gainA = (out * out) * 0.5f;
            const float gainB = (m.sign * out) * 0.5f;
            if (! wasActive)
            {
                m.writePos = 1;
                m.delay = delay;
                m.feedback = feedback;
            }
            m.delayStep = (ramp * (delay - m.delay)) * 0.5f;
            m.feedbackStep = ramp * (feedback - m.feedback);
            m.gainAStep = ramp * (gainA - m.gainA);
            m.gainBStep = ramp * (gainB - m.gainB);
            m.drive = g;
            m.period8 = 8.0f * T;
            m.fmTerm = 3.0f * fmScale (v (k1FmDepth + o), sr);
            break;
        }
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kFilterQuorinClasses[] = {
        &VFilterQuorin2::ConvertFilterType::TheClass, &VFilterQuorin2::ConvertFilterRouting::TheClass,
        &VFilterQuorin2::ConvertSvfMode::TheClass,    &VFilterQuorin2::ConvertCombMode::TheClass,
        &VFilterQuorin2::ConvertShaperType::TheClass, &VFilterQuorin2::TheClass,
    };

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = (AddFilterQuorinClasses(), true);
} // namespace

int RegisterFilterQuorinClasses()
{
    return RegisterClassList (kFilterQuorinClasses,
                              static_cast<int> (sizeof (kFilterQuorinClasses) / sizeof (kFilterQuorinClasses[0])));
}

void AddFilterQuorinClasses() { AddLibraryClassProvider (&RegisterFilterQuorinClasses); }
} // namespace VDSP
