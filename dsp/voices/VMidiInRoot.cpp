#include "dsp/voices/VMidiInRoot.h"

#include "dsp/framework/FloatQuads.h"
#include "foundation/SString.h"
#include "foundation/VCrypto.h"
#include "foundation/VLog.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

using namespace VFoundation;

namespace VDSP
{
static_assert (VMidiInRoot::kSrcStepSeq1Bi == 24 && VMidiInRoot::kSrcScaleNote == 47 && VMidiInRoot::kSrcMaths1 == 78
                   && VMidiInRoot::kSrcDrift == 90 && VMidiInRoot::kSrcVMRand2Uni == 98,
               "source indices");
static_assert (VMidiInRoot::kPerf3 == 40 && VMidiInRoot::kAnalogNoise60Hz == 21, "input indices");

namespace
{
    constexpr double kMiddleC = 261.626;

    /** Sets n floats to one value, four at a time (every pad's MIDI root
        fills its shared source rows each sub-block; the library's fill went
        one float at a time). */
    inline void fillRow (float* row, int n, float value)
    {
        const F4 v = splat4 (value);
        int i = 0;
        for (; i + 4 <= n; i += 4)
            store4 (row + i, v);
        for (; i < n; ++i)
            row[i] = value;
    }

    const char* const kSourceNames[VMidiInRoot::kBuiltInSourceCount] = {
        "0", "0.1", "0.5", "1", "2", "10", "-1",
        "Mod+", "Breath+", "Expr+",
        "MnBend\xC2\xB1", "MnBend+", "MnPress+",
        "MnGate+", "MnOnGate+", "MnTrig+", "SongGate+",
        "StepSeq\xC2\xB1", "StepSeq+",
        "Phase1\xC2\xB1", "Phase1+", "Phase2\xC2\xB1", "Phase2+",
        "Clock96ppq+",
        "StepSeq1\xC2\xB1", "StepSeq1+", "StepSeq2\xC2\xB1", "StepSeq2+", "StepSeq3\xC2\xB1", "StepSeq3+",
        "Perf1+", "Perf2+", "PerfX+", "PerfY+", "Perf3+",
        "OnVel+", "OffVel+", "Pitch\xC2\xB1", "Press+",
        "KeyZone1+", "KeyZone1\xC2\xB1", "KeyZone2+", "KeyZone2\xC2\xB1", "KeyZone3+", "KeyZone3\xC2\xB1", "KeyZone4+",
        "KeyZone4\xC2\xB1",
        "ScaleNote+",
        "PlGate+", "PlOnGate+", "PlKeyGate+", "PlTrig+",
        "Alt1\xC2\xB1", "Alt1+", "Alt2\xC2\xB1", "Alt2+",
        "Unison1\xC2\xB1", "Unison1+", "Unison2\xC2\xB1", "Unison2+", "Voice1\xC2\xB1", "Voice1+", "Voice2\xC2\xB1", "Voice2+",
        "DLowest+", "DHighest+", "DOldest+", "DNewest+", "VelOldest+", "VelNewest+",
        "IsLowest+", "IsHighest+", "IsOldest+", "IsNewest+",
        "PlBend+", "PlSlide+", "PlSlideAbs+", "PlSlideAbsOn+",
        "Maths1\xC2\xB1", "Maths2\xC2\xB1", "Maths3\xC2\xB1", "Maths4\xC2\xB1",
        "Noise1\xC2\xB1", "Noise1+", "Noise2\xC2\xB1", "Noise2+", "Rand1\xC2\xB1", "Rand1+", "Rand2\xC2\xB1", "Rand2+", "Drift\xC2\xB1",
        "MRand1\xC2\xB1", "MRand1+", "MRand2\xC2\xB1", "MRand2+", "VMRand1\xC2\xB1", "VMRand1+", "VMRand2\xC2\xB1", "VMRand2+",
    };

    /** Readers of the last resort when there is no block context yet. */
    const float kZeros[VMidiInRoot::kMaxVoices] = {};

    bool equalsIgnoringCase (const char* a, const char* b)
    {
        for (;; ++a, ++b)
        {
            const int ca = std::tolower (static_cast<unsigned char> (*a));
            const int cb = std::tolower (static_cast<unsigned char> (*b));
            if (ca != cb)
                return false;
            if (ca == 0)
                return true;
        }
    }

    float clampf (float x, float lo, float hi) { return std::min (hi, std::max (lo, x)); }

    /** Linear spread of index i over n: -1 .. 1. */
    float spreadLinear (int i, int n) { return 2.0f * static_cast<float> (i) / static_cast<float> (n - 1) - 1.0f; }

    /** Alternating spread: neighbours land on opposite sides, outer first. */
    float spreadAlternating (int i, int n)
    {
        const int half = n / 2;
        float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        int c;
        if (i < half)
            c = i;
        else
        {
            c = n - 1 - i;
            if (n % 2 != 0)
                sign = -sign;
        }
        const int cPrime = (n % 2 != 0 && c == half) ? c : half - 1 - c;
        return sign * (2.0f * static_cast<float> (cPrime) / static_cast<float> (n - 1) - 1.0f);
    }

    std::atomic<VObject*> g_convertGlide { nullptr };
    std::atomic<VObject*> g_convertPriority { nullptr };
    std::atomic<VObject*> g_convertMathsMode { nullptr };
} // namespace


//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VMidiInRoot::ConvertGlide, VConvertEnum, "VMidiInRoot::ConvertGlide")
VMidiInRoot::ConvertGlide* VMidiInRoot::ConvertGlide::New() { return new ConvertGlide(); }
void VMidiInRoot::ConvertGlide::InitializeClass() {}
void VMidiInRoot::ConvertGlide::UninitializeClass() {}

VMidiInRoot::ConvertGlide::ConvertGlide() : VConvertEnum (TheClass())
{
    for (const char* name : { "LinTime", "LinRate", "Exp1", "Exp2" })
        AppendItem (name);
}

VMidiInRoot::ConvertGlide* VMidiInRoot::ConvertGlide::GetConvertor() { return GetSharedConverter<ConvertGlide> (g_convertGlide); }

V_IMPLEMENT_CLASS_RECORD (VMidiInRoot::ConvertPriority, VConvertEnum, "VMidiInRoot::ConvertPriority")
VMidiInRoot::ConvertPriority* VMidiInRoot::ConvertPriority::New() { return new ConvertPriority(); }
void VMidiInRoot::ConvertPriority::InitializeClass() {}
void VMidiInRoot::ConvertPriority::UninitializeClass() {}

VMidiInRoot::ConvertPriority::ConvertPriority() : VConvertEnum (TheClass())
{
    for (const char* name : { "Newest", "Oldest", "Highest", "Lowest", "Hardest", "Softest" })
        AppendItem (name);
}

VMidiInRoot::ConvertPriority* VMidiInRoot::ConvertPriority::GetConvertor()
{
    return GetSharedConverter<ConvertPriority> (g_convertPriority);
}

V_IMPLEMENT_CLASS_RECORD (VMidiInRoot::ConvertMathsMode, VConvertEnum, "VMidiInRoot::ConvertMathsMode")
VMidiInRoot::ConvertMathsMode* VMidiInRoot::ConvertMathsMode::New() { return new ConvertMathsMode(); }
void VMidiInRoot::ConvertMathsMode::InitializeClass() {}
void VMidiInRoot::ConvertMathsMode::UninitializeClass() {}

VMidiInRoot::ConvertMathsMode::ConvertMathsMode() : VConvertEnum (TheClass())
{
    for (const char* name : { "Multiply", "Sum", "A Minus B", "B Minus A", "Minimum", "Maximum", "A Greater Than B",
                              "B Greater Than A", "Sample A on B", "A Cubed Times B", "Quantize A by 2p6B",
                              "Abs(A) x Abs(B)", "Monomax(A) x B", "Monomin(A) x B" })
        AppendItem (name);
}

VMidiInRoot::ConvertMathsMode* VMidiInRoot::ConvertMathsMode::GetConvertor()
{
    return GetSharedConverter<ConvertMathsMode> (g_convertMathsMode);
}

V_IMPLEMENT_CLASS_RECORD (VMidiInRoot::KeyzoneState, VObject, "VMidiInRoot::KeyzoneState")
VMidiInRoot::KeyzoneState* VMidiInRoot::KeyzoneState::New() { return new KeyzoneState(); }
void VMidiInRoot::KeyzoneState::InitializeClass() {}
void VMidiInRoot::KeyzoneState::UninitializeClass() {}

VMidiInRoot::KeyzoneState::KeyzoneState() : VObject (TheClass())
{
    for (int z = 0; z < kKeyzoneCount; ++z)
        for (int i = 0; i < kKeyzoneSize; ++i)
            m_values[static_cast<size_t> (z * kKeyzoneSize + i)] = static_cast<float> (i) / 127.0f;
}

//==============================================================================
void VMidiInRoot::PinkRand::seed()
{
    VRand::seed (state);
    counter = 1;
    sum = 0.0f;
    std::fill (std::begin (rows), std::end (rows), 0.0f);
}

float VMidiInRoot::PinkRand::draw()
{
    const std::uint32_t s = state;
    state = s * VRand::kMul + VRand::kAdd;
    return VRand::ToBipolar (s);
}

void VMidiInRoot::PinkRand::pinkStep()
{
    int row = 1;
    if (counter != 0)
        row = __builtin_ctz (counter) % 16;
    const float w = draw();
    sum = clampf (sum - rows[row] + w, -4.0f, 4.0f);
    rows[row] = w;
    ++counter;
}

//==============================================================================
V_IMPLEMENT_CLASS (VMidiInRoot, VDSPNode)

VMidiInRoot::VMidiInRoot() : VDSPNodeTmplStateful (TheClass()), m_resourcePaths (2)
{
    struct Text
    {
        int index;
        const char* name;
        const char* value;
        const char* min;
        const char* max;
        VDSPPortConvert* convert;
    };
    struct Plain
    {
        int index;
        const char* name;
        float value, min, max;
        VDSPPortConvert* convert;
    };

    const Text texts[] = {
        { kTune, "Tune", "440.0f hz", "420.0f hz", "460.0f hz", sc_frequency_tune },
        { kAutoSus, "AutoSus", "off", "off", "on", sc_switch },
        { kBendUp, "BendUp", "12 st", "0 st", "12 st", sc_pitch_relative_integer },
        { kBendDn, "BendDn", "-12 st", "0 st", "-12 st", sc_pitch_relative_integer },
        { kVelGlide, "VelGlide", "0 s", "0 s", "10 s", sc_time_cube },
        { kPitchGlide, "PitchGlide", "0.5 ms", "0.5 ms", "5 s", sc_time_log },
        { kArpOn, "ArpOn", "off", "off", "on", sc_switch },
        { kArpRange, "ArpRange", "1", "1", "8", sc_int },
        { kAnalogNoise60Hz, "AnalogNoise60Hz", "off", "off", "on", sc_switch },
    };
    const Plain plains[] = {
        { kSustain, "Sustain", 0.0f, 0.0f, 1.0f, sc_switch },
        { kLegato, "Legato", 0.0f, 0.0f, 1.0f, sc_switch },
        { kRetrigger, "Retrigger", 0.0f, 0.0f, 1.0f, sc_switch },
        { kSteal, "Steal", 0.0f, 0.0f, 1.0f, sc_double },
        { kArpNoteMode, "ArpNoteMode", 0.0f, 0.0f, 1.0f, sc_double },
        { kArpOctMode, "ArpOctMode", 0.0f, 0.0f, 1.0f, sc_double },
        { kArpRetrig, "ArpRetrig", 0.0f, 0.0f, 1.0f, sc_double },
        { kArpGate, "ArpGate", 0.0f, 0.0f, 1.0f, sc_double },
        { kAnalogNoise, "AnalogNoise", 0.0f, 0.0f, 1.0f, sc_percentage },
        { kAnalogNoiseTone, "AnalogNoiseTone", 0.5f, 0.0f, 1.0f, sc_percentage },
        { kAnalogNoiseBal, "AnalogNoiseBal", 0.5f, 0.0f, 1.0f, sc_percentage },
        { kKeyzone1NoteScale, "Keyzone1NoteScale", 0.0f, 0.0f, 1.0f, sc_switch },
        { kKeyzone2NoteScale, "Keyzone2NoteScale", 0.0f, 0.0f, 1.0f, sc_switch },
        { kPerf1, "Perf1", 0.0f, 0.0f, 1.0f, sc_percentage },
        { kPerf2, "Perf2", 0.0f, 0.0f, 1.0f, sc_percentage },
        { kPerfX, "PerfX", 0.0f, 0.0f, 1.0f, sc_percentage },
        { kPerfY, "PerfY", 0.0f, 0.0f, 1.0f, sc_percentage },
        { kPerf3, "Perf3", 0.0f, 0.0f, 1.0f, sc_percentage },
    };
    for (const auto& t : texts)
        m_in[t.index] = SPortControlIn (t.name, t.value, t.min, t.max, t.convert);
    for (const auto& p : plains)
        m_in[p.index] = SPortControlIn (p.name, p.value, p.min, p.max, p.convert);
    m_in[kGlideMode] = SPortControlIn ("GlideMode", 0, ConvertGlide::GetConvertor());
    m_in[kPriority] = SPortControlIn ("Priority", 0, ConvertPriority::GetConvertor());
    for (int unit = 0; unit < 4; ++unit)
    {
        char name[32];
        const int base = kMaths1Mode + 3 * unit;
        std::snprintf (name, sizeof (name), "Maths%dMode", unit + 1);
        m_in[base] = SPortControlIn (name, "Multiply", "Multiply", "Monomin(A) x B", ConvertMathsMode::GetConvertor());
        std::snprintf (name, sizeof (name), "Maths%dScale1", unit + 1);
        m_in[base + 1] = SPortControlIn (name, 1.0f, 0.0f, 2.0f, sc_percentage);
        std::snprintf (name, sizeof (name), "Maths%dScale2", unit + 1);
        m_in[base + 2] = SPortControlIn (name, 1.0f, 0.0f, 2.0f, sc_percentage);
    }
    for (int i = 0; i < kBuiltInSourceCount; ++i)
        m_out[i].SetName (kSourceNames[i]);

    m_globalBank.init (kGlobalSourceCount, 0.0f);

    const KeyzoneState ramps;
    for (int z = 0; z < kKeyzoneCount; ++z)
        std::copy_n (ramps.m_values.begin() + z * kKeyzoneSize, kKeyzoneSize, m_keyzones[static_cast<size_t> (z)].begin());

    m_scale.InitEqual (69, 440.0);
    rebuildKeyFrequencies();
    VRand::seed (m_noiseState);

    m_lastSustain = m_pool.GetSustain();
    m_lastAutoSustain = m_pool.GetAutoSustain();
    m_lastPriority = m_pool.GetPriorityMode();
}

VMidiInRoot& VMidiInRoot::operator= (const VMidiInRoot& other)
{
    if (this != &other)
        VDSPNodeTmpl<VMidiInRoot>::operator= (other);
    return *this;
}

const VDSPPortTable<VMidiInRoot>& VMidiInRoot::GetPortTable()
{
    static const auto table = VDSPPortTable<VMidiInRoot>().In (&VMidiInRoot::m_in).Out (&VMidiInRoot::m_out);
    return table;
}

void VMidiInRoot::InitializeVoices (int count)
{
    VDSPNode::InitializeVoices (count);
    const int n = AllocatedVoiceCount();
    m_voiceBank.init_aligned (kVoiceSourceCount * n, 0.0f);
    m_randomBank.init_aligned (kRandomSourceCount * n, 0.0f);
    m_sharedBank.init_aligned (kGlobalSourceCount * n, 0.0f);
    clearChannelTable();
}

//==============================================================================
// Modulation sources

float* VMidiInRoot::sourceAddress (int voice, int index)
{
    const int n = AllocatedVoiceCount();
    if (voice < 0 || voice >= n)
        return nullptr;
    if (index >= 0 && index < kVoiceSourceFirst && m_sharedBank.Count() > 0)
        return m_sharedBank.Data() + index * n + voice;
    if (index >= kVoiceSourceFirst && index < kRandomSourceFirst && m_voiceBank.Count() > 0)
        return m_voiceBank.Data() + (index - kVoiceSourceFirst) * n + voice;
    if (index >= kRandomSourceFirst && index < kBuiltInSourceCount && m_randomBank.Count() > 0)
        return m_randomBank.Data() + (index - kRandomSourceFirst) * n + voice;
    return nullptr;
}

const float* VMidiInRoot::GetModSourcePtr (int voice, int index, int) const
{
    if (index >= kBuiltInSourceCount && index < kBuiltInSourceCount + m_outPortCount)
    {
        if (const float* p = m_outPortPtrs[index - kBuiltInSourceCount])
            return p;
    }
    else if (const float* p = const_cast<VMidiInRoot*> (this)->sourceAddress (voice, index))
        return p;
    if (m_songInfo != nullptr && m_songInfo->m_zeroValues.Count() > 0)
        return m_songInfo->m_zeroValues.Data();
    return kZeros;
}

const char* VMidiInRoot::GetBuiltInSourceName (int index)
{
    return index >= 0 && index < kBuiltInSourceCount ? kSourceNames[index] : "";
}

void VMidiInRoot::GetModSourceNameForIndex (int index, char* text, int length, bool append) const
{
    if (text == nullptr)
        return;
    if (! append)
        text[0] = '\0';
    const char* name = "";
    if (index >= 0 && index < kBuiltInSourceCount)
        name = kSourceNames[index];
    else if (index >= kBuiltInSourceCount && index < kBuiltInSourceCount + m_outPortCount)
        name = m_outPortNames[index - kBuiltInSourceCount].CString();
    SString::strncat (text, name, static_cast<size_t> (std::max (0, length)));
}

int VMidiInRoot::StringToMidiId (const char* name)
{
    if (name == nullptr)
        return -1;
    if ((name[0] == 'C' || name[0] == 'c') && (name[1] == 'C' || name[1] == 'c'))
    {
        const long number = std::strtol (name + 2, nullptr, 10); // no digits read as 0
        return number >= 0 && number <= 127 ? static_cast<int> (number) : -1;
    }
    if (equalsIgnoringCase (name, "PitchBend") || equalsIgnoringCase (name, "MnBend"))
        return kSrcMnBendBi;
    if (equalsIgnoringCase (name, "MnPress") || equalsIgnoringCase (name, "ChannelPressure"))
        return kSrcMnPress;
    return -1;
}

int VMidiInRoot::GetModSourceIndexForName (const char* name) const
{
    if (name == nullptr)
        return -1;
    const int id = StringToMidiId (name);
    if (id >= 0)
        return id;

    // A name ending in "Uni" is tried again as "+"; names too long for the
    // retry copy are not retried.
    char retry[128] = {};
    const size_t length = std::strlen (name);
    const bool canRetry = length >= 3 && length < sizeof (retry) && std::strcmp (name + length - 3, "Uni") == 0;
    if (canRetry)
    {
        std::memcpy (retry, name, length - 3);
        retry[length - 3] = '+';
        retry[length - 2] = '\0';
    }

    // Parameter outputs first, then the built-in names, each with its retry.
    for (int i = 0; i < m_outPortCount; ++i)
        if (equalsIgnoringCase (m_outPortNames[i].CString(), name) || (canRetry && equalsIgnoringCase (m_outPortNames[i].CString(), retry)))
            return kBuiltInSourceCount + i;
    for (int i = 0; i < kBuiltInSourceCount; ++i)
        if (equalsIgnoringCase (kSourceNames[i], name) || (canRetry && equalsIgnoringCase (kSourceNames[i], retry)))
            return i;
    return -1;
}

void VMidiInRoot::SetOutPortCount (int n)
{
    m_outPortCount = std::max (0, n);
    m_outPortNames.init (m_outPortCount, VString());
    m_outPortPtrs.init (m_outPortCount, nullptr);
}

//==============================================================================
// Tuning

void VMidiInRoot::rebuildKeyFrequencies()
{
    for (int key = 0; key < 128; ++key)
        m_keyFrequency[static_cast<size_t> (key)] = m_scale.GetMIDINoteFreqHz (m_scale.MapMIDI2Scale (key));
}

double VMidiInRoot::GetKeyFrequency (int key) const
{
    return m_keyFrequency[static_cast<size_t> (std::min (127, std::max (0, key)))];
}

double VMidiInRoot::keyPitch (int key, double reference) const { return std::log2 (GetKeyFrequency (key) / reference); }

void VMidiInRoot::SetMicrotuning (const char* path)
{
    bool loaded = false;
    if (path != nullptr && m_scale.Read (path) == 1)
    {
        // Every key must map to a usable frequency, so that a note-on on the
        // audio thread never meets a missing or absurd entry.
        std::array<double, 128> table {};
        loaded = true;
        try
        {
            for (int key = 0; key < 128 && loaded; ++key)
            {
                const double f = m_scale.GetMIDINoteFreqHz (m_scale.MapMIDI2Scale (key));
                loaded = std::isfinite (f) && f > 0.0;
                table[static_cast<size_t> (key)] = f;
            }
        }
        catch (const std::exception&)
        {
            loaded = false;
        }
        if (loaded)
            m_keyFrequency = table;
        else
            VLog::Trace ("VMidiInRoot::SetMicrotuning - tuning \"%s\" maps a key to no usable frequency; using equal temperament\n", path);
    }
    if (loaded)
        m_microtuningName = SString (path).GetLastPathComponent();
    else
    {
        m_scale.InitEqual (69, 440.0);
        rebuildKeyFrequencies();
        m_microtuningName = "";
    }
}

//==============================================================================
// MIDI input

void VMidiInRoot::SetMidi (const unsigned char* message, int, int)
{
    if (message == nullptr)
        return;
    const int status = message[0];
    const int channel = status & 0x0F;
    const int data1 = message[1] & 0x7F;
    const int data2 = message[2] & 0x7F;
    switch (status & 0xF0)
    {
        case 0x80:
            NoteOff (channel, data1, data2);
            break;
        case 0x90:
            if (data2 > 0)
                NoteOn (channel, data1, data2);
            else
                NoteOff (channel, data1, 0);
            break;
        case 0xA0:
        {
            // Polyphonic pressure reaches the voices of this key on the
            // message's own channel (MPE and per-pad channels rely on it).
            const float value = static_cast<float> (data2) * (1.0f / 127.0f);
            if (IsPerNoteMode())
            {
                int mapped = 0;
                perNoteVoice (data1, mapped);
                for (Voice* v : m_channelVoices[channel])
                    if (v != nullptr && v->m_channel == channel && v->m_key == mapped)
                        v->m_pressureTarget = value;
            }
            else
            {
                int position = 0;
                for (int slot = m_pool.FindVoice (channel, data1, -1, position); slot >= 0;
                     slot = m_pool.FindVoice (channel, data1, -1, position))
                    if (Voice* v = GetVoice (slot))
                        v->m_pressureTarget = value;
            }
            break;
        }
        case 0xB0:
        {
            const int controller = message[1];
            switch (controller)
            {
                case 74:
                    SetChannelSlide (channel, data2, false);
                    break;
                case 120:
                    AllSoundOff();
                    break;
                case 123:
                    AllNotesOff();
                    break;
                case 134:
                    m_channelSlide[channel] = static_cast<float> (data2) / 127.0f;
                    break;
                case 135:
                    if (m_songInfo != nullptr)
                    {
                        const Voice* v = m_channelVoices[channel][0];
                        m_songInfo->m_arpVoiceIndex = v != nullptr ? v->m_voiceIndex : -1;
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        case 0xD0:
            if (channel != 0 || IsPerNoteMode())
                SetChannelPressure (channel, data1);
            else
                m_monoPressureTarget = static_cast<float> (data1) / 127.0f;
            break;
        case 0xE0:
        {
            const int value = (data2 << 7) | data1;
            if (channel != 0 || IsPerNoteMode())
                SetChannelBend (channel, value);
            else
                m_monoBendTarget = std::max (-1.0f, static_cast<float> (2 * value - 16384) / 16382.0f);
            break;
        }
        default:
            break;
    }
}

void VMidiInRoot::updateHeldTargets()
{
    const double reference = m_songInfo != nullptr && m_songInfo->m_referenceFrequency > 0.0f
                                 ? static_cast<double> (m_songInfo->m_referenceFrequency)
                                 : kMiddleC;
    m_heldTarget[0] = static_cast<float> (keyPitch (m_pool.GetKeyHi (0), reference));
    m_heldTarget[1] = static_cast<float> (keyPitch (m_pool.GetKeyLow (127), reference));
    m_heldTarget[2] = static_cast<float> (keyPitch (m_pool.GetKeyNew(), reference));
    m_heldTarget[3] = static_cast<float> (m_pool.GetVelNew()) / 127.0f;
    m_heldTarget[4] = static_cast<float> (keyPitch (m_pool.GetKeyOld(), reference));
    m_heldTarget[5] = static_cast<float> (m_pool.GetVelOld()) / 127.0f;
}

void VMidiInRoot::NoteOn (int channel, int key, int velocity)
{
    if (channel < 0 || channel > 15 || key < 0 || key > 127)
        return;
    if (IsPerNoteMode())
    {
        perNoteOn (channel, key, velocity);
        return;
    }
    m_pool.NoteOn (channel, key, velocity);
    m_keyWasHeld = m_keyHeld;
    updateHeldTargets();
    m_keyHeld = m_pool.GetHeldCount() > 0;
    UpdateToNote();
}

void VMidiInRoot::NoteOff (int channel, int key, int velocity)
{
    if (channel < 0 || channel > 15 || key < 0 || key > 127)
        return;
    if (IsPerNoteMode())
    {
        perNoteOff (channel, key, velocity);
        return;
    }
    m_pool.NoteOff (channel, key, velocity);
    if (m_pool.GetHeldCount() <= 0)
        m_keyHeld = false;
    else
    {
        updateHeldTargets();
        m_keyHeld = true;
    }
    UpdateToNote();
}

int VMidiInRoot::perNoteVoice (int key, int& mappedKey) const
{
    mappedKey = key >= 48 ? key : key + 48;
    return (mappedKey - 48) % 16;
}

void VMidiInRoot::perNoteOn (int channel, int key, int velocity)
{
    int mapped = 0;
    const int index = perNoteVoice (key, mapped);
    Voice* voice = GetVoice (index);
    if (voice == nullptr)
        return;
    if (! addToChannel (channel, voice))
        return; // all eight slots of the channel are taken
    voice->m_retriggerSwitch = true;
    voice->SetNoteOn (mapped, velocity, channel, false, false);
    const float slide = m_engineFlags.m_flags[4] ? m_channelSlide[channel] : 0.5f;
    voice->m_slide = slide;
    voice->m_slideAtNoteOn = slide;
    if (m_songInfo != nullptr)
    {
        if (index < m_songInfo->m_voiceLevels.Count())
            m_songInfo->m_voiceLevels[index] = 1.0f;
        if (index < m_songInfo->m_voiceActivity.Count())
            m_songInfo->m_voiceActivity[index] = 1.0f;
        m_songInfo->m_voiceCount = std::max (m_songInfo->m_voiceCount, index + 1);
    }
    m_keyWasHeld = m_keyHeld;
    m_keyHeld = true;
    m_pendingTriggers = 1;
}

void VMidiInRoot::perNoteOff (int channel, int key, int velocity)
{
    int mapped = 0;
    if (Voice* voice = GetVoice (perNoteVoice (key, mapped)); voice != nullptr && voice->m_channel == channel)
        releaseVoice (*voice, static_cast<float> (velocity) / 127.0f);
    std::fill (std::begin (m_channelVoices[channel]), std::end (m_channelVoices[channel]), nullptr);
}

void VMidiInRoot::releaseVoice (Voice& voice, float offVelocity)
{
    voice.m_noteOption = false;
    voice.m_gate = false;
    if (float* p = sourceAddress (voice.m_voiceIndex, kSrcOffVel))
        *p = offVelocity;
    if (float* p = sourceAddress (voice.m_voiceIndex, kSrcPlGate))
        *p = 0.0f;
}

void VMidiInRoot::SetChannelBend (int channel, int value14)
{
    if (channel < 0 || channel > 15)
        return;
    const float bend = clampf (static_cast<float> (value14 - 8192) * m_bendScale, -1.0f, 1.0f);
    for (Voice* v : m_channelVoices[channel])
        if (v != nullptr && v->m_channel == channel)
            v->m_bend = bend;
}

void VMidiInRoot::SetChannelSlide (int channel, int value, bool storeOnly)
{
    if (channel < 0 || channel > 15)
        return;
    const float slide = static_cast<float> (value) / 127.0f;
    if (! storeOnly)
        for (Voice* v : m_channelVoices[channel])
            if (v != nullptr && v->m_channel == channel)
                v->m_slide = slide;
    m_channelSlide[channel] = slide;
}

void VMidiInRoot::SetChannelPressure (int channel, int value)
{
    if (channel < 0 || channel > 15)
        return;
    const float pressure = static_cast<float> (value) / 127.0f;
    for (Voice* v : m_channelVoices[channel])
        if (v != nullptr && v->m_channel == channel)
            v->m_pressureTarget = pressure;
}

void VMidiInRoot::stepSequencerReset()
{
    for (int s : { int (kSrcStepSeqBi), int (kSrcStepSeq1Bi), kSrcStepSeq1Bi + 2, kSrcStepSeq1Bi + 4 })
    {
        m_globalBank[s] = -1.0f;
        m_globalBank[s + 1] = 0.0f;
    }
}

void VMidiInRoot::applyAllOff (bool notesOff)
{
    if (notesOff)
        m_pool.AllNotesOff();
    else
        m_pool.AllSoundOff();
    UpdateToNote();
    m_keyHeld = false;
    m_keyWasHeld = false;
    if (notesOff)
    {
        clearChannelTable();
        for (int i = 0; i < AllocatedVoiceCount(); ++i)
            if (Voice* v = GetVoice (i))
                releaseVoice (*v, 0.0f);
    }
    stepSequencerReset();
}

void VMidiInRoot::AllSoundOff() { applyAllOff (false); }
void VMidiInRoot::AllNotesOff() { applyAllOff (true); }

void VMidiInRoot::KillHighVoices()
{
    if (m_songInfo == nullptr)
        return;
    for (int i = std::max (0, m_songInfo->m_voiceCount); i < AllocatedVoiceCount(); ++i)
    {
        if (i < m_songInfo->m_voiceLevels.Count())
            m_songInfo->m_voiceLevels[i] = 0.0f;
        if (i < m_songInfo->m_voiceActivity.Count())
            m_songInfo->m_voiceActivity[i] = 0.0f;
        if (Voice* v = GetVoice (i))
        {
            v->m_noteOption = false;
            v->m_previousGate = false;
            v->m_retriggerSwitch = false;
            v->m_velocityOut = 0.0f;
            v->m_velocityTarget = 0.0f;
        }
    }
}

void VMidiInRoot::clearChannelTable()
{
    for (auto& channel : m_channelVoices)
        std::fill (std::begin (channel), std::end (channel), nullptr);
}

void VMidiInRoot::removeFromChannel (int channel, const Voice* voice)
{
    if (channel < 0 || channel > 15)
        return;
    for (Voice*& slot : m_channelVoices[channel])
        if (slot == voice)
            slot = nullptr;
}

bool VMidiInRoot::addToChannel (int channel, Voice* voice)
{
    for (Voice*& slot : m_channelVoices[channel])
        if (slot == nullptr)
        {
            slot = voice;
            return true;
        }
    return false;
}

//==============================================================================
// Node state

VObjectRef<DSPNodeState> VMidiInRoot::CopyState()
{
    if (! HasStateSerialization())
        return {};
    auto* payload = new KeyzoneState();
    for (int z = 0; z < kKeyzoneCount; ++z)
        std::copy_n (m_keyzones[static_cast<size_t> (z)].begin(), kKeyzoneSize, payload->m_values.begin() + z * kKeyzoneSize);
    VObjectRef<DSPNodeState> state;
    state.adopt (new DSPNodeState (this, payload));
    payload->Release();
    return state;
}

bool VMidiInRoot::GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const
{
    strings.m_params.RemoveAllObjects();
    auto* payload = state != nullptr ? dynamic_cast<KeyzoneState*> (state->m_payload.get()) : nullptr;
    if (payload == nullptr)
        return true;
    char name[16];
    char value[64];
    for (int z = 0; z < kKeyzoneCount; ++z)
        for (int i = 0; i < kKeyzoneSize; ++i)
        {
            float& entry = payload->m_values[static_cast<size_t> (z * kKeyzoneSize + i)];
            if (std::isnan (entry))
                entry = 0.0f;
            std::snprintf (name, sizeof (name), "C%d_%d", z + 1, i);
            std::snprintf (value, sizeof (value), "%f", static_cast<double> (entry));
            strings.AddParam (name, value);
        }
    return true;
}

VObjectRef<DSPNodeState> VMidiInRoot::GetStateFromStrings (const DSPStringState* strings)
{
    if (strings == nullptr || strings->m_params.Count() == 0)
        return {};
    auto* payload = new KeyzoneState();
    payload->m_values.fill (0.0f);
    const int count = std::min (strings->m_params.Count(), static_cast<int> (payload->m_values.size()));
    for (int j = 0; j < count; ++j)
    {
        const DSPParamTuple* tuple = strings->m_params[j];
        const double v = tuple != nullptr ? std::strtod (tuple->m_value.CString(), nullptr) : 0.0;
        payload->m_values[static_cast<size_t> (j)] = (std::isnan (v) || ! (v > -1.01 && v <= 1.01)) ? 0.0f : static_cast<float> (v);
    }
    VObjectRef<DSPNodeState> state;
    state.adopt (new DSPNodeState (this, payload));
    payload->Release();
    return state;
}

bool VMidiInRoot::DSPEngineUpdateState()
{
    if (! m_engineFlags.m_flags[3])
        return false;
    if (! DSPUpdateState())
        return false;
    if (const auto* state = dynamic_cast<const KeyzoneState*> (CurrentState()))
        for (int z = 0; z < kKeyzoneCount; ++z)
            std::copy_n (state->m_values.begin() + z * kKeyzoneSize, kKeyzoneSize, m_keyzones[static_cast<size_t> (z)].begin());
    return true;
}

//==============================================================================
// Block processing

void VMidiInRoot::SetSongGate (float gate)
{
    const bool on = gate >= 0.5f;
    if (on && ! m_songGateStored)
        m_songGateRestart = true;
    m_songGateStored = on;
}

void VMidiInRoot::PrepareStream (const SongInfo* info)
{
    if (info == nullptr)
        return;
    m_pool.SetSongInfo (info);
    m_pool.ClearToNote();
    const float blockSeconds = static_cast<float> (info->m_blockLength) * info->m_inverseInternalSampleRate;
    m_smoothing = 1.0f - std::exp (-2.0f * 3.14159265f * 20.0f * blockSeconds);
    m_pendingTriggers = 0;
    std::fill (std::begin (m_alternation), std::end (m_alternation), -1.0f);
    std::fill (m_globalBank.Data(), m_globalBank.Data() + m_globalBank.Count(), 0.0f);
    const float constants[] = { 0.0f, 0.1f, 0.5f, 1.0f, 2.0f, 10.0f, -1.0f };
    for (int i = 0; i < 7; ++i)
        m_globalBank[i] = constants[i];
    m_monoBendTarget = m_monoBend = m_monoPressureTarget = m_monoPressure = 0.0f;
    m_songGateStored = false;
    m_songGateRestart = false;
    m_previousFrac = 0.0;
    m_songGateValue = 1.0f;
    m_humPhase = m_humLowPass = m_humHighPass1 = m_humHighPass2 = 0.0f;
    VRand::seed (m_noiseState);
    // The anti-denormal offsets flip sign every sample or block: a new stream
    // starts them, and the noise shelf's memory, as a fresh instance has them.
    m_antiDenormal = 1e-8f;
    for (int c = 0; c < 2; ++c)
        m_shelf.x1[c] = m_shelf.x2[c] = m_shelf.y1[c] = m_shelf.y2[c] = 0.0f;
    m_shelf.antiDenormal = 1e-8f;
    std::fill (std::begin (m_heldTarget), std::end (m_heldTarget), 0.0f);
    std::fill (std::begin (m_heldValue), std::end (m_heldValue), 0.0f);
    m_pitchGlideCoeff = m_velocityGlideCoeff = 1.0f;
    m_pitchGlideRate = m_velocityGlideRate = 0.0f;
    m_glideMode = 0;
    clearChannelTable();
    m_keyHeld = m_keyWasHeld = false;
}

void VMidiInRoot::ProcessBuffer (const SongInfo* infoIn)
{
    if (infoIn == nullptr)
        return;
    SongInfo& info = *const_cast<SongInfo*> (infoIn);
    ProcessMonoPre (info);

    // Once per cell of the control grid, not again for the part of a cell
    // that a host block's end split off.
    const int levels = info.m_voiceLevels.Count();
    if (! info.m_cellContinues)
        for (int i = 0; i < std::min (info.m_voicesToProcess, levels); ++i)
            info.m_voiceLevels[i] *= 0.9f;

    m_pool.GetVoicesToProcess (info);
    DSPEngineUpdateState();

    // Glides and smoothing move once per cell, by the rest of the cell, like
    // the control-rate envelopes: a sub-block that continues the cell keeps
    // the values (and the voices keep their sources) that the cell's start
    // set, so a value a sub-block reads does not depend on how many host
    // blocks the cell was cut into.
    if (! info.m_cellContinues)
    {
        const float cellSeconds = static_cast<float> (info.m_rampSpan) * info.m_inverseInternalSampleRate;
        const float pitchGlide = m_in[kPitchGlide].GetVoiceValue (0);
        const float velGlide = m_in[kVelGlide].GetVoiceValue (0);
        m_pitchGlideCoeff = 1.0f / FastPow2 (pitchGlide - 1.0f);
        m_velocityGlideCoeff = 1.0f / std::max (10.0f * velGlide * velGlide * velGlide, 1e-16f);
        m_pitchGlideRate = m_pitchGlideCoeff * cellSeconds;
        m_velocityGlideRate = m_velocityGlideCoeff * cellSeconds;
        m_glideMode = static_cast<int> (std::floor (clampf (m_in[kGlideMode].GetVoiceValue (0), 0.0f, 3.0f) + 0.5f));
        m_smoothing = 1.0f - std::exp (-2.0f * 3.14159265f * 20.0f * cellSeconds);

        for (int i = 0; i < 6; ++i)
        {
            const float rate = (i == 3 || i == 5) ? m_velocityGlideRate : m_pitchGlideRate;
            const float d = m_heldTarget[i] - m_heldValue[i];
            const float step = rate * d;
            m_heldValue[i] = std::fabs (d) < std::fabs (step) ? m_heldTarget[i] : m_heldValue[i] + step;
        }
    }

    if (Voice* voices = Voices())
    {
        const int n = std::min (info.m_voicesToProcess, AllocatedVoiceCount());
        for (int i = 0; i < n; ++i)
        {
            if (IsPerNoteMode() && i < levels && std::fabs (info.m_voiceLevels[i]) < 1e-6f)
                continue;
            voices[i].ProcessBuffer (&info);
        }
    }
    m_keyWasHeld = false;
}

void VMidiInRoot::ProcessMonoPre (SongInfo& info)
{
    m_changed = false;
    m_priorityChanged = false;

    // Song gate
    const float blockSeconds = static_cast<float> (info.m_blockLength) * info.m_inverseInternalSampleRate;
    const double end = info.m_songPhase + static_cast<double> (info.m_quarterNotesPerSecond * blockSeconds);
    const double frac = static_cast<double> (static_cast<float> (end - static_cast<int> (static_cast<float> (end))));
    if (! m_songGateRestart)
        m_songGateValue = 1.0f;
    else if (m_previousFrac > end)
    {
        m_songGateValue = 0.0f;
        m_songGateRestart = false;
    }
    m_previousFrac = frac;
    info.m_songGateOut = m_songGateValue;
    m_globalBank[kSrcSongGate] = m_songGateValue;

    // Clock, read once per cell of the control grid and at the sub-block
    // that starts at a tick (a tick cuts a cell without beginning it afresh):
    // a sub-block that continues a cell keeps the value. The countdown still
    // runs in every sub-block: the one that a tick ends may continue a cell
    // (the host block ended inside it), and the tick's pulse belongs to the
    // sub-block that starts at the tick.
    if (! info.m_cellContinues || info.m_clockCountdown == 1)
        m_globalBank[kSrcClock96] = info.m_clockCountdown == 1 ? 1.0f : 0.0f;
    if (info.m_clockCountdown > 0)
        --info.m_clockCountdown;

    // Mono bend and pressure, smoothed once per cell by the rest of the cell.
    if (! info.m_cellContinues)
    {
        const float cellSeconds = static_cast<float> (info.m_rampSpan) * info.m_inverseInternalSampleRate;
        const float d = m_antiDenormal;
        m_antiDenormal = -m_antiDenormal;
        const float c = 1.0f - FastPow2 (-2.0f * 3.14159265f * 20.0f * cellSeconds / 0.69314718f);
        m_monoBend -= d;
        m_monoBend += (m_monoBendTarget - m_monoBend) * c;
        m_monoPressure -= d;
        m_monoPressure += (m_monoPressureTarget - m_monoPressure) * c;
        m_globalBank[kSrcMnBendBi] = m_monoBend;
        m_globalBank[kSrcMnBendUni] = std::fabs (m_monoBend);
        m_globalBank[kSrcMnPress] = m_monoPressure;
    }

    if (m_engineFlags.m_flags[6])
        computeAnalogNoise (info);

    // Tune, sustain, auto-sustain, priority
    const int newest = std::max (0, std::min (info.m_newestVoice, std::max (0, AllocatedVoiceCount() - 1)));
    const float tune = m_in[kTune].GetVoiceValue (newest);
    info.m_referenceFrequency = tune * 0.59460354f;
    info.m_inverseReferenceFrequency = 1.0f / info.m_referenceFrequency;

    const bool sustain = m_in[kSustain].GetVoiceValue (newest) >= 0.5f;
    if (sustain != m_lastSustain)
    {
        m_lastSustain = sustain;
        m_changed = true;
        const bool wasOn = m_pool.GetSustain();
        m_pool.SetSustain (sustain);
        if (! sustain && wasOn)
            m_pool.ReleaseHeld();
    }
    const bool autoSustain = m_in[kAutoSus].GetVoiceValue (newest) >= 0.5f;
    if (autoSustain != m_lastAutoSustain)
    {
        m_lastAutoSustain = autoSustain;
        m_changed = true;
        m_pool.SetAutoSustain (autoSustain);
    }
    const int priority = static_cast<int> (std::floor (clampf (m_in[kPriority].GetVoiceValue (newest), 0.0f, 5.0f) + 0.5f));
    if (priority != m_lastPriority)
    {
        m_lastPriority = priority;
        m_changed = true;
        m_priorityChanged = true;
        m_pool.SetPriorityMode (priority);
    }

    // Gates
    const float gate = m_pool.GetHeldCount() > 0 ? 1.0f : 0.0f;
    info.m_monoGate = gate;
    if (m_pendingTriggers > 0 && info.m_monoTrigger < 0.5f)
    {
        info.m_monoTrigger = 1.0f;
        --m_pendingTriggers;
        info.m_monoOnGate = 0.0f;
    }
    else
    {
        info.m_monoTrigger = 0.0f;
        info.m_monoOnGate = gate;
    }
    m_globalBank[kSrcMnGate] = gate;
    m_globalBank[kSrcMnOnGate] = info.m_monoOnGate;
    m_globalBank[kSrcMnTrig] = info.m_monoTrigger;

    // Newest and oldest voice
    int newestSlot = 0, oldestSlot = 0;
    std::uint32_t newestSerial = 0, oldestSerial = 0;
    for (int i = 0; i < m_pool.GetVoiceRecordCount(); ++i)
    {
        const SVoiceNote& record = m_pool.GetVoiceRecord (i);
        if (i == 0 || record.serial >= newestSerial)
        {
            newestSerial = record.serial;
            newestSlot = record.slot;
        }
        if (i == 0 || record.serial <= oldestSerial)
        {
            oldestSerial = record.serial;
            oldestSlot = record.slot;
        }
    }
    info.m_newestVoice = std::max (0, newestSlot);
    info.m_oldestVoice = std::max (0, oldestSlot);

    // Phases
    const double q = info.m_songPhase;
    const float f1 = static_cast<float> (q - static_cast<int> (static_cast<float> (q)));
    const double q4 = q / 4.0;
    const float f4 = static_cast<float> (q4 - static_cast<int> (static_cast<float> (q4)));
    m_globalBank[kSrcPhase1Bi] = 2.0f * f1 - 1.0f;
    m_globalBank[kSrcPhase1Uni] = f1;
    m_globalBank[kSrcPhase2Bi] = 2.0f * f4 - 1.0f;
    m_globalBank[kSrcPhase2Uni] = f4;

    const int n = AllocatedVoiceCount();
    if (n > 0 && m_voiceBank.Count() >= kVoiceSourceCount * n && m_sharedBank.Count() >= kGlobalSourceCount * n)
    {
        for (int p = 0; p < 5; ++p)
        {
            const SPortControlIn& port = m_in[kPerf1 + p];
            const float* connection = port.GetConnection();
            const float value = (connection != nullptr ? connection[0] : 0.0f) + port.GetValue();
            fillRow (m_voiceBank.Data() + p * n, n, value);
        }
        for (int s = 0; s < kGlobalSourceCount; ++s)
            fillRow (m_sharedBank.Data() + s * n, n, m_globalBank[s]);
    }
}

void VMidiInRoot::ProcessMonoPost (const SongInfo* infoIn)
{
    if (infoIn == nullptr)
        return;
    SongInfo& info = *const_cast<SongInfo*> (infoIn);
    if (m_changed && m_priorityChanged)
        m_pool.UpdatePriorities();
    else
    {
        m_pool.CullVoices();
        const int n = std::min ({ AllocatedVoiceCount(), info.m_voiceLevels.Count(), info.m_voiceActivity.Count() });
        for (int i = 0; i < n; ++i)
        {
            Voice* v = GetVoice (i);
            if (std::fabs (info.m_voiceLevels[i]) < 1e-6f && info.m_voiceActivity[i] == 1.0f && v->m_previousGate)
            {
                bool found = false;
                for (int e = 0; e < m_pool.GetEventCount(); ++e)
                {
                    const SVoiceNote& event = m_pool.GetEvent (e);
                    if (event.key == v->m_key && ! event.has (SVoiceNote::kKeyDown))
                    {
                        found = true;
                        if (v->m_channel == 0)
                            releaseVoice (*v, 0.0f);
                    }
                }
                if (! found)
                    info.m_voiceLevels[i] = 1.0f; // a held voice is not let go because it became quiet
            }
        }
        for (int i = 0; i < n; ++i)
            info.m_voiceActivity[i] = std::fabs (info.m_voiceLevels[i]) < 1e-6f ? 0.0f : 1.0f;
    }
    UpdateToNote();

    int* current = nullptr;
    int* previous = nullptr;
    m_pool.GetMidiNotesDown (current, previous);
    if (current != nullptr && previous != nullptr)
        std::copy_n (current, 128, previous);
}

void VMidiInRoot::UpdateToNote()
{
    SongInfo* info = m_songInfo;
    bool appliedNoteOn = false;
    SVoiceNote event;
    while (m_pool.PopLastEvent (event))
    {
        const int channel = std::min (15, std::max (0, static_cast<int> (event.channel)));
        Voice* voice = GetVoice (event.slot);
        if (! event.has (SVoiceNote::kSounding))
        {
            if (voice != nullptr && voice->m_channel == channel)
            {
                voice->m_noteOption = event.has (SVoiceNote::kNoteOption);
                voice->m_gate = false;
                if (float* p = sourceAddress (voice->m_voiceIndex, kSrcOffVel))
                    *p = static_cast<float> (event.velocity) / 127.0f;
                if (float* p = sourceAddress (voice->m_voiceIndex, kSrcPlGate))
                    *p = 0.0f;
            }
            std::fill (std::begin (m_channelVoices[channel]), std::end (m_channelVoices[channel]), nullptr);
            continue;
        }
        if (voice == nullptr || info == nullptr)
            continue; // a note-on without a voice is consumed
        const int slot = event.slot;

        const int unisonCount = info->m_unisonCount;
        if (unisonCount > 1)
            info->SetUnisonSpread (slot, spreadLinear (event.unison, unisonCount), spreadAlternating (event.unison, unisonCount));
        else
            info->SetUnisonSpread (slot, 0.0f, 0.0f);
        const int voiceCount = info->m_voiceCount;
        if (voiceCount > 1)
            info->SetVoiceSpread (slot, spreadLinear (slot, voiceCount), spreadAlternating (slot, voiceCount));
        else
            info->SetVoiceSpread (slot, 0.0f, 0.0f);
        const float spreads[4] = { info->m_unisonSpreadLinear[slot], info->m_unisonSpreadAlternating[slot],
                                   info->m_voiceSpreadLinear[slot], info->m_voiceSpreadAlternating[slot] };
        for (int s = 0; s < 4; ++s)
        {
            *sourceAddress (slot, kSrcUnison1Bi + 2 * s) = spreads[s];
            *sourceAddress (slot, kSrcUnison1Uni + 2 * s) = 0.5f * spreads[s] + 0.5f;
        }

        const bool gated = std::fabs (*sourceAddress (slot, kSrcPlGate)) >= 1e-6f;
        const int previousChannel = voice->m_channel;
        const float slideOffset = voice->m_slide - voice->m_slideAtNoteOn;
        voice->SetNoteOn (event.key, event.velocity, channel, false, event.has (SVoiceNote::kNoteOption));
        if (gated)
            removeFromChannel (previousChannel, voice);
        if (! addToChannel (channel, voice))
            return; // the channel is full: the rest waits for the next call

        const float channelSlide = m_channelSlide[channel];
        voice->m_slide = channelSlide;
        if (! gated || m_in[kLegato].GetVoiceValue (slot) < 0.5f)
            voice->m_slideAtNoteOn = channelSlide;
        else
            voice->m_slideAtNoteOn = channelSlide - slideOffset;
        if (slot < info->m_voiceLevels.Count())
            info->m_voiceLevels[slot] = 1.0f;
        appliedNoteOn = true;
    }
    if (appliedNoteOn)
        ++m_pendingTriggers;
    m_pool.ClearToNote();
}

//==============================================================================
// Analog noise

void VMidiInRoot::Shelf::SetHighShelf (float frequency01, float q, float gainDb)
{
    // High shelf biquad, normalised by a0.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w0 = 2.0f * 3.14159265f * clampf (frequency01, 1e-5f, 0.49f);
    const float cw = std::cos (w0);
    const float alpha = std::sin (w0) / (2.0f * q);
    const float sq = 2.0f * std::sqrt (A) * alpha;
    const float a0 = (A + 1.0f) - (A - 1.0f) * cw + sq;
    b0 = A * ((A + 1.0f) + (A - 1.0f) * cw + sq) / a0;
    b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cw) / a0;
    b2 = A * ((A + 1.0f) + (A - 1.0f) * cw - sq) / a0;
    a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cw) / a0;
    a2 = ((A + 1.0f) - (A - 1.0f) * cw - sq) / a0;
}

float VMidiInRoot::Shelf::Process (int ch, float x)
{
    const float y = b0 * x + b1 * x1[ch] + b2 * x2[ch] - a1 * y1[ch] - a2 * y2[ch];
    x2[ch] = x1[ch];
    x1[ch] = x - antiDenormal;
    y2[ch] = y1[ch];
    y1[ch] = y;
    return y;
}

void VMidiInRoot::computeAnalogNoise (SongInfo& info)
{
    const int length = std::min ({ info.m_blockLength, info.m_analogNoise1.Count(), info.m_analogNoise2.Count() });
    if (length <= 0)
        return;
    const float inverseRate = info.m_inverseInternalSampleRate;
    const float b = 2.0f * m_in[kAnalogNoiseBal].GetVoiceValue (0);
    const float t = m_in[kAnalogNoiseTone].GetVoiceValue (0);
    m_shelf.SetHighShelf ((200.0f + 2000.0f * b) * inverseRate, 0.75f, (t - 0.5f) * 24.0f);
    const float twoPiOverLn2 = 2.0f * 3.14159265f / 0.69314718f;
    const float a40 = 1.0f - FastPow2 (-twoPiOverLn2 * 40.0f * inverseRate);
    const float a5k = 1.0f - FastPow2 (-twoPiOverLn2 * 5000.0f * inverseRate);
    const float humWeight = 0.6f * (1.0f + 2.0f * t) * (2.0f - b);
    const float hissWeight = 0.4f * b * (1.6f - t);
    float* left = info.m_analogNoise1.Data();
    float* right = info.m_analogNoise2.Data();
    for (int i = 0; i < length; ++i)
    {
        const float ph = m_humPhase + 60.0f * inverseRate;
        m_humPhase = ph - static_cast<float> (static_cast<int> (ph));
        const float r1 = VRand::ToBipolar (m_noiseState) * 0.04f;
        m_noiseState = m_noiseState * VRand::kMul + VRand::kAdd;
        const float r2 = VRand::ToBipolar (m_noiseState) * 0.04f;
        m_noiseState = m_noiseState * VRand::kMul + VRand::kAdd;
        const float tri = m_humPhase <= 0.5f ? m_humPhase : 1.0f - m_humPhase;
        const float u = (tri - 0.25f) * 1.5f;
        const float h = 0.1f * (u * u * u + u);
        m_humLowPass += a5k * (h - m_humLowPass);
        const float y = m_humLowPass;
        const float s1 = m_humHighPass1;
        const float hp = (y - s1) - m_humHighPass2;
        m_humHighPass1 = s1 + a40 * (y - s1);
        m_humHighPass2 = m_humHighPass2 + a40 * ((y - s1) - m_humHighPass2);
        const float hum = humWeight * hp;
        left[i] = m_shelf.Process (0, 0.35f * (hum + hissWeight * r1));
        right[i] = m_shelf.Process (1, 0.35f * (hum - hissWeight * r2));
        m_shelf.antiDenormal = -m_shelf.antiDenormal;
    }
}

//==============================================================================
// Voices

VMidiInRoot::Voice::Voice()
{
    for (PinkRand* r : { &m_driftRand, &m_noteRand, &m_blockNoiseRand, &m_noteMultiRand, &m_streamRand })
        r->seed();
    m_voiceAntiDenormal = 1e-8f;
}

float& VMidiInRoot::Voice::src (int source)
{
    float* p = m_node->sourceAddress (m_voiceIndex, source);
    static float sink = 0.0f; // only reached before the banks exist
    return p != nullptr ? *p : sink;
}

float VMidiInRoot::Voice::portValue (int input) const { return m_node->m_in[input].GetVoiceValue (m_voiceIndex); }

void VMidiInRoot::Voice::Reset()
{
    m_channel = 0;
    m_driftTarget = m_driftState = 0.0f;
    m_glideModeInForce = -1;
    m_glideReset = true;
    m_slide = 0.0f;
    m_retriggerPending = m_legatoSwitch = m_noteOption = m_gate = m_previousGate = m_retriggerSwitch = false;
    m_pitchInterval = 0.0f;
    m_velocityOut = 0.5f;
    m_pitch = m_targetPitch = 0.0f;
    m_velocityState = m_glideState1 = m_glideState2 = 0.0f;
    m_pressureTarget = m_pressureState = m_bend = m_bendState = 0.0f;
    m_velocityTarget = m_noteVelocity = 0.5f;
    m_key = m_velocity = -1;
    std::fill (std::begin (m_node->m_channelSlide), std::end (m_node->m_channelSlide), 0.0f);
}

void VMidiInRoot::Voice::PrepareStream (const SongInfo*)
{
    // Every stream draws the same random values, so that two renders of the
    // same notes are identical.
    for (PinkRand* r : { &m_driftRand, &m_noteRand, &m_blockNoiseRand, &m_noteMultiRand, &m_streamRand })
        r->seed();
    m_voiceAntiDenormal = 1e-8f;
    const float m = clampf ((m_streamRand.draw() + m_streamRand.draw() + m_streamRand.draw() + m_streamRand.draw()) * 0.25f, -0.5f, 0.5f);
    src (kSrcVMRand1Bi) = 2.0f * m;
    src (kSrcVMRand1Uni) = m + 0.5f;
    m_streamRand.pinkStep();
    const float q = clampf (m_streamRand.pinkValue(), -0.5f, 0.5f);
    src (kSrcVMRand2Bi) = 2.0f * q;
    src (kSrcVMRand2Uni) = q + 0.5f;
    m_driftClock = static_cast<double> ((m_driftRand.draw() * 0.5f + 0.5f) * 10.0f);
}

void VMidiInRoot::Voice::TickRand (float scale)
{
    const float m = clampf ((m_noteMultiRand.draw() + m_noteMultiRand.draw() + m_noteMultiRand.draw() + m_noteMultiRand.draw()) * 0.25f, -0.5f, 0.5f);
    src (kSrcMRand1Bi) = 2.0f * m;
    src (kSrcMRand1Uni) = m + 0.5f;
    m_noteMultiRand.pinkStep();
    const float q = clampf (m_noteMultiRand.pinkValue(), -0.5f, 0.5f);
    src (kSrcMRand2Bi) = 2.0f * q;
    src (kSrcMRand2Uni) = q + 0.5f;

    const float r = m_noteRand.draw() * 0.5f;
    src (kSrcRand1Bi) = 2.0f * r;
    src (kSrcRand1Uni) = r + 0.5f;
    m_noteRand.pinkStep();
    const float w = m_noteRand.pinkValue();
    src (kSrcRand2Bi) = 2.0f * w;
    src (kSrcRand2Uni) = w + 0.5f;

    float* alt = m_node->m_alternation;
    const float steps[3] = { 2.0f, 1.0f, 0.5f };
    for (int i = 0; i < 3; ++i)
    {
        alt[i] += steps[i];
        if (alt[i] > 1.0f)
            alt[i] = -1.0f;
    }
    src (kSrcAlt1Bi) = alt[0];
    src (kSrcAlt1Uni) = alt[0] * 0.5f + 0.5f;
    src (kSrcAlt2Bi) = alt[1];
    src (kSrcAlt2Uni) = alt[1] * 0.5f + 0.5f;

    m_velocityTarget = scale * m_noteVelocity;
}

void VMidiInRoot::Voice::SetNoteOn (int key, int velocity, int channel, bool, bool option)
{
    m_noteVelocity = m_velocityTarget = static_cast<float> (velocity) * (1.0f / 127.0f);
    if (! m_legatoSwitch || ! m_previousGate)
        m_glideReset = true;
    if (m_retriggerSwitch || ! m_previousGate)
        TickRand (1.0f);
    m_noteOption = option;
    m_targetPitch = static_cast<float> (m_node->keyPitch (key, kMiddleC));
    m_pitchInterval = m_targetPitch - m_pitch;
    src (kSrcOffVel) = 0.0f;
    if (m_previousGate && (m_retriggerSwitch || ! m_gate) && (std::fabs (m_pitchInterval) >= 1e-6f || m_node->IsPerNoteMode()))
    {
        m_retriggerPending = true;
        src (kSrcPlGate) = 0.0f;
    }
    else
    {
        m_retriggerPending = false;
        src (kSrcPlGate) = 1.0f;
    }
    m_channel = channel;
    m_gate = true;
    m_key = key;
    m_velocity = velocity;
    m_pressureTarget = 0.0f;
    m_bend = 0.0f;
    m_bendState = 0.0f;
}

void VMidiInRoot::Voice::ProcessBuffer (const SongInfo* info)
{
    // Once per cell of the control grid: a sub-block that continues a cell
    // keeps the sources the cell's start set (notes and other events always
    // begin a sub-block afresh).
    if (info != nullptr && info->m_cellContinues)
        return;
    VMidiInRoot& root = *m_node;
    const float a = m_voiceAntiDenormal;
    m_voiceAntiDenormal = -m_voiceAntiDenormal;

    m_legatoSwitch = portValue (kLegato) >= 0.5f;
    m_retriggerSwitch = portValue (kRetrigger) >= 0.5f || root.IsPerNoteMode();

    const float G = root.m_pitchGlideRate;
    const float V = root.m_velocityGlideRate;
    const int M = root.m_glideMode;

    src (kSrcPlKeyGate) = (root.m_keyHeld && ! root.m_keyWasHeld) ? 1.0f : 0.0f;

    if ((m_glideReset && m_legatoSwitch) || M != m_glideModeInForce)
    {
        m_glideReset = false;
        m_glideModeInForce = M;
        m_pitch = m_glideState1 = m_glideState2 = m_targetPitch;
        m_velocityState = m_velocityOut = m_velocityTarget;
    }

    if (info != nullptr && m_voiceIndex < info->m_analogNoiseAmount.Count())
        const_cast<SongInfo*> (info)->SetAnalogNoise (m_voiceIndex, portValue (kAnalogNoise) * 0.5f);

    m_velocityState = m_velocityState + (m_velocityTarget - m_velocityState) * std::min (1.0f, 2.0f * V) - a;
    m_velocityOut = m_velocityState;
    src (kSrcOnVel) = m_velocityState;

    switch (m_glideModeInForce)
    {
        case 0:
        case 1:
        {
            const float s = m_glideModeInForce == 0 ? G * m_pitchInterval : G * (m_pitchInterval < 0.0f ? -1.0f : 1.0f);
            if (std::fabs (m_targetPitch - m_pitch) < std::fabs (s))
                m_pitch = m_targetPitch;
            else
                m_pitch += s;
            break;
        }
        case 2:
        {
            const float k = std::min (1.0f, 2.0f * G);
            m_glideState1 += (m_targetPitch - m_glideState1) * k - a;
            m_pitch = m_glideState1;
            break;
        }
        case 3:
        {
            const float k = std::min (1.0f, 4.0f * G);
            m_glideState1 += (m_targetPitch - m_glideState1) * k - a;
            m_glideState2 += (m_glideState1 - m_glideState2) * k - a;
            m_pitch = m_glideState2;
            break;
        }
        default:
            break;
    }

    m_previousGate = m_gate;

    // Gates and trigger
    const int k = root.m_pool.GetMidiNotePriorityForVoice (m_voiceIndex);
    int* current = nullptr;
    int* previous = nullptr;
    root.m_pool.GetMidiNotesDown (current, previous);
    const bool trigger = k >= 0 && k < 128 && current != nullptr && previous != nullptr && previous[k] < current[k];
    src (kSrcPlTrig) = trigger ? 1.0f : 0.0f;
    if (m_retriggerPending)
    {
        m_retriggerPending = false;
        src (kSrcPlOnGate) = 0.0f;
    }
    else
    {
        src (kSrcPlGate) = m_gate ? 1.0f : 0.0f;
        src (kSrcPlOnGate) = (m_gate && ! trigger) ? 1.0f : 0.0f;
    }

    // Maths combiners
    const int voicesInBlock = info != nullptr ? std::min (info->m_voiceCount, info->m_voiceLevels.Count()) : 0;
    for (int unit = 0; unit < 4; ++unit)
    {
        const float* A = root.m_mathPtr[unit][0];
        const float* B = root.m_mathPtr[unit][1];
        if (A == nullptr || B == nullptr)
            continue;
        const int base = kMaths1Mode + 3 * unit;
        const int mode = static_cast<int> (std::floor (clampf (portValue (base), 0.0f, 13.0f) + 0.5f));
        const float scaleA = portValue (base + 1);
        const float va = A[m_voiceIndex] * scaleA;
        const float vb = B[m_voiceIndex] * portValue (base + 2);
        float result = 0.0f;
        switch (mode)
        {
            case 0: result = va * vb; break;
            case 1: result = va + vb; break;
            case 2: result = va - vb; break;
            case 3: result = vb - va; break;
            case 4: result = std::min (va, vb); break;
            case 5: result = std::max (va, vb); break;
            case 6: result = vb < va ? 1.0f : 0.0f; break;
            case 7: result = va < vb ? 1.0f : 0.0f; break;
            case 8:
                if (vb > 0.5f && m_mathsLastB[unit] < 0.5f)
                    m_mathsHeld[unit] = va;
                m_mathsLastB[unit] = vb;
                result = m_mathsHeld[unit];
                break;
            case 9: result = vb * va * va * va; break;
            case 10:
            {
                const float e = FastPow2 (clampf (6.0f * vb, -126.0f, 126.0f));
                result = static_cast<float> (static_cast<long long> (std::floor (va * e))) / e;
                break;
            }
            case 11: result = std::fabs (va) * std::fabs (vb); break;
            case 12:
            case 13:
            {
                float x = va;
                for (int j = 0; j < voicesInBlock; ++j)
                    if (info->m_voiceLevels[j] >= 0.1f)
                        x = mode == 12 ? std::max (x, A[j] * scaleA) : std::min (x, A[j] * scaleA);
                result = x * vb;
                break;
            }
            default: break;
        }
        src (kSrcMaths1 + unit) = clampf (result, -6.0f, 6.0f);
    }

    // Bend and pressure
    const float c = root.m_smoothing;
    m_pressureState = (m_pressureState - a) + (m_pressureTarget - (m_pressureState - a)) * c;
    m_bendState = (m_bendState - a) + (4.0f * root.m_monoBendTarget - (m_bendState - a)) * c;
    src (kSrcPitch) = m_pitch + m_bendState;

    // Held notes
    const float reference = info != nullptr && info->m_referenceFrequency > 0.0f ? info->m_referenceFrequency : 261.626f;
    const float p = m_pitch + std::log2 (261.626f / reference);
    const float* held = root.m_heldValue;
    const float dHighest = held[0] - p, dLowest = held[1] - p, dNewest = held[2] - p, dOldest = held[4] - p;
    src (kSrcDHighest) = dHighest;
    src (kSrcDLowest) = dLowest;
    src (kSrcDNewest) = dNewest;
    src (kSrcDOldest) = dOldest;
    src (kSrcVelNewest) = held[3];
    src (kSrcVelOldest) = held[5];
    src (kSrcIsHighest) = std::fabs (dHighest) < 1e-6f ? 1.0f : 0.0f;
    src (kSrcIsLowest) = std::fabs (dLowest) < 1e-6f ? 1.0f : 0.0f;
    src (kSrcIsNewest) = std::fabs (dNewest) < 1e-6f ? 1.0f : 0.0f;
    src (kSrcIsOldest) = std::fabs (dOldest) < 1e-6f ? 1.0f : 0.0f;

    src (kSrcPlBend) = m_bend;
    src (kSrcPlSlide) = (m_slide - m_slideAtNoteOn) / std::max (1.0f - m_slideAtNoteOn, m_slideAtNoteOn);
    src (kSrcPlSlideAbs) = m_slide;
    src (kSrcPlSlideAbsOn) = m_slideAtNoteOn;

    // Keyzones: zones 3 and 4 take their note-scale switch from "Perf1" and "Perf2"
    const int n = m_key % 12;
    const float scaleNote = static_cast<float> (n) / 12.0f + 1.0f / 24.0f;
    const int keyIndex = std::max (0, m_key);
    const int scaleIndex = std::min (127, std::max (0, static_cast<int> (std::floor (scaleNote * 128.0f))));
    const int switches[4] = { kKeyzone1NoteScale, kKeyzone2NoteScale, kPerf1, kPerf2 };
    for (int z = 0; z < kKeyzoneCount; ++z)
    {
        const int index = portValue (switches[z]) >= 0.5f ? scaleIndex : std::min (127, keyIndex);
        const float v = root.m_keyzones[static_cast<size_t> (z)][static_cast<size_t> (index)];
        src (kSrcKeyZone1Uni + 2 * z) = v;
        src (kSrcKeyZone1Uni + 2 * z + 1) = 2.0f * (v - 0.5f);
    }
    src (kSrcScaleNote) = scaleNote;
    src (kSrcPress) = m_pressureState;

    // Block noise and drift, drawn and moved once per cell of the control
    // grid (a sub-block that continues a cell returned above), so the random
    // sequences do not depend on where the host's blocks end.
    {
        const float x = m_blockNoiseRand.draw() * 0.5f;
        src (kSrcNoise1Bi) = 2.0f * x;
        src (kSrcNoise1Uni) = x + 0.5f;
        m_blockNoiseRand.pinkStep();
        const float y = m_blockNoiseRand.pinkValue();
        src (kSrcNoise2Bi) = 2.0f * y;
        src (kSrcNoise2Uni) = y + 0.5f;
    }

    const double T = info != nullptr ? static_cast<double> (info->m_rampSpan) * static_cast<double> (info->m_inverseInternalSampleRate) : 0.0;
    m_driftClock += T;
    const float kd = std::min (1.0f, static_cast<float> (0.06283186 * T));
    {
        const float d = m_driftRand.draw();
        if (m_driftClock > 10.0 + static_cast<double> (d) * 0.5)
        {
            m_driftClock = 0.0;
            m_driftTarget = m_driftRand.draw() * 0.5f;
        }
    }
    m_driftState += (m_driftTarget - m_driftState) * kd;
    src (kSrcDrift) = clampf (m_driftState, -1.0f, 1.0f);
}
} // namespace VDSP
