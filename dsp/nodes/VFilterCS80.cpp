#include "dsp/nodes/VFilterCS80.h"

#include "dsp/nodes/FilterCS80Library.h"

#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VCrypto.h"
#include "foundation/VLog.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS (VFilterCS80, VDSPNode)

VFilterCS80::VFilterCS80() : VDSPNodeTmpl (TheClass())
{
    m_freq1 = SPortControlIn ("1Freq", "0Hz", "0Hz", "20kHz", sc_frequency);
    m_res1 = SPortControlIn ("1Res", "0%", "0%", "130%", sc_percentage);
    m_freq2 = SPortControlIn ("2Freq", "0Hz", "0Hz", "20kHz", sc_frequency);
    m_res2 = SPortControlIn ("2Res", "0%", "0%", "130%", sc_percentage);
    m_pitch = SPortControlIn ("Pitch", "0 st", "-36 st", "36 st", sc_pitch_relative);
}

VFilterCS80& VFilterCS80::operator= (const VFilterCS80& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    m_in1 = other.m_in1;
    m_out1 = other.m_out1;
    m_freq1 = other.m_freq1;
    m_res1 = other.m_res1;
    m_freq2 = other.m_freq2;
    m_res2 = other.m_res2;
    m_pitch = other.m_pitch;
    return *this;
}

const VDSPPortTable<VFilterCS80>& VFilterCS80::GetPortTable()
{
    static const auto table = VDSPPortTable<VFilterCS80>()
                                  .In (&VFilterCS80::m_in1)
                                  .Out (&VFilterCS80::m_out1)
                                  .In (&VFilterCS80::m_freq1)
                                  .In (&VFilterCS80::m_res1)
                                  .In (&VFilterCS80::m_freq2)
                                  .In (&VFilterCS80::m_res2)
                                  .In (&VFilterCS80::m_pitch);
    return table;
}

void VFilterCS80::PrepareStream (const SongInfo*)
{
    if (m_poly && AllocatedVoiceCount() < kDispatchRowLanes)
        VLog::Trace ("VFilterCS80: the node holds %d voice lanes, its worker needs %d; its output stays silent.\n",
                     AllocatedVoiceCount(), kDispatchRowLanes);
    else if (! m_poly)
        VLog::Trace ("VFilterCS80: the node runs on rows of %d voice lanes only; as a mono node its output stays silent.\n",
                     kDispatchRowLanes);
}

bool VFilterCS80::CanRunWorker (const SongInfo* info) const
{
    if (info == nullptr || Voices() == nullptr || ! m_poly || AllocatedVoiceCount() < kDispatchRowLanes)
        return false;
    const int samples = info->m_blockLength;
    if (samples < 0 || samples > info->m_blockLengthMax)
        return false;
    if (info->m_voiceLevels.Count() < kDispatchRowLanes || info->m_analogNoiseAmount.Count() < kDispatchRowLanes
        || info->m_analogNoise1.Count() < samples || info->m_analogNoise2.Count() < samples)
        return false;
    if (m_in1.m_input == nullptr && info->m_silentBuffer.Count() < samples * kDispatchRowLanes)
        return false;
    return m_out1.m_buffer != nullptr && m_audioOutBuffer.Count() >= samples * kDispatchRowLanes;
}

void VFilterCS80::writeSilence (const SongInfo* info)
{
    float* out = m_out1.m_buffer;
    if (out == nullptr || info == nullptr)
        return;
    // The whole block of every lane the node holds, never beyond its buffer.
    const int lanes = m_poly ? AllocatedVoiceCount() : 1;
    long count = static_cast<long> (info->m_blockLength > 0 ? info->m_blockLength : 0) * lanes;
    if (out == m_audioOutBuffer.Data() && count > m_audioOutBuffer.Count())
        count = m_audioOutBuffer.Count();
    if (count > 0)
        std::memset (out, 0, sizeof (float) * static_cast<size_t> (count));
}

void VFilterCS80::ProcessBuffer (const SongInfo* info)
{
    if (! CanRunWorker (info))
    {
        writeSilence (info);
        return;
    }
    const int n = info->m_voicesToProcess;
    // No voice, a single silent voice, or no level this processor can run:
    // a silent block rather than the previous block's samples.
    if (n <= 0 || (n == 1 && std::fabs (info->m_voiceLevels[0]) < 1e-6f) || NodeDispatchPath (n) < 0)
    {
        writeSilence (info);
        return;
    }
    VDSPNodeDispatch<VFilterCS80>::Dispatch (this, info);
}

const float* VFilterCS80::DispatchInput (int) const
{
    if (m_in1.m_input != nullptr)
        return m_in1.m_input;
    return m_songInfo != nullptr ? m_songInfo->m_silentBuffer.Data() : nullptr;
}

float VFilterCS80::FourthRoot (float x)
{
    const auto sqrtApprox = [] (float v) {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        const std::uint32_t estimate = (0xBE6A3000u - bits) >> 1;
        float y0;
        std::memcpy (&y0, &estimate, sizeof (y0));
        const float y1 = y0 * (1.5f - 0.5f * v * y0 * y0);
        return v * y1;
    };
    return sqrtApprox (sqrtApprox (x));
}

//==============================================================================
VFilterCS80::Voice::Voice()
{
    VRand::seed (m_noise[0]);
    VRand::seed (m_noise[1]);
    std::memset (m_stage, 0, sizeof (m_stage));
    m_stage[0].lp = m_stage[1].lp = 1e-8f;
    m_stage[0].rateRatio = m_stage[1].rateRatio = 1.0f;
}

void VFilterCS80::Voice::Reset()
{
    std::memset (m_stage, 0, sizeof (m_stage));
    for (SvfVars& s : m_stage)
    {
        s.lp = 1e-8f;
        s.rateRatio = 1.0f;
    }
}

void VFilterCS80::Voice::PreProcessBuffer (const SongInfo* info)
{
    const VFilterCS80& node = *m_node;
    const int v = m_voiceIndex;
    const float period = info->m_inverseInternalSampleRate;
    const int samples = info->m_blockLength;
    const SPortControlIn* const freq[2] = { &node.m_freq1, &node.m_freq2 };
    const SPortControlIn* const res[2] = { &node.m_res1, &node.m_res2 };
    for (int k = 0; k < 2; ++k)
    {
        SvfVars& s = m_stage[k];

        // Dither against denormal stalls, from the stage's own generator.
        const std::uint32_t state = m_noise[k];
        m_noise[k] = state * VRand::kMul + VRand::kAdd;
        const std::uint32_t bits = (state >> 9) | 0x40000000u;
        float r;
        std::memcpy (&r, &bits, sizeof (r));
        r -= 3.0f;
        const float dither = r * 1e-7f;
        s.lp += dither;
        s.bp += dither;
        s.dc += dither;

        float f = freq[k]->GetVoiceValue (v);
        f = f > 15000.0f ? 15000.0f : (f >= -15000.0f ? f : -15000.0f); // NaN gives -15000
        s.frStep = samples > 0 ? (f * period - s.fr) / static_cast<float> (samples) : 0.0f;

        float resonance = res[k]->GetVoiceValue (v);
        resonance = resonance > 0.0f ? resonance : 0.0f;
        const float a = 1.02f * (resonance > 0.002f ? resonance : 0.002f);
        s.damping = 2.0f - 2.0f * FourthRoot (a);
        s.rateRatio = 44100.0f * period;
    }
}

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kFilterCS80Classes[] = {
        &VFilterCS80::TheClass,
    };

    /** Joins the library's registration as soon as this node is part of a program. */
    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&RegisterFilterCS80Classes);
} // namespace

int RegisterFilterCS80Classes()
{
    return RegisterClassList (kFilterCS80Classes,
                              static_cast<int> (sizeof (kFilterCS80Classes) / sizeof (kFilterCS80Classes[0])));
}

void AddFilterCS80Classes() { AddLibraryClassProvider (&RegisterFilterCS80Classes); }
} // namespace VDSP
