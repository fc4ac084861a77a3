#include "dsp/nodes/ControlNodesLibrary.h"
#include "dsp/nodes/VControlArith.h"
#include "dsp/nodes/VControlSwitch.h"

#include "dsp/framework/VDSPLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Plain float arithmetic for the voice-by-voice form: the same single
        operations, in the same order, as the vector policies. */
    struct ScalarControlOps
    {
        static float add (float a, float b) { return a + b; }
        static float mul (float a, float b) { return a * b; }
    };

    bool fitsVectors (const float* p, int lanes)
    {
        return p != nullptr && reinterpret_cast<std::uintptr_t> (p) % (sizeof (float) * static_cast<size_t> (lanes)) == 0;
    }
} // namespace

//==============================================================================
template <class X, int Inputs>
bool VControlNodeTmpl<X, Inputs>::vectorFormFits (int voicesToProcess) const
{
    const int path = NodeDispatchPath (voicesToProcess);
    if (path < 0)
        return false;
    const int lanes = path >= 3 ? 8 : 4;
    const int voices = voicesToProcess < kDispatchRowLanes ? voicesToProcess : kDispatchRowLanes;
    const int touched = (voices + lanes - 1) / lanes * lanes;
    if (touched > this->m_voiceCount || touched > this->ControlOutValueArray().Count())
        return false;
    if (! fitsVectors (this->ControlOutValueArray().Data(), lanes))
        return false;
    for (int i = 0; i < Inputs; ++i)
        if (! fitsVectors (m_in[i].GetConnection(), lanes))
            return false;
    return true;
}

template <class X, int Inputs>
void VControlNodeTmpl<X, Inputs>::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr || this->Voices() == nullptr)
        return;
    if (! this->m_poly)
    {
        VDSPNodeTmpl<X>::ProcessBuffer (info); // voice 0 alone
        return;
    }
    const int voices = info->m_voicesToProcess;
    if (voices <= 0)
        return;
    if (NodeDispatchPath (voices) < 0)
    {
        // No level this processor can run: the block's voices read 0 rather
        // than what an earlier block left.
        const int n = voices < this->ControlOutValueArray().Count() ? voices : this->ControlOutValueArray().Count();
        for (int v = 0; v < n; ++v)
            this->ControlOutValues (0)[v] = 0.0f;
        return;
    }
    if (vectorFormFits (voices))
        VDSPNodeDispatch<X>::Dispatch (static_cast<X*> (this), info);
    else
        VDSPNodeTmpl<X>::ProcessBuffer (info); // voice by voice, same values
}

template <class X, int Inputs>
void VControlNodeTmpl<X, Inputs>::ReadInputValues (float (&values)[Inputs]) const
{
    for (int i = 0; i < Inputs; ++i)
        values[i] = m_in[i].GetValue();
}

template <class X, int Inputs>
void VControlNodeTmpl<X, Inputs>::ComputeVoice (int voice)
{
    if (voice < 0 || voice >= this->m_voiceCount || voice >= this->ControlOutValueArray().Count())
        return;
    const auto in = [this, voice] (int i) {
        const float* connected = m_in[i].GetConnection();
        return m_in[i].GetValue() + (connected != nullptr ? connected[voice] : 0.0f);
    };
    this->ControlOutValues (0)[voice] = X::template Formula<ScalarControlOps> (static_cast<const X&> (*this), in);
}

template <class X, int Inputs>
void VControlNodeTmpl<X, Inputs>::ComputeVoices (int first, int count)
{
    if constexpr (std::is_base_of_v<VControlSwitchTmpl<X, Inputs - 1>, X>)
    {
        // A switch makes one choice for every voice.
        const int last = std::min ({ first + count, this->m_voiceCount, this->ControlOutValueArray().Count() });
        if (first < 0 || first >= last)
            return;
        const SPortControlIn& chosen = m_in[1 + static_cast<const X&> (*this).SwitchChoice()];
        const float value = chosen.GetValue();
        const float* connected = chosen.GetConnection();
        float* out = this->ControlOutValues (0);
        for (int v = first; v < last; ++v)
            out[v] = value + (connected != nullptr ? connected[v] : 0.0f);
    }
    else
        for (int v = first; v < first + count; ++v)
            ComputeVoice (v);
}

//==============================================================================
template <class X, int Choices>
VControlSwitchTmpl<X, Choices>::VControlSwitchTmpl (VClass* cls) : VControlNodeTmpl<X, Choices + 1> (cls)
{
    m_choices.adopt (new VConvertEnum());
    char name[16];
    for (int i = 0; i < Choices; ++i)
    {
        std::snprintf (name, sizeof (name), "In%d", i + 1);
        m_choices->AppendItem (name);
        this->m_in[i + 1] = SPortControlIn (name, 0.0f, -1.0f, 1.0f, ConvertHelpers::sc_double, nullptr, true);
    }
    this->m_in[0] = SPortControlIn ("Switch", 0, m_choices.get());
}

template <class X, int Choices>
VControlSwitchTmpl<X, Choices>& VControlSwitchTmpl<X, Choices>::operator= (const VControlSwitchTmpl& other)
{
    if (this != &other)
    {
        VControlNodeTmpl<X, Choices + 1>::operator= (other);
        *m_choices = *other.m_choices;
        this->m_in[0].SetConvert (m_choices.get());
    }
    return *this;
}

template <class X, int Choices>
void VControlSwitchTmpl<X, Choices>::UpdateValuesFromStrings (VDSPPortArray* saved)
{
    for (int i = 0; i < Choices; ++i)
        m_choices->UpdateName (i, this->m_in[i + 1].GetName());
    VDSPNode::UpdateValuesFromStrings (saved);
}

template <class X, int Choices>
int VControlSwitchTmpl<X, Choices>::SwitchChoice() const
{
    const SPortControlIn& control = this->m_in[0];
    const float* modulation = control.GetConnection();
    float s = control.GetValue() + (modulation != nullptr ? modulation[0] : 0.0f);
    if (! (s >= 0.0f)) // also a value that is not a number
        s = 0.0f;
    if (s > static_cast<float> (Choices - 1))
        s = static_cast<float> (Choices - 1);
    // Exact in double, so the half-up rule holds whatever the rounding mode.
    return static_cast<int> (std::floor (static_cast<double> (s) + 0.5));
}

//==============================================================================
V_IMPLEMENT_CLASS (VControlConst, VDSPNode)
V_IMPLEMENT_CLASS (VControlAdd2, VDSPNode)
V_IMPLEMENT_CLASS (VControlAdd4, VDSPNode)
V_IMPLEMENT_CLASS (VControlMult2, VDSPNode)
V_IMPLEMENT_CLASS (VControlCubeMult2, VDSPNode)
V_IMPLEMENT_CLASS (VControlSwitch4, VDSPNode)
V_IMPLEMENT_CLASS (VControlSwitch8, VDSPNode)

namespace
{
    /** Inputs "In1".."In<count>": default 0, range 0..1, plain numbers. */
    template <int N>
    void nameUnitInputs (SPortControlIn (&in)[N])
    {
        char name[16];
        for (int i = 0; i < N; ++i)
        {
            std::snprintf (name, sizeof (name), "In%d", i + 1);
            in[i] = SPortControlIn (name, 0.0f, 0.0f, 1.0f, ConvertHelpers::sc_double);
        }
    }
} // namespace

VControlConst::VControlConst() : VControlNodeTmpl (TheClass())
{
    m_in[0] = SPortControlIn ("In", 0.0f, 0.0f, 1.0f, sc_double);
}

VControlAdd2::VControlAdd2() : VControlNodeTmpl (TheClass()) { nameUnitInputs (m_in); }

VControlAdd4::VControlAdd4() : VControlNodeTmpl (TheClass()) { nameUnitInputs (m_in); }

VControlMult2::VControlMult2() : VControlNodeTmpl (TheClass()) { nameUnitInputs (m_in); }

VControlCubeMult2::VControlCubeMult2() : VControlNodeTmpl (TheClass())
{
    nameUnitInputs (m_in);
    // Shown cubed: the texts "0", "-1" and "1" read as 0, -1 and 1.
    m_in[0] = SPortControlIn ("In1", 0.0f, -1.0f, 1.0f, sc_cube);
}

VControlSwitch4::VControlSwitch4() : VControlSwitchTmpl (TheClass()) {}

VControlSwitch8::VControlSwitch8() : VControlSwitchTmpl (TheClass()) {}

V_IMPLEMENT_CLASS (VAudioSwitch4, VDSPNode)
V_IMPLEMENT_CLASS (VControlFXRoute, VDSPNode)

VAudioSwitch4::VAudioSwitch4() : VDSPNodeTmpl (TheClass()), m_output ("Out")
{
    m_choices.adopt (new VConvertEnum());
    char name[16];
    for (int i = 0; i < kChoiceCount; ++i)
    {
        std::snprintf (name, sizeof (name), "In%d", i + 1);
        m_choices->AppendItem (name);
        m_inputs[i].SetName (name);
    }
    m_switch = SPortControlIn ("Switch", 0, m_choices.get());
}

VAudioSwitch4& VAudioSwitch4::operator= (const VAudioSwitch4& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        *m_choices = *other.m_choices;
        for (int i = 0; i < kChoiceCount; ++i)
            m_inputs[i] = other.m_inputs[i];
        m_output.SetName (other.m_output.GetName());
        m_switch = other.m_switch;
        m_switch.SetConvert (m_choices.get());
    }
    return *this;
}

const VDSPPortTable<VAudioSwitch4>& VAudioSwitch4::GetPortTable()
{
    static const auto table = VDSPPortTable<VAudioSwitch4>()
                                  .In (&VAudioSwitch4::m_inputs)
                                  .Out (&VAudioSwitch4::m_output)
                                  .In (&VAudioSwitch4::m_switch);
    return table;
}

void VAudioSwitch4::UpdateValuesFromStrings (VDSPPortArray* saved)
{
    for (int i = 0; i < kChoiceCount; ++i)
        m_choices->UpdateName (i, m_inputs[i].GetName());
    VDSPNode::UpdateValuesFromStrings (saved);
}

int VAudioSwitch4::SwitchChoice (int voice) const
{
    float s = m_switch.GetVoiceValue (voice);
    const float lo = m_switch.GetMin();
    const float hi = m_switch.GetMax();
    if (! (s >= lo)) // also a value that is not a number
        s = lo;
    if (s > hi)
        s = hi;
    const int k = static_cast<int> (std::floor (static_cast<double> (s) + 0.5));
    return k < 0 ? 0 : (k > kChoiceCount - 1 ? kChoiceCount - 1 : k);
}

void VAudioSwitch4::Voice::ProcessBuffer (const SongInfo* info)
{
    VAudioSwitch4& node = *m_node;
    const int v = m_voiceIndex;
    const SPortAudioIn& in = node.m_inputs[node.SwitchChoice (v)];
    float* out = node.m_output.m_buffer;
    if (out == nullptr || in.m_input == out)
        return;
    const float* from = in.m_input != nullptr ? in.m_input : info->m_silentBuffer.Data();
    int samples = info->m_blockLength;
    samples = samples < info->m_blockLengthMax ? samples : info->m_blockLengthMax;
    if (! node.IsPoly())
    {
        for (int n = 0; n < samples; ++n)
            out[n] = from[n];
        return;
    }
    const size_t stride = static_cast<size_t> (node.AllocatedVoiceCount());
    if (v >= node.AllocatedVoiceCount())
        return;
    for (int n = 0; n < samples; ++n)
    {
        const size_t at = static_cast<size_t> (n) * stride + static_cast<size_t> (v);
        out[at] = from[at];
    }
}

VControlFXRoute::VControlFXRoute() : VDSPNodeTmpl (TheClass()), m_out ("Out")
{
    m_in[0] = SPortControlIn ("AuxMode1", "off", "off", "on", sc_switch);
    m_in[1] = SPortControlIn ("AuxMode2", "off", "off", "on", sc_switch);
    m_in[2] = SPortControlIn ("Level1", "0%", "0%", "100%", sc_percentage);
    m_in[3] = SPortControlIn ("Level2", "0%", "0%", "100%", sc_percentage);
}

VControlFXRoute& VControlFXRoute::operator= (const VControlFXRoute& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        for (int i = 0; i < 4; ++i)
            m_in[i] = other.m_in[i];
        m_out.SetName (other.m_out.GetName());
    }
    return *this;
}

const VDSPPortTable<VControlFXRoute>& VControlFXRoute::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlFXRoute>().In (&VControlFXRoute::m_in).Out (&VControlFXRoute::m_out);
    return table;
}

template class VControlNodeTmpl<VControlConst, 1>;
template class VControlNodeTmpl<VControlAdd2, 2>;
template class VControlNodeTmpl<VControlAdd4, 4>;
template class VControlNodeTmpl<VControlMult2, 2>;
template class VControlNodeTmpl<VControlCubeMult2, 2>;
template class VControlNodeTmpl<VControlSwitch4, 5>;
template class VControlNodeTmpl<VControlSwitch8, 11>;
template class VControlSwitchTmpl<VControlSwitch4, 4>;
template class VControlSwitchTmpl<VControlSwitch8, 10>;

//==============================================================================
namespace
{
    using ClassFn = VClass* (*)();

    const ClassFn kControlNodeClasses[] = {
        &VControlConst::TheClass,   &VControlAdd2::TheClass,    &VControlAdd4::TheClass, &VControlMult2::TheClass,
        &VControlCubeMult2::TheClass, &VControlSwitch4::TheClass, &VControlSwitch8::TheClass,
        &VAudioSwitch4::TheClass,   &VControlFXRoute::TheClass,
    };

    /** Joins the registration as soon as this library is part of a program. */
    [[maybe_unused]] const bool g_added = (AddControlNodeClasses(), true);
} // namespace

int RegisterControlNodeClasses()
{
    return RegisterClassList (kControlNodeClasses,
                              static_cast<int> (sizeof (kControlNodeClasses) / sizeof (kControlNodeClasses[0])));
}

void AddControlNodeClasses() { AddLibraryClassProvider (&RegisterControlNodeClasses); }
} // namespace VDSP
