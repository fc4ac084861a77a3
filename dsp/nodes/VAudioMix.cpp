#include "dsp/nodes/VAudioMix.h"

#include "dsp/framework/FloatQuads.h"
#include "dsp/nodes/VSourceMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    const float* InputOrSilence (const SPortAudioIn& port, const SongInfo* info)
    {
        if (port.m_input != nullptr)
            return port.m_input;
        return info->m_silentBuffer.Data();
    }

    int BlockSamples (const SongInfo* info)
    {
        const int n = info->m_blockLength;
        return n < 0 ? 0 : (n > info->m_blockLengthMax ? info->m_blockLengthMax : n);
    }

    /** Whether voice `v` is silent in this block (activity level below 1e-6). */
    bool VoiceIsSilent (const SongInfo* info, int v)
    {
        return v >= info->m_voiceLevels.Count() || std::fabs (info->m_voiceLevels[v]) < 1e-6f;
    }

    /** Zeroes lane v of `count` outputs for the block (rows of `stride` floats). */
    void ZeroLane (SPortAudioOut* outs, int count, int samples, int stride, int v)
    {
        for (int o = 0; o < count; ++o)
        {
            float* out = outs[o].m_buffer;
            if (out == nullptr)
                continue;
            for (int s = 0; s < samples; ++s)
                out[static_cast<size_t> (s) * static_cast<size_t> (stride) + static_cast<size_t> (v)] = 0.0f;
        }
    }


    /** A band as new: no coefficients, no history, no cached type, offset 1e-8. */
    void InitBand (VFilterEQCommonSingle& b)
    {
        std::memset (&b, 0, sizeof (b));
        b.type = -1;
        b.denorm = 1e-8f;
    }

    /** Clears a band's history and starts its anti-denormal offset afresh. */
    void ClearBandHistory (VFilterEQCommonSingle& b)
    {
        b.x1L = b.x2L = b.y1L = b.y2L = 0.0f;
        b.denorm = 1e-8f;
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VAudioMixDSyn::ConvertMode, VConvertEnum, "VAudioMixDSyn::ConvertMode")
VAudioMixDSyn::ConvertMode* VAudioMixDSyn::ConvertMode::New() { return new ConvertMode(); }
void VAudioMixDSyn::ConvertMode::InitializeClass() {}
void VAudioMixDSyn::ConvertMode::UninitializeClass() {}

std::atomic<VObject*> VAudioMixDSyn::ConvertMode::s_ConvertMode { nullptr };

VAudioMixDSyn::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "Bell", "Low Shelf", "High Shelf", "LPF", "BPF", "BPF 0dB", "HPF", "Notch", "Allpass" })
        AppendItem (name);
}

VAudioMixDSyn::ConvertMode* VAudioMixDSyn::ConvertMode::GetConvertor()
{
    return GetSharedConverter<ConvertMode> (s_ConvertMode);
}

//==============================================================================
V_IMPLEMENT_CLASS (VAudioMixDSyn, VDSPNode)

VAudioMixDSyn::VAudioMixDSyn() : VDSPNodeTmpl (TheClass())
{
    char name[16];
    for (int k = 0; k < kSections; ++k)
    {
        const int s = k + 1;
        std::snprintf (name, sizeof (name), "Lev%d", s);
        m_lev[k] = SPortControlIn (name, 1.0f, 0.0f, 2.0f, sc_amp);
        std::snprintf (name, sizeof (name), "Route%d", s);
        m_route[k] = SPortControlIn (name, 0.0f, 0.0f, 1.0f, sc_percentage);
        std::snprintf (name, sizeof (name), "Fmode%d", s);
        m_fmode[k] = SPortControlIn (name, 0, ConvertMode::GetConvertor());
        std::snprintf (name, sizeof (name), "Ffreq%d", s);
        m_ffreq[k] = SPortControlIn (name, 0.0f, -4.0f, 6.0f, sc_frequency_pitch);
        std::snprintf (name, sizeof (name), "Fgain%d", s);
        m_fgain[k] = SPortControlIn (name, "0.0dB", "-24dB", "24dB", sc_decibel);
        std::snprintf (name, sizeof (name), "FQ%d", s);
        m_fq[k] = SPortControlIn (name, 0.5f, 0.25f, 4.0f, sc_double_log);
        std::snprintf (name, sizeof (name), "%dMod1", s);
        m_mod1[k] = SPortControlIn (name, 0.0f, 0.0f, 1.0f, sc_percentage);
        std::snprintf (name, sizeof (name), "%dMod2", s);
        m_mod2[k] = SPortControlIn (name, 0.0f, 0.0f, 1.0f, sc_percentage);
        std::snprintf (name, sizeof (name), "Mute%d", s);
        m_mute[k] = SPortControlIn (name, "off", "off", "on", sc_switch);
    }
    m_noiseWidth = SPortControlIn ("NoiseWidth", 0.0f, 0.0f, 1.0f, sc_percentage);
}

VAudioMixDSyn& VAudioMixDSyn::operator= (const VAudioMixDSyn& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < 3; ++i)
        m_in[i] = other.m_in[i];
    for (int i = 0; i < 2; ++i)
        m_modIn[i] = other.m_modIn[i];
    for (int k = 0; k < kSections; ++k)
    {
        m_out[k] = other.m_out[k];
        m_lev[k] = other.m_lev[k];
        m_route[k] = other.m_route[k];
        m_fmode[k] = other.m_fmode[k];
        m_ffreq[k] = other.m_ffreq[k];
        m_fgain[k] = other.m_fgain[k];
        m_fq[k] = other.m_fq[k];
        m_mod1[k] = other.m_mod1[k];
        m_mod2[k] = other.m_mod2[k];
        m_mute[k] = other.m_mute[k];
    }
    m_noiseWidth = other.m_noiseWidth;
    return *this;
}

const VDSPPortTable<VAudioMixDSyn>& VAudioMixDSyn::GetPortTable()
{
    static const auto table = VDSPPortTable<VAudioMixDSyn>()
                                  .In (&VAudioMixDSyn::m_in)
                                  .In (&VAudioMixDSyn::m_modIn)
                                  .Out (&VAudioMixDSyn::m_out)
                                  .In (&VAudioMixDSyn::m_lev)
                                  .In (&VAudioMixDSyn::m_route)
                                  .In (&VAudioMixDSyn::m_fmode)
                                  .In (&VAudioMixDSyn::m_ffreq)
                                  .In (&VAudioMixDSyn::m_fgain)
                                  .In (&VAudioMixDSyn::m_fq)
                                  .In (&VAudioMixDSyn::m_mod1)
                                  .In (&VAudioMixDSyn::m_mod2)
                                  .In (&VAudioMixDSyn::m_mute)
                                  .In (&VAudioMixDSyn::m_noiseWidth);
    return table;
}

void VAudioMixDSyn::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (count);
    Voice* voices = Voices();
    for (int i = 0; voices != nullptr && i < count; ++i)
    {
        Voice& v = voices[i];
        v.noiseL = v.noiseR = SourceMath::kNoiseSeed;
        v.noiseClock = 0;
        for (VFilterEQCommonSingle* b : { &v.eq1, &v.eq2, &v.eq3L, &v.eq3R, &v.eq4 })
            InitBand (*b);
    }
}

void VAudioMixDSyn::Voice::Reset()
{
    noiseL = noiseR = SourceMath::kNoiseSeed;
    noiseClock = 0;
    for (VFilterEQCommonSingle* b : { &eq1, &eq2, &eq3L, &eq3R, &eq4 })
        ClearBandHistory (*b);
    for (int k = 0; k < kSections; ++k)
        level[k] = share1[k] = share2[k] = levelStep[k] = routeStep[k] = directStep[k] = depth1[k] = depth2[k] = 0.0f;
    noiseWidth = 0.0f;
}

bool VAudioMixDSyn::Voice::BeginBlock (const SongInfo* info)
{
    VAudioMixDSyn& node = *m_node;
    const int v = m_voiceIndex;
    const int stride = node.AllocatedVoiceCount();
    const int samples = BlockSamples (info);
    if (VoiceIsSilent (info, v))
    {
        // A silent voice keeps its state; its lanes carry silence.
        ZeroLane (node.m_out, 4, samples, stride, v);
        return false;
    }
    for (const SPortAudioOut& o : node.m_out)
        if (o.m_buffer == nullptr)
            return false;

    VFilterEQCommonSingle* const bands[5] = { &eq1, &eq2, &eq3L, &eq3R, &eq4 };
    const int bandSection[5] = { 0, 1, 2, 2, 3 };
    const float invN = info->m_inverseBlockLength;
    // A sub-block that continues a cell of the control grid keeps the cell's
    // steps, depths, bands and noise width, so that where the host's block
    // ended does not change the ramps.
    const bool continues = info->m_cellContinues;
    for (int k = 0; k < kSections && ! continues; ++k)
    {
        const bool muted = node.m_mute[k].GetVoiceValue (v) >= 0.5f;
        const float lev = node.m_lev[k].GetVoiceValue (v);
        const float route = node.m_route[k].GetVoiceValue (v);
        const float levelTarget = muted ? 0.0f : std::fmax (0.0f, lev * lev * lev);
        const float routeTarget = muted ? 0.0f : route;
        const float directTarget = muted ? 0.0f : 1.0f - route;
        levelStep[k] = (levelTarget - level[k]) * invN;
        routeStep[k] = SourceMath::Clamp (routeTarget - share2[k], -8.0f, 8.0f) * invN;
        directStep[k] = SourceMath::Clamp (directTarget - share1[k], -8.0f, 8.0f) * invN;
        const float m1 = node.m_mod1[k].GetVoiceValue (v);
        const float m2 = node.m_mod2[k].GetVoiceValue (v);
        depth1[k] = m1 * m1 * m1;
        depth2[k] = m2 * m2 * m2;
    }
    for (int b = 0; b < 5 && ! continues; ++b)
    {
        const int k = bandSection[b];
        const float mode = SourceMath::Clamp (node.m_fmode[k].GetVoiceValue (v), -1.0f, 9.0f);
        const float freq = SourceMath::Exp2Cubic (node.m_ffreq[k].GetVoiceValue (v) + 1.0f) * 400.0f
                           * info->m_inverseInternalSampleRate;
        bands[b]->SetCoeffs (static_cast<int> (mode), freq, node.m_fq[k].GetVoiceValue (v),
                             node.m_fgain[k].GetVoiceValue (v));
    }
    if (! continues)
        noiseWidth = node.m_noiseWidth.GetVoiceValue (v);
    if (info->m_streamSample > noiseClock)
    {
        const auto missed = static_cast<std::uint64_t> (info->m_streamSample - noiseClock);
        noiseL = SourceMath::NoiseSkip (noiseL, missed);
        noiseR = SourceMath::NoiseSkip (noiseR, missed);
    }
    noiseClock = info->m_streamSample + samples;
    return true;
}

void VAudioMixDSyn::Voice::ProcessBuffer (const SongInfo* info)
{
    if (BeginBlock (info))
        RunSamples (info);
}

void VAudioMixDSyn::Voice::RunSamples (const SongInfo* info)
{
    VAudioMixDSyn& node = *m_node;
    const int v = m_voiceIndex;
    const int stride = node.AllocatedVoiceCount();
    const int samples = BlockSamples (info);
    const float w = noiseWidth;

    const float* in1 = InputOrSilence (node.m_in[0], info);
    const float* in2 = InputOrSilence (node.m_in[1], info);
    const float* in3 = InputOrSilence (node.m_in[2], info);
    const float* mod1 = InputOrSilence (node.m_modIn[0], info);
    const float* mod2 = InputOrSilence (node.m_modIn[1], info);
    float* out1L = node.m_out[0].m_buffer;
    float* out1R = node.m_out[1].m_buffer;
    float* out2L = node.m_out[2].m_buffer;
    float* out2R = node.m_out[3].m_buffer;

    // The block runs on locals: the outputs could alias the voice's members.
    // The four bands of In1, In2 and the noise pair run side by side in one
    // vector (each lane exactly as its band alone would run), In3's band
    // beside them; the four sections' gains are one vector each.
    float x14 = eq4.x1L, x24 = eq4.x2L, y14 = eq4.y1L, y24 = eq4.y2L;
    const float b04 = eq4.b0, b14 = eq4.b1, b24 = eq4.b2, a14 = eq4.a1, a24 = eq4.a2;
    const F4 B0 = { eq1.b0, eq2.b0, eq3L.b0, eq3R.b0 }, B1 = { eq1.b1, eq2.b1, eq3L.b1, eq3R.b1 },
             B2 = { eq1.b2, eq2.b2, eq3L.b2, eq3R.b2 }, A1 = { eq1.a1, eq2.a1, eq3L.a1, eq3R.a1 },
             A2 = { eq1.a2, eq2.a2, eq3L.a2, eq3R.a2 };
    F4 X1 = { eq1.x1L, eq2.x1L, eq3L.x1L, eq3R.x1L }, X2 = { eq1.x2L, eq2.x2L, eq3L.x2L, eq3R.x2L },
       Y1 = { eq1.y1L, eq2.y1L, eq3L.y1L, eq3R.y1L }, Y2 = { eq1.y2L, eq2.y2L, eq3L.y2L, eq3R.y2L };
    // The five bands start the block with their own offsets and flip them
    // together, so each keeps its own sign.
    F4 D = { eq1.denorm, eq2.denorm, eq3L.denorm, eq3R.denorm };
    float d4 = eq4.denorm;
    F4 lev = load4 (level), sh1 = load4 (share1), sh2 = load4 (share2);
    const F4 lStep = load4 (levelStep), dStep = load4 (directStep), rStep = load4 (routeStep);
    const F4 dep1 = load4 (depth1), dep2 = load4 (depth2);
    std::uint32_t nL = noiseL, nR = noiseR;
    const float common = 1.0f - w;

    for (int s = 0; s < samples; ++s)
    {
        const size_t at = static_cast<size_t> (s) * static_cast<size_t> (stride) + static_cast<size_t> (v);
        const float uL = SourceMath::NoiseValue (nL) * 0.5f;
        const float uR = SourceMath::NoiseValue (nR) * 0.5f;
        const float both = (uL + uR) * common;
        const float noiseInL = w * uL + both;
        const float noiseInR = w * uR + both;

        // Direct form I, the stored input carrying the offset.
        const F4 X = { in1[at], in2[at], noiseInL, noiseInR };
        const F4 E = B0 * X + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
        X2 = X1;
        X1 = X - D;
        Y2 = Y1;
        Y1 = E;
        const float x4 = in3[at];
        const float e4 = b04 * x4 + b14 * x14 + b24 * x24 - a14 * y14 - a24 * y24;
        x24 = x14;
        x14 = x4 - d4;
        y24 = y14;
        y14 = e4;
        D = -D;
        d4 = -d4;

        const float m1 = mod1[at], m2 = mod2[at];
        lev += lStep;
        sh1 += dStep;
        sh2 += rStep;
        const F4 g = lev + dep1 * m1 + dep2 * m2;
        const F4 p1 = sh1 * g;
        const F4 p2 = sh2 * g;
        const float e1 = E[0], e2 = E[1], e3L = E[2], e3R = E[3];
        const float direct = p1[0] * e1 + p1[1] * e2;
        const float routed = p2[0] * e1 + p2[1] * e2;
        out1L[at] = direct + p1[2] * e3L + p1[3] * e4;
        out1R[at] = direct + p1[2] * e3R + p1[3] * e4;
        out2L[at] = routed + p2[2] * e3L + p2[3] * e4;
        out2R[at] = routed + p2[2] * e3R + p2[3] * e4;

        nL = SourceMath::NoiseNext (nL);
        nR = SourceMath::NoiseNext (nR);
    }

    VFilterEQCommonSingle* const mono[4] = { &eq1, &eq2, &eq3L, &eq3R };
    for (int b = 0; b < 4; ++b)
    {
        mono[b]->x1L = X1[b];
        mono[b]->x2L = X2[b];
        mono[b]->y1L = Y1[b];
        mono[b]->y2L = Y2[b];
        mono[b]->denorm = D[b];
    }
    eq4.x1L = x14;
    eq4.x2L = x24;
    eq4.y1L = y14;
    eq4.y2L = y24;
    eq4.denorm = d4;
    store4 (level, lev);
    store4 (share1, sh1);
    store4 (share2, sh2);
    noiseL = nL;
    noiseR = nR;
}

//==============================================================================
// The SSE2 level's batch of four lanes (AmplifiersLevel.cpp).
void MixerVoiceLanes4_SSE2 (const VoiceLaneBatch::Entry* entries, int count);

namespace
{
    /** The rows of lane values a lane set starts with: ten per band, eight
        per section, the noise width and the two noise states. */
    constexpr int kLaneSetRows = 10 * VAudioMixDSyn::VoiceLaneSet::kBands + 8 * VAudioMixDSyn::kSections + 3;

    /** The set-up of BeginVoiceLanes, entries and count > 0. */
    int SetUpVoiceLanes (const VoiceLaneBatch::Entry* entries, int count, int lanes, VAudioMixDSyn::VoiceLaneSet& set)
    {
        using Set = VAudioMixDSyn::VoiceLaneSet;
        lanes = std::max (1, std::min (lanes, Set::kMax));
        int taken = 0;
        for (; taken < count && set.count < lanes; ++taken)
        {
            auto* node = static_cast<VAudioMixDSyn*> (entries[taken].node);
            const SongInfo* info = entries[taken].info;
            if (node == nullptr || info == nullptr || node->Voices() == nullptr || node->AllocatedVoiceCount() < 1)
                continue;
            VAudioMixDSyn::Voice& voice = node->Voices()[0];
            // A node runs once in a set: its second entry waits for the next.
            bool again = false;
            for (int k = 0; k < set.count; ++k)
                again = again || set.voices[k] == &voice;
            if (again)
                break;
            if (set.count > 0 && BlockSamples (info) != set.samples)
            {
                voice.ProcessBuffer (info);
                continue;
            }
            if (! voice.BeginBlock (info))
                continue;
            const int k = set.count++;
            set.samples = BlockSamples (info);
            set.voices[k] = &voice;
            set.infos[k] = info;
            for (int i = 0; i < 3; ++i)
                set.ins[i][k] = InputOrSilence (node->m_in[i], info);
            for (int i = 0; i < 2; ++i)
                set.ins[3 + i][k] = InputOrSilence (node->m_modIn[i], info);
            for (int o = 0; o < 4; ++o)
                set.outs[o][k] = node->m_out[o].m_buffer;
            set.strides[k] = static_cast<size_t> (node->AllocatedVoiceCount());
        }
        return taken;
    }
} // namespace

bool VAudioMixDSyn::VoiceLanesMatch (const SongInfo& a, const SongInfo& b)
{
    return BlockSamples (&a) == BlockSamples (&b);
}

void VAudioMixDSyn::ProcessVoiceAlone (const VoiceLaneBatch::Entry& entry)
{
    auto* node = static_cast<VAudioMixDSyn*> (entry.node);
    if (node == nullptr || entry.info == nullptr || node->Voices() == nullptr || node->AllocatedVoiceCount() < 1)
        return;
    node->Voices()[0].ProcessBuffer (entry.info);
}

void VAudioMixDSyn::ProcessVoiceLanes (const VoiceLaneBatch::Entry* entries, int count)
{
    if (entries == nullptr)
        return;
    for (; count > 0; entries += 4, count -= 4)
        MixerVoiceLanes4_SSE2 (entries, std::min (count, 4));
}

int VAudioMixDSyn::BeginVoiceLanes (const VoiceLaneBatch::Entry* entries, int count, int lanes, VoiceLaneSet& set)
{
    set.count = 0;
    set.samples = 0;
    if (entries == nullptr || count < 1)
        return 0;
    return SetUpVoiceLanes (entries, count, lanes, set);
}

void VAudioMixDSyn::LoadVoiceLanes (VoiceLaneSet& set)
{
    // The lanes without a pad hold zeros (the rows of lane values lie back
    // to back at the start of the set).
    static_assert (offsetof (VoiceLaneSet, voices) == kLaneSetRows * sizeof (VoiceLaneSet::Row),
                   "the lane rows come first, without gaps");
    std::memset (&set, 0, kLaneSetRows * sizeof (VoiceLaneSet::Row));
    for (int k = 0; k < set.count; ++k)
    {
        const Voice& voice = *set.voices[k];
        const VFilterEQCommonSingle* const bands[VoiceLaneSet::kBands] = { &voice.eq1, &voice.eq2, &voice.eq3L,
                                                                           &voice.eq3R, &voice.eq4 };
        for (int b = 0; b < VoiceLaneSet::kBands; ++b)
        {
            const VFilterEQCommonSingle& band = *bands[b];
            set.b0[b][k] = band.b0;
            set.b1[b][k] = band.b1;
            set.b2[b][k] = band.b2;
            set.a1[b][k] = band.a1;
            set.a2[b][k] = band.a2;
            set.x1[b][k] = band.x1L;
            set.x2[b][k] = band.x2L;
            set.y1[b][k] = band.y1L;
            set.y2[b][k] = band.y2L;
            set.denorm[b][k] = band.denorm;
        }
        for (int j = 0; j < kSections; ++j)
        {
            set.level[j][k] = voice.level[j];
            set.share1[j][k] = voice.share1[j];
            set.share2[j][k] = voice.share2[j];
            set.levelStep[j][k] = voice.levelStep[j];
            set.directStep[j][k] = voice.directStep[j];
            set.routeStep[j][k] = voice.routeStep[j];
            set.depth1[j][k] = voice.depth1[j];
            set.depth2[j][k] = voice.depth2[j];
        }
        set.noiseWidth[k] = voice.noiseWidth;
        set.noiseL[k] = voice.noiseL;
        set.noiseR[k] = voice.noiseR;
    }
}

void VAudioMixDSyn::EndVoiceLanes (const VoiceLaneSet& set)
{
    for (int k = 0; k < set.count; ++k)
    {
        Voice& voice = *set.voices[k];
        VFilterEQCommonSingle* const bands[VoiceLaneSet::kBands] = { &voice.eq1, &voice.eq2, &voice.eq3L, &voice.eq3R,
                                                                     &voice.eq4 };
        for (int b = 0; b < VoiceLaneSet::kBands; ++b)
        {
            VFilterEQCommonSingle& band = *bands[b];
            band.x1L = set.x1[b][k];
            band.x2L = set.x2[b][k];
            band.y1L = set.y1[b][k];
            band.y2L = set.y2[b][k];
            band.denorm = set.denorm[b][k];
        }
        for (int j = 0; j < kSections; ++j)
        {
            voice.level[j] = set.level[j][k];
            voice.share1[j] = set.share1[j][k];
            voice.share2[j] = set.share2[j][k];
        }
        voice.noiseL = set.noiseL[k];
        voice.noiseR = set.noiseR[k];
    }
}

void VAudioMixDSyn::RunVoiceLaneAlone (const VoiceLaneSet& set, int k)
{
    if (k >= 0 && k < set.count)
        set.voices[k]->RunSamples (set.infos[k]);
}

//==============================================================================
V_IMPLEMENT_CLASS (VAudioMixDPost, VDSPNode)

VAudioMixDPost::VAudioMixDPost() : VDSPNodeTmpl (TheClass()) {}

VAudioMixDPost& VAudioMixDPost::operator= (const VAudioMixDPost& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < 4; ++i)
        m_in[i] = other.m_in[i];
    m_out[0] = other.m_out[0];
    m_out[1] = other.m_out[1];
    return *this;
}

const VDSPPortTable<VAudioMixDPost>& VAudioMixDPost::GetPortTable()
{
    static const auto table = VDSPPortTable<VAudioMixDPost>().In (&VAudioMixDPost::m_in).Out (&VAudioMixDPost::m_out);
    return table;
}

void VAudioMixDPost::Voice::ProcessBuffer (const SongInfo* info)
{
    VAudioMixDPost& node = *m_node;
    const int v = m_voiceIndex;
    const int stride = node.AllocatedVoiceCount();
    const int samples = BlockSamples (info);
    if (VoiceIsSilent (info, v))
    {
        ZeroLane (node.m_out, 2, samples, stride, v);
        return;
    }
    float* out1 = node.m_out[0].m_buffer;
    float* out2 = node.m_out[1].m_buffer;
    if (out1 == nullptr || out2 == nullptr)
        return;
    const float* in1 = InputOrSilence (node.m_in[0], info);
    const float* in2 = InputOrSilence (node.m_in[1], info);
    const float* in3 = InputOrSilence (node.m_in[2], info);
    const float* in4 = InputOrSilence (node.m_in[3], info);
    for (int s = 0; s < samples; ++s)
    {
        const size_t at = static_cast<size_t> (s) * static_cast<size_t> (stride) + static_cast<size_t> (v);
        out1[at] = in1[at] + in3[at];
        out2[at] = in2[at] + in4[at];
    }
}
} // namespace VDSP
