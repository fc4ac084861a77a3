#include "dsp/nodes/VControlCurves.h"

#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VLog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    template <class T>
    T clampTo (T x, T lo, T hi)
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    /** 2^x by a cubic on the fraction, the integer part added to the exponent. */
    float fastPow2 (float x)
    {
        x = clampTo (x, -126.0f, 126.0f);
        const float i = std::floor (x);
        const float f = x - i;
        const float m = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &m, sizeof (bits));
        bits = static_cast<std::uint32_t> (static_cast<std::int32_t> (bits) + (static_cast<std::int32_t> (i) << 23));
        float result;
        std::memcpy (&result, &bits, sizeof (result));
        return result;
    }

    /** Seconds the once-per-cell work moves by: the rest of the sub-block's
        cell of the control grid. */
    float cellSeconds (const SongInfo* info)
    {
        return info->m_inverseInternalSampleRate * static_cast<float> (info->m_rampSpan);
    }

    void writeOut (VDSPNode& node, int voice, float value)
    {
        if (voice >= 0 && voice < node.AllocatedVoiceCount())
            node.ControlOutValues (0)[voice] = value;
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS (VControlCurveSpline, VDSPNode)

VControlCurveSpline::VControlCurveSpline() : VDSPNodeTmpl (TheClass()), m_out ("Out")
{
    m_in[kY0] = SPortControlIn ("Y0", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kP01] = SPortControlIn ("P01", 0.0f, -1.0f, 1.0f, sc_double);
    m_in[kX1] = SPortControlIn ("X1", 0.33f, 0.0f, 1.0f, sc_double);
    m_in[kY1] = SPortControlIn ("Y1", 0.33f, 0.0f, 1.0f, sc_double);
    m_in[kP12] = SPortControlIn ("P12", 0.0f, -1.0f, 1.0f, sc_double);
    m_in[kX2] = SPortControlIn ("X2", 0.66f, 0.0f, 1.0f, sc_double);
    m_in[kY2] = SPortControlIn ("Y2", 0.66f, 0.0f, 1.0f, sc_double);
    m_in[kP23] = SPortControlIn ("P23", 0.0f, -1.0f, 1.0f, sc_double);
    m_in[kY3] = SPortControlIn ("Y3", 1.0f, 0.0f, 1.0f, sc_double);
    m_in[kInBipolar] = SPortControlIn ("InBipolar", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kOutBipolar] = SPortControlIn ("OutBipolar", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kBipolarPitch] = SPortControlIn ("BipolarPitch", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kSlew] = SPortControlIn ("Slew", "0.1ms", "0.1ms", "2000ms", sc_time_log);
    m_in[kGate] = SPortControlIn ("Gate", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kGain] = SPortControlIn ("Gain", 1.0f, 0.0f, 2.0f, sc_double);
}

VControlCurveSpline& VControlCurveSpline::operator= (const VControlCurveSpline& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        for (int i = 0; i < kInputCount; ++i)
            m_in[i] = other.m_in[i];
        m_out.SetName (other.m_out.GetName());
        m_auxIn = other.m_auxIn;
    }
    return *this;
}

const VDSPPortTable<VControlCurveSpline>& VControlCurveSpline::GetPortTable()
{
    static const auto table =
        VDSPPortTable<VControlCurveSpline>().In (&VControlCurveSpline::m_in).Out (&VControlCurveSpline::m_out);
    return table;
}

float VControlCurveSpline::Curve::richardsMagicFormula (float t, float p)
{
    if (p == 0.0f)
        return t;
    if (t < 0.0f)
        return -richardsMagicFormula (-t, p);
    const float tt = p < 0.0f ? 1.0f - t : t;
    const float a = std::fabs (p);
    const float k = -1.9f * a / (a + 1.0f);
    const float r = (tt + k * tt) / (1.0f + k * tt);
    return p < 0.0f ? 1.0f - r : r;
}

void VControlCurveSpline::Voice::Reset()
{
    m_lastInput = 0.0f;
    m_target = 0.0f;
    m_shapeSum = 0.0f;
    m_output = 0.0f;
    m_smoothedGate = 0.0f;
}

float VControlCurveSpline::Voice::curve (float u) const
{
    if (! (u > m_x[0]))
        return m_y[0];
    if (! (u < m_x[3]))
        return m_y[3];
    int k = 1;
    while (k < 3 && ! (u < m_x[k]))
        ++k;
    const int j = k - 1;
    const float t = clampTo ((u - m_x[j]) * m_r[j], 0.0f, 1.0f);
    const float a = m_y[j];
    const float b = m_y[k];
    float p = m_p[j];
    if (a < b)
        p = -p;
    const float w = clampTo (Curve::richardsMagicFormula (t, p), 0.0f, 1.0f);
    return (b - a) * w + a;
}

void VControlCurveSpline::Voice::ProcessBuffer (const SongInfo* info)
{
    // The curve moves once per cell of the control grid, by the rest of the
    // cell; a sub-block that continues the cell keeps its output.
    if (info->m_cellContinues)
        return;
    VControlCurveSpline& node = *m_node;
    const int v = m_voiceIndex;
    const auto in = [&node, v] (int i) { return node.m_in[i].GetVoiceValue (v); };

    const float gain = in (kGain);
    if (v >= 1 && v < info->m_voiceLevels.Count() && std::fabs (info->m_voiceLevels[v]) < 1e-6f)
    {
        writeOut (node, v, m_output);
        return;
    }
    if (node.m_auxIn == nullptr)
    {
        writeOut (node, v, 0.0f);
        return;
    }
    const float input = node.m_auxIn[v];

    m_y[0] = in (kY0);
    m_p[0] = in (kP01);
    m_x[1] = in (kX1);
    m_y[1] = in (kY1);
    m_p[1] = in (kP12);
    m_x[2] = in (kX2);
    m_y[2] = in (kY2);
    m_p[2] = in (kP23);
    m_y[3] = in (kY3);
    const float sum = m_y[0] + m_p[0] + m_x[1] + m_y[1] + m_p[1] + m_x[2] + m_y[2] + m_p[2] + m_y[3];

    const float slewSeconds = fastPow2 (in (kSlew) - 1.0f);
    // fmax's result (a NaN gives the floor) without its library call
    const float slew = slewSeconds > 1e-5f ? slewSeconds : 1e-5f;
    float c = clampTo (cellSeconds (info) / slew, 0.0f, 1.0f);
    const float gate = in (kGate);
    if (gate - m_smoothedGate > 0.01f)
        c = 1.0f;
    m_smoothedGate = 0.1f * gate + 0.9f * m_smoothedGate;

    if (! (sum == m_shapeSum))
    {
        m_r[0] = 1.0f / (m_x[1] - m_x[0]);
        m_r[1] = 1.0f / (m_x[2] - m_x[1]);
        m_r[2] = 1.0f / (m_x[3] - m_x[2]);
        m_shapeSum = sum;
    }

    if (std::fabs (input - m_lastInput) >= 1e-6f)
    {
        m_lastInput = input;
        if (in (kBipolarPitch) > 0.5f)
        {
            const float y = curve (0.5f * input + 0.5f);
            m_target = gain * ((y - 0.5f) + (y - 0.5f));
        }
        else
        {
            const float u = in (kInBipolar) > 0.5f ? std::fabs (input) : input;
            m_target = gain * curve (u);
            if (in (kOutBipolar) > 0.5f && ! (input > 0.0f))
                m_target = -m_target;
        }
        m_output = m_output + c * (m_target - m_output);
    }
    else if (std::fabs (m_target - m_output) >= 1e-6f)
        m_output = m_output + c * (m_target - m_output);
    else
        m_target = m_output;
    writeOut (node, v, m_output);
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VControlCurveMap::StateData, VObject, "VControlCurveMap::StateData")
VControlCurveMap::StateData* VControlCurveMap::StateData::New() { return new StateData(); }
void VControlCurveMap::StateData::InitializeClass() {}
void VControlCurveMap::StateData::UninitializeClass() {}

VControlCurveMap::StateData::StateData() : VObject (TheClass())
{
    for (int i = 0; i < kPoints; ++i)
        m_values[i] = static_cast<float> (i) / 255.0f;
}

VControlCurveMap::StateData::StateData (const StateData& other) : VObject (other)
{
    std::memcpy (m_values, other.m_values, sizeof (m_values));
}

V_IMPLEMENT_CLASS (VControlCurveMap, VDSPNode)

VControlCurveMap::VControlCurveMap() : VDSPNodeTmplStateful (TheClass()), m_out ("Out")
{
    m_in[kIn] = SPortControlIn ("In", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[kQuantize] = SPortControlIn ("Quantize", 10.0f, 2.0f, 10.0f, sc_double);
    m_in[kSlew] = SPortControlIn ("Slew", "1ms", "1ms", "500ms", sc_time_log);
    m_in[kYQuantize] = SPortControlIn ("Y-Quantize", 10.0f, 2.0f, 10.0f, sc_double);
    m_in[kInBipolar] = SPortControlIn ("InBipolar", 0.0f, 0.0f, 1.0f, sc_switch);
    m_in[kOutBipolar] = SPortControlIn ("OutBipolar", 0.0f, 0.0f, 1.0f, sc_switch);
    for (int i = 0; i < kPoints; ++i)
        m_table[i] = static_cast<float> (i) / 255.0f;
}

VControlCurveMap& VControlCurveMap::operator= (const VControlCurveMap& other)
{
    if (this != &other)
    {
        VDSPNodeTmplStateful::operator= (other);
        for (int i = 0; i < kInputCount; ++i)
            m_in[i] = other.m_in[i];
        m_out.SetName (other.m_out.GetName());
        m_auxGain = other.m_auxGain;
        std::memcpy (m_table, other.m_table, sizeof (m_table));
    }
    return *this;
}

const VDSPPortTable<VControlCurveMap>& VControlCurveMap::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlCurveMap>().In (&VControlCurveMap::m_in).Out (&VControlCurveMap::m_out);
    return table;
}

bool VControlCurveMap::GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const
{
    strings.m_params.RemoveAllObjects();
    const auto* data = state != nullptr ? dynamic_cast<const StateData*> (state->m_payload.get()) : nullptr;
    const StateData defaults;
    const float* values = data != nullptr ? data->m_values : defaults.m_values;
    char name[16];
    char value[64];
    for (int i = 0; i < kPoints; ++i)
    {
        std::snprintf (name, sizeof (name), "C1_%d", i);
        std::snprintf (value, sizeof (value), "%f", static_cast<double> (values[i]));
        strings.AddParam (name, value);
    }
    return true;
}

VObjectRef<DSPNodeState> VControlCurveMap::GetStateFromStrings (const DSPStringState* strings)
{
    if (strings == nullptr || strings->m_params.Count() == 0)
        return {};
    VObjectRef<DSPNodeState> state;
    state.adopt (new DSPNodeState (this));
    auto* data = new StateData();
    state->m_payload.adopt (data);

    const int count = strings->m_params.Count();
    if (count < kPoints)
    {
        VLog::Trace ("VControlCurveMap: the saved curve has %d of %d values; the default curve is kept\n", count, kPoints);
        return state;
    }
    for (int i = 0; i < kPoints; ++i)
    {
        const DSPParamTuple* tuple = strings->m_params[i];
        const char* text = tuple != nullptr ? tuple->m_value.CString() : "";
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof (text, &end);
        if (end == text || ! std::isfinite (v))
        {
            VLog::Trace ("VControlCurveMap: curve value %d (\"%s\") is not a number; its default is kept\n", i, text);
            continue;
        }
        data->m_values[i] = v;
    }
    return state;
}

bool VControlCurveMap::DSPEngineUpdateState()
{
    if (! DSPUpdateState())
        return false;
    const auto* data = dynamic_cast<const StateData*> (CurrentState());
    if (data == nullptr)
        return false;
    std::memcpy (m_table, data->m_values, sizeof (m_table));
    return true;
}

void VControlCurveMap::ProcessBuffer (const SongInfo* info)
{
    DSPEngineUpdateState();
    VDSPNodeTmplStateful::ProcessBuffer (info);
}

void VControlCurveMap::Voice::Reset()
{
    m_x = 0.0f;
    m_current = 0.0f;
    m_steps = 16.0f;
    m_levels = 16.0f;
    m_lastIndex = -1;
    m_start = 0.0f;
    m_target = 0.0f;
    m_phase = 0.0f;
}

void VControlCurveMap::Voice::ProcessBuffer (const SongInfo* info)
{
    // Once per cell of the control grid, as the spline.
    if (info->m_cellContinues)
        return;
    VControlCurveMap& node = *m_node;
    const int v = m_voiceIndex;
    const auto in = [&node, v] (int i) { return node.m_in[i].GetVoiceValue (v); };

    float w = in (kIn);
    if (node.m_auxGain != nullptr)
        w *= node.m_auxGain[v];
    m_x = in (kInBipolar) > 0.5f ? (w + 1.0f) * 0.5f : w;
    m_steps = fastPow2 (in (kQuantize));
    m_levels = fastPow2 (in (kYQuantize));

    const float s = 256.0f / m_steps;
    const float position = s * std::floor (m_x * 256.0f / s);
    int index;
    if (! (position >= 0.0f)) // also a value that is not a number
        index = 0;
    else if (position >= 256.0f)
        index = 255;
    else
        index = static_cast<int> (position);

    const float levels = m_levels;
    const auto quantise = [levels] (float y) { return clampTo (std::trunc (y * levels) / levels, 0.0f, 1.0f); };

    bool glide = true;
    if (index != m_lastIndex)
    {
        m_phase = 0.0f;
        m_start = m_current;
        m_target = quantise (node.m_table[index]);
        m_lastIndex = index;
    }
    else if (m_phase >= 1.0f)
    {
        m_start = m_current;
        m_target = quantise (node.m_table[index]);
        m_current = m_target;
        glide = false;
    }
    if (glide)
    {
        const float seconds = fastPow2 (in (kSlew) - 1.0f);
        m_phase = m_phase + (info->m_inverseInternalSampleRate / std::fmax (1e-5f, seconds)) * static_cast<float> (info->m_rampSpan);
        if (m_phase >= 1.0f)
            m_phase = 1.0f;
        m_current = (m_target - m_start) * m_phase + m_start;
    }
    writeOut (node, v, in (kOutBipolar) > 0.5f ? 2.0f * (m_current - 0.5f) : m_current);
}

//==============================================================================
namespace
{
    VClass* (*const kCurveNodeClasses[])() = { &VControlCurveSpline::TheClass, &VControlCurveMap::TheClass,
                                               &VControlCurveMap::StateData::TheClass };

    [[maybe_unused]] const bool g_curveNodesAdded = (AddCurveNodeClasses(), true);
} // namespace

int RegisterCurveNodeClasses()
{
    return RegisterClassList (kCurveNodeClasses, static_cast<int> (sizeof (kCurveNodeClasses) / sizeof (kCurveNodeClasses[0])));
}

void AddCurveNodeClasses() { AddLibraryClassProvider (&RegisterCurveNodeClasses); }
} // namespace VDSP
