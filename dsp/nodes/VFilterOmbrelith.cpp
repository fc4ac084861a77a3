#include "dsp/nodes/VFilterOmbrelith.h"

#include "dsp/framework/VDSPLibrary.h"

#include <cstring>

using namespace VFoundation;

namespace VDSP
{
const float VFilterOmbrelith::filter_tap_mix_coeffs[kModeCount][5] = {
    { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },        // L2
    { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },        // L4
    { 0.0f, -1.0f, 1.0f, 0.0f, 0.0f },       // B2
    { 0.0f, 0.0f, 2.0f, -4.0f, 2.0f },       // B4
    { 1.0f, -2.0f, 1.0f, 0.0f, 0.0f },       // H2
    { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f },      // H4
    { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // P2
    { 1.0f, -2.0f, 3.0f, -2.0f, 1.0f },      // NP2
    { 1.0f, -2.0f, 1.25f, 0.0f, 0.0f },      // N2P2 T
    { 0.0f, 0.0f, 4.0f, -8.0f, 5.0f },       // N2L2 T
    { 0.0f, -2.0f, 6.0f, -6.5f, 2.5f },      // N2H1L1 T
    { 0.25f, -0.5f, 1.25f, 0.0f, 0.0f },     // P2N2 T
    { 1.0f, -4.0f, 10.0f, -12.0f, 5.0f },    // H2N2 T
    { 0.0f, -0.5f, 1.5f, -3.5f, 2.5f },      // H1L1N2 T
    { 1.0f, -4.0f, 10.25f, -12.5f, 6.25f },  // N2P2N2 T
    { 1.0f, -2.0f, 2.0f, 0.0f, 0.0f },       // N2
    { 1.0f, -4.0f, 8.0f, -8.0f, 4.0f },      // N4
    { 0.0f, 0.0f, 1.0f, -2.0f, 2.0f },       // N2L2
    { 1.0f, -4.0f, 7.0f, -6.0f, 2.0f },      // H2N2
    { 0.0f, -2.0f, 6.0f, -8.0f, 4.0f },      // H1N2L1
    { 0.25f, -1.0f, 2.75f, -3.5f, 2.5f },    // N2N2A T
    { 1.0f, -4.0f, 7.25f, -6.5f, 2.5f },     // N2N2B T
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb +Ve
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb +VeD
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb +VeL
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb +VeH
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb -Ve
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb -VeD
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb -VeL
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },        // Comb -VeH
};

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VFilterOmbrelith::ConvertMode, VConvertEnum, "VFilterOmbrelith::ConvertMode")
VFilterOmbrelith::ConvertMode* VFilterOmbrelith::ConvertMode::New() { return new ConvertMode(); }
void VFilterOmbrelith::ConvertMode::InitializeClass() {}
void VFilterOmbrelith::ConvertMode::UninitializeClass() {}

std::atomic<VObject*> VFilterOmbrelith::ConvertMode::s_ConvertMode { nullptr };

VFilterOmbrelith::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "L2", "L4", "B2", "B4", "H2", "H4", "P2", "NP2", "N2P2 T", "N2L2 T", "N2H1L1 T",
                              "P2N2 T", "H2N2 T", "H1L1N2 T", "N2P2N2 T", "N2", "N4", "N2L2", "H2N2", "H1N2L1",
                              "N2N2A T", "N2N2B T", "Comb +Ve", "Comb +VeD", "Comb +VeL", "Comb +VeH", "Comb -Ve",
                              "Comb -VeD", "Comb -VeL", "Comb -VeH" })
        AppendItem (name);
}

VFilterOmbrelith::ConvertMode* VFilterOmbrelith::ConvertMode::GetConvertor()
{
    return GetSharedConverter<ConvertMode> (s_ConvertMode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VFilterOmbrelith, VDSPNode)

VFilterOmbrelith::VFilterOmbrelith() : VDSPNodeTmpl (TheClass())
{
    m_drive = SPortControlIn ("Drive", "-6dB", "-00dB", "24dB", sc_amp_log);
    m_mode = SPortControlIn ("Mode", 1, ConvertMode::GetConvertor());
    m_pitch = SPortControlIn ("Pitch", "0 st", "-72 st", "+72 st", sc_pitch_relative);
    m_res = SPortControlIn ("Res", 0.5f, 0.0f, 1.3f, sc_percentage);
    const char* const depthNames[3] = { "FmDepth1", "FmDepth2", "FmDepth3" };
    for (int i = 0; i < 3; ++i)
        m_fmDepth[i] = SPortControlIn (depthNames[i], "0%", "0%", "100%", sc_percentage);
    m_gate = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
}

VFilterOmbrelith& VFilterOmbrelith::operator= (const VFilterOmbrelith& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_drive = other.m_drive;
    m_mode = other.m_mode;
    m_pitch = other.m_pitch;
    m_res = other.m_res;
    for (int i = 0; i < 3; ++i)
        m_fmDepth[i] = other.m_fmDepth[i];
    m_gate = other.m_gate;
    m_delayMemory = other.m_delayMemory;
    return *this;
}

const VDSPPortTable<VFilterOmbrelith>& VFilterOmbrelith::GetPortTable()
{
    static const auto table = VDSPPortTable<VFilterOmbrelith>()
                                  .In (&VFilterOmbrelith::m_in)
                                  .In (&VFilterOmbrelith::m_inFM)
                                  .Out (&VFilterOmbrelith::m_out)
                                  .In (&VFilterOmbrelith::m_drive)
                                  .In (&VFilterOmbrelith::m_mode)
                                  .In (&VFilterOmbrelith::m_pitch)
                                  .In (&VFilterOmbrelith::m_res)
                                  .In (&VFilterOmbrelith::m_fmDepth)
                                  .In (&VFilterOmbrelith::m_gate);
    return table;
}

void VFilterOmbrelith::PrepareStream (const SongInfo* info)
{
    const int voices = info != nullptr && info->m_maxVoices > 0 ? info->m_maxVoices : 0;
    m_delayMemory.init (kCombLineLength * voices, 0.0f);
}

void VFilterOmbrelith::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr)
        return;
    if (NodeDispatchPath (info->m_voicesToProcess) < 0)
    {
        // No level this processor can run: the block is silent rather than
        // a repeat of what an earlier block left.
        if (m_out.m_buffer != nullptr)
        {
            const int samples = info->m_blockLength < info->m_blockLengthMax ? info->m_blockLength : info->m_blockLengthMax;
            if (samples > 0 && m_voiceCount > 0)
                std::memset (m_out.m_buffer, 0, sizeof (float) * static_cast<size_t> (samples) * static_cast<size_t> (m_voiceCount));
        }
        return;
    }
    VDSPNodeDispatch<VFilterOmbrelith>::Dispatch (this, info);
}

const float* VFilterOmbrelith::DispatchInput (int i) const
{
    const SPortAudioIn& port = i == 0 ? m_in : m_inFM[i - 1];
    if (port.m_input != nullptr)
        return port.m_input;
    return m_songInfo != nullptr ? m_songInfo->m_silentBuffer.Data() : nullptr;
}

void VFilterOmbrelith::VoiceValues (int input, int first, int count, float* out) const
{
    const SPortControlIn& port = ControlPort (input);
    for (int k = 0; k < count; ++k)
        out[k] = port.GetVoiceValue (first + k);
}

namespace
{
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
} // namespace

bool VFilterOmbrelith::LadderLanesMatch (const SongInfo& a, const SongInfo& b)
{
    return a.m_blockLength == b.m_blockLength && a.m_blockLength <= kMaxBatchSamples
           && a.m_cellContinues == b.m_cellContinues
           && sameBits (a.m_inverseWholeBlockLength, b.m_inverseWholeBlockLength)
           && sameBits (a.m_inverseInternalSampleRate, b.m_inverseInternalSampleRate)
           && sameBits (a.m_referenceFrequency, b.m_referenceFrequency) && sameBits (a.m_rateRatio, b.m_rateRatio)
           && sameBits (a.m_smoothing[0], b.m_smoothing[0]) && sameBits (a.m_rateScale, b.m_rateScale);
}

int VFilterOmbrelith::ModeItemCount() { return ConvertMode::GetConvertor()->EnumCount(); }

void VFilterOmbrelith::Voice::Reset()
{
    res = dcIn = dcMix = dcOut = 0.0f;
    spare = 1.0f;
    xPrev = s1 = s2 = s3 = s4 = 0.0f;
    std::memset (cleared, 0, sizeof (cleared));
    cutoff = 0.0f;
    drive = 1.0f;
    std::memset (mix, 0, sizeof (mix));
    mixSet = false;
    lastGate = 0.0f;

    combReady = 0;
    writePos = 0;
    readOffset = 0;
    inGain = 0.0f;
    tap0 = tap1 = tap2 = tap3 = 0.0f;
    hist1 = hist2 = hist3 = 0.0f;
    combFreq = 1.0f;
    combFb = 0.0f;
    delay = delayStep = fb = fbStep = dcDelay = combSpare = 0.0f;
    gainC = gainD = gainCStep = gainDStep = 0.0f;
    dampA = dampB = mixA = mixB = hpA = hpB = 0.0f;
    damped = high = low = 0.0f;
    polarity = 1.0f;
    cutoffStep = driveStep = resStep = 0.0f;
    std::memset (mixStep, 0, sizeof (mixStep));
    noiseSeed = 0xfeedfaceu;
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kFilterOmbrelithClasses[] = {
        &VFilterOmbrelith::ConvertMode::TheClass,
        &VFilterOmbrelith::TheClass,
    };

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterFilterOmbrelithClasses);
} // namespace

int RegisterFilterOmbrelithClasses()
{
    return RegisterClassList (kFilterOmbrelithClasses,
                              static_cast<int> (sizeof (kFilterOmbrelithClasses) / sizeof (kFilterOmbrelithClasses[0])));
}
} // namespace VDSP
