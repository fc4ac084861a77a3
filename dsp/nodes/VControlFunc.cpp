#include "dsp/nodes/VControlFunc.h"

#include "dsp/framework/VDSPLibrary.h"

#include <cmath>
#include <cstdint>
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

    std::uint32_t bitsOf (float f)
    {
        std::uint32_t b;
        std::memcpy (&b, &f, sizeof (b));
        return b;
    }

    float fromBits (std::uint32_t b)
    {
        float f;
        std::memcpy (&f, &b, sizeof (f));
        return f;
    }

    float fastPow2 (float x)
    {
        x = clampTo (x, -126.0f, 126.0f);
        const float i = std::floor (x);
        const float f = x - i;
        const float m = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
        return fromBits (static_cast<std::uint32_t> (static_cast<std::int32_t> (bitsOf (m)) + (static_cast<std::int32_t> (i) << 23)));
    }

    /** floor(clamp(m, 0, last) + 0.5); 0 for a value that is not a number. */
    int modeIndex (float m, int last)
    {
        if (! (m >= 0.0f))
            return 0;
        if (m > static_cast<float> (last))
            m = static_cast<float> (last);
        return static_cast<int> (std::floor (static_cast<double> (m) + 0.5));
    }

    /** Truncation toward zero into 32 bits, held inside the int range. */
    std::int32_t toInt32 (float x)
    {
        if (! (x > -2147483520.0f))
            return x < 0.0f ? -2147483520 : 0; // also a value that is not a number
        if (x > 2147483520.0f)
            return 2147483520;
        return static_cast<std::int32_t> (x);
    }

    float safeDivisor (float d) { return std::fabs (d) < 0.000001f ? 0.000001f : d; }

    constexpr float kTwoPi = 6.2831855f;
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VControlFunc1::ConvertMode, VConvertEnum, "VControlFunc1::ConvertMode")
VControlFunc1::ConvertMode* VControlFunc1::ConvertMode::New() { return new ConvertMode(); }
void VControlFunc1::ConvertMode::InitializeClass() {}
void VControlFunc1::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VControlFunc1::ConvertMode::s_ConvertMode { nullptr };

VControlFunc1::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* text : { "a", "-a", "1-a", "(a+1)/2", "2*a-1", "|a|", "max(0,a)", "min(1,a)", "clipf(-1,a,1)",
                              "clipf(0,a,1)", "mod(-1,a,1)", "mod(0,a,1)", "sat(a)", "a^2", "(|a|)^1/2", "a^3", "2^a-1",
                              "log(|a|+1)", "1/(|a|+1)", "a/(|a|+1)", "sinf(a)", "cosf(a)", "tanhf(a)", "sign(a)",
                              "round(a)", "floor(a)", "dir(a)" })
        AppendItem (text);
}

VControlFunc1::ConvertMode* VControlFunc1::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS (VControlFunc1, VDSPNode)

VControlFunc1::VControlFunc1() : VDSPNodeTmpl (TheClass())
{
    m_in[0] = SPortControlIn ("Mode", 0, ConvertMode::GetConvertor());
    m_in[1] = SPortControlIn ("a", 0.0f, 0.0f, 1.0f, sc_double);
}

VControlFunc1& VControlFunc1::operator= (const VControlFunc1& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        for (int i = 0; i < 2; ++i)
            m_in[i] = other.m_in[i];
        m_out.SetName (other.m_out.GetName());
    }
    return *this;
}

const VDSPPortTable<VControlFunc1>& VControlFunc1::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlFunc1>().In (&VControlFunc1::m_in).Out (&VControlFunc1::m_out);
    return table;
}

float VControlFunc1::Evaluate (int index, float a, float& previous)
{
    const float s = std::signbit (a) ? -1.0f : 1.0f;
    switch (index)
    {
        case 0: return a;
        case 1: return -a;
        case 2: return 1.0f - a;
        case 3: return 0.5f * a + 0.5f;
        case 4: return (a + a) - 1.0f;
        case 5: return std::fabs (a);
        case 6: return a > 0.0f ? a : 0.0f;
        case 7: return a < 1.0f ? a : 1.0f;
        case 8: return clampTo (a, -1.0f, 1.0f);
        case 9: return clampTo (a, 0.0f, 1.0f);
        case 10: return a - 2.0f * std::floor (0.5f * a + 0.5f);
        case 11: return a - std::floor (a);
        case 12:
        {
            const float x = clampTo (a, -1.5f, 1.5f);
            return x + -0.14814815f * (x * x * x);
        }
        case 13: return a * a;
        case 14:
        {
            const float m = std::fabs (a);
            const float y = fromBits ((0xBE6A3000u - bitsOf (m)) >> 1);
            const float x = m * y;
            return s * (1.5f * x - 0.5f * y * x * x);
        }
        case 15: return a * (a * a);
        case 16: return fastPow2 (a) - 1.0f;
        case 17:
        {
            int e = 0;
            const double mantissa = std::frexp (static_cast<double> (std::fabs (a) + 1.0f), &e); // 0.5 .. 1
            const double M = mantissa * 2.0;
            const double exponent = static_cast<double> (e - 1);
            return static_cast<float> (s * ((((0.15468106 * M - 1.0388360) * M + 3.0337445) * M) + (exponent - 2.1495896)));
        }
        case 18: return s / (std::fabs (a) + 1.0f);
        case 19: return a / (std::fabs (a) + 1.0f);
        case 20: return std::sin (kTwoPi * a);
        case 21: return std::cos (kTwoPi * a);
        case 22: return std::tanh (kTwoPi * a);
        case 23: return s;
        case 24: return std::floor (a + 0.5f);
        case 25: return std::trunc (a);
        case 26:
        {
            const float d = std::signbit (a - previous) ? -1.0f : 1.0f;
            previous = a;
            return d;
        }
        default: return 0.0f;
    }
}

void VControlFunc1::Voice::ProcessBuffer (const SongInfo*)
{
    VControlFunc1& node = *m_node;
    const int v = m_voiceIndex;
    if (v >= node.AllocatedVoiceCount())
        return;
    const float m = node.m_in[0].GetVoiceValue (v);
    if (! (m == m_lastMode))
    {
        m_lastMode = m;
        const int index = modeIndex (m, kModeCount - 1);
        if (index != m_index)
        {
            m_previous = 0.0f;
            m_index = index;
        }
    }
    node.ControlOutValues (0)[v] = Evaluate (m_index, node.m_in[1].GetVoiceValue (v), m_previous);
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VControlFunc2::ConvertMode, VConvertEnum, "VControlFunc2::ConvertMode")
VControlFunc2::ConvertMode* VControlFunc2::ConvertMode::New() { return new ConvertMode(); }
void VControlFunc2::ConvertMode::InitializeClass() {}
void VControlFunc2::ConvertMode::UninitializeClass() {}
std::atomic<VObject*> VControlFunc2::ConvertMode::s_ConvertMode { nullptr };

VControlFunc2::ConvertMode::ConvertMode() : VConvertEnum (TheClass())
{
    for (const char* text : { "Off", "A", "B", "A+B", "A-B", "A*B", "A/B", "|A|+|B|", "|A|-|B|", "|A|*|B|", "|A|/|B|",
                              "A+(-B)", "(-A)+B", "Diff(A,B)", "A^B", "|A-B|", "Min(A,B)", "Max(A,B)", "B/(1-A)",
                              "A*(B-Y)", "(A+B)^2", "Sin(A+B)", "Cos(A+B)", "A&B", "A|B", "A*(Y+B)", "(A*Y)+B",
                              "((A*-1)*Y)+B", "(Y-A)*(Y+B)", "A*|Y+B|", "SnH B on A", "SnH B on ~A", "Track B on A",
                              "Track B on ~A" })
        AppendItem (text);
}

VControlFunc2::ConvertMode* VControlFunc2::ConvertMode::GetConvertor() { return GetSharedConverter<ConvertMode> (s_ConvertMode); }

V_IMPLEMENT_CLASS (VControlFunc2, VDSPNode)

VControlFunc2::VControlFunc2() : VDSPNodeTmpl (TheClass())
{
    m_in[0] = SPortControlIn ("Mode", 0, ConvertMode::GetConvertor());
    m_in[1] = SPortControlIn ("In1", 0.0f, 0.0f, 1.0f, sc_double);
    m_in[2] = SPortControlIn ("In2", 0.0f, 0.0f, 1.0f, sc_double);
}

VControlFunc2& VControlFunc2::operator= (const VControlFunc2& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        for (int i = 0; i < 3; ++i)
            m_in[i] = other.m_in[i];
        m_out.SetName (other.m_out.GetName());
    }
    return *this;
}

const VDSPPortTable<VControlFunc2>& VControlFunc2::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlFunc2>().In (&VControlFunc2::m_in).Out (&VControlFunc2::m_out);
    return table;
}

float VControlFunc2::Evaluate (int index, float a, float b, float y)
{
    switch (index)
    {
        case 1: return a;
        case 2: return b;
        case 3: return a + b;
        case 4: return a - b;
        case 5: return a * b;
        case 6: return a / (std::fabs (b) < 0.000001f ? 0.000001f : b);
        case 7: return std::fabs (a) + std::fabs (b);
        case 8: return std::fabs (a) - std::fabs (b);
        case 9: return std::fabs (a) * std::fabs (b);
        case 10: return std::fabs (a) / (std::fabs (b) < 0.000001f ? 0.000001f : std::fabs (b));
        case 11: return a - b;
        case 12: return b - a;
        case 13: return std::fabs (a - b);
        case 14: return std::pow (a, b);
        case 15: return std::fabs (a - b);
        case 16: return a < b ? a : b;
        case 17: return a > b ? a : b;
        case 18: return b / safeDivisor (1.0f - a);
        case 19: return a * (b - y);
        case 20: return (a + b) * (a + b);
        case 21: return std::sin (a + b);
        case 22: return std::cos (a + b);
        case 23: return static_cast<float> (toInt32 (127.0f * a) & toInt32 (127.0f * b)) / 127.0f;
        case 24: return static_cast<float> (toInt32 (127.0f * a) | toInt32 (127.0f * b)) / 127.0f;
        case 25: return clampTo (a * (b + y), 0.0f, 1.0f);
        case 26: return clampTo (b + a * y, 0.0f, 1.0f);
        case 27: return clampTo (b - a * y, 0.0f, 1.0f);
        case 28: return clampTo ((b + y) * (a - y + 0.25f), 0.0f, 1.0f);
        case 29: return clampTo (a * (b + std::fabs (y)), 0.0f, 1.0f);
        case 30: return a > 0.5f ? b : y;
        case 31: return a <= 0.5f ? b : y;
        case 32: return a > 0.5f ? b : 0.0f;
        case 33: return a <= 0.5f ? b : 0.0f;
        default: return 0.0f;
    }
}

void VControlFunc2::Voice::ProcessBuffer (const SongInfo*)
{
    VControlFunc2& node = *m_node;
    const int v = m_voiceIndex;
    if (v >= node.AllocatedVoiceCount())
        return;
    const int index = modeIndex (node.m_in[0].GetVoiceValue (v), kModeCount - 1);
    m_y = Evaluate (index, node.m_in[1].GetVoiceValue (v), node.m_in[2].GetVoiceValue (v), m_y);
    node.ControlOutValues (0)[v] = m_y;
}

//==============================================================================
V_IMPLEMENT_CLASS (VControlEuclid, VDSPNode)

VControlEuclid::VControlEuclid() : VDSPNodeTmpl (TheClass())
{
    m_in[kInX] = SPortControlIn ("In_X", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kInY] = SPortControlIn ("In_Y", 0.0f, 0.0f, 1.0f, sc_percentage);
    m_in[kAdjustX] = SPortControlIn ("Adjust_X", 0.0f, -1.0f, 1.0f, sc_percentage);
    m_in[kAdjustY] = SPortControlIn ("Adjust_Y", 0.0f, -1.0f, 1.0f, sc_percentage);
    m_in[kSlew] = SPortControlIn ("Slew", 0.6f, 0.0f, 1.0f, sc_percentage);
    m_in[kDamping] = SPortControlIn ("Damping", 0.85f, 0.0f, 1.0f, sc_percentage);
    m_in[kTimeConstant] = SPortControlIn ("TimeConstant", 0.6f, 0.0f, 1.0f, sc_percentage);
    const char* const outs[kOutputCount] = { "OutX", "OutY", "OutRadius", "OutAngle" };
    for (int i = 0; i < kOutputCount; ++i)
        m_out[i].SetName (outs[i]);
}

VControlEuclid& VControlEuclid::operator= (const VControlEuclid& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        for (int i = 0; i < kInputCount; ++i)
            m_in[i] = other.m_in[i];
        for (int i = 0; i < kOutputCount; ++i)
            m_out[i].SetName (other.m_out[i].GetName());
    }
    return *this;
}

const VDSPPortTable<VControlEuclid>& VControlEuclid::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlEuclid>().In (&VControlEuclid::m_in).Out (&VControlEuclid::m_out);
    return table;
}

void VControlEuclid::Voice::Reset()
{
    m_targetX = m_targetY = 0.5f;
    m_x = m_y = 0.5f;
    m_velocityX = m_velocityY = 0.0f;
}

void VControlEuclid::Voice::ProcessBuffer (const SongInfo* info)
{
    VControlEuclid& node = *m_node;
    const int v = m_voiceIndex;
    if (v >= node.AllocatedVoiceCount())
        return;
    const auto in = [&node, v] (int i) { return node.m_in[i].GetVoiceValue (v); };

    // The point moves once per cell of the control grid, by the rest of the
    // cell; a sub-block that continues the cell keeps its outputs.
    if (info->m_cellContinues)
        return;
    const float d = info->m_inverseInternalSampleRate * static_cast<float> (info->m_rampSpan);
    const float h = std::pow (10.0f, 2.0f * clampTo (in (kTimeConstant), 0.0f, 1.0f)) * d;
    m_targetX = clampTo (in (kInX) + 0.5f * in (kAdjustX), 0.0f, 1.0f);
    m_targetY = clampTo (in (kInY) + 0.5f * in (kAdjustY), 0.0f, 1.0f);
    const float dx = m_targetX - m_x;
    const float dy = m_targetY - m_y;
    const float k = (1.0f - clampTo (in (kSlew), 0.0f, 1.0f)) + 0.02f;
    const float pull = std::sqrt (dx * dx + dy * dy) * k * h;
    const float fx = clampTo (std::fabs (dx) / (std::fabs (dy) + std::fabs (dx) + 0.0000001f), 0.0f, 1.0f);
    const float fy = 1.0f - fx;
    m_velocityX = m_velocityX + fx * pull * (m_x < m_targetX ? 1.0f : -1.0f);
    m_velocityY = m_velocityY + fy * pull * (m_y < m_targetY ? 1.0f : -1.0f);
    const float damping = clampTo (in (kDamping), 0.0f, 1.0f);
    const float D = damping * damping;
    m_velocityX = m_velocityX - m_velocityX * D * h;
    m_velocityY = m_velocityY - D * m_velocityY * h;
    const float g = 1.0f - 100.0f * info->m_inverseInternalSampleRate;
    if (std::fabs (m_velocityY) > 0.1f)
        m_velocityY = g * m_velocityY;
    if (std::fabs (m_velocityX) > 0.1f)
        m_velocityX = g * m_velocityX;
    m_x = m_x + m_velocityX * h;
    m_y = m_y + m_velocityY * h;

    const float cx = (m_x - 0.5f) * 1.41f;
    const float cy = (m_y - 0.5f) * 1.41f;
    node.ControlOutValues (kOutX)[v] = clampTo (m_x, -2.0f, 2.0f);
    node.ControlOutValues (kOutY)[v] = clampTo (m_y, -2.0f, 2.0f);
    node.ControlOutValues (kOutRadius)[v] = clampTo (std::sqrt (cx * cx + cy * cy), -2.0f, 2.0f);
    node.ControlOutValues (kOutAngle)[v] = clampTo (std::atan2 (cy, cx) / 3.1415927f, -2.0f, 2.0f);
}

//==============================================================================
namespace
{
    VClass* (*const kFormulaClasses[])() = { &VControlFunc1::ConvertMode::TheClass, &VControlFunc1::TheClass,
                                             &VControlFunc2::ConvertMode::TheClass, &VControlFunc2::TheClass,
                                             &VControlEuclid::TheClass };

    [[maybe_unused]] const bool g_formulaNodesAdded = (AddFormulaNodeClasses(), true);
} // namespace

int RegisterFormulaNodeClasses()
{
    return RegisterClassList (kFormulaClasses, static_cast<int> (sizeof (kFormulaClasses) / sizeof (kFormulaClasses[0])));
}

void AddFormulaNodeClasses() { AddLibraryClassProvider (&RegisterFormulaNodeClasses); }
} // namespace VDSP
