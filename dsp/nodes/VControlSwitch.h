#pragma once

// Control switches: "Out" of every voice is one of the selectable inputs, with
// that voice's own modulation. The choice is made once per block from the
// "Switch" value plus voice 0's modulation of it: floor(clamp(s, 0, N - 1) + 0.5).

#include "dsp/framework/VConvertEnum.h"
#include "dsp/nodes/VControlNodeTmpl.h"

namespace VDSP
{
/** A switch over Choices inputs "In1".."In<Choices>"; control input 0 is
    "Switch", a choice among them through the node's own choice list. */
template <class X, int Choices>
class VControlSwitchTmpl : public VControlNodeTmpl<X, Choices + 1>
{
public:
    static constexpr int kChoiceCount = Choices;

    explicit VControlSwitchTmpl (VFoundation::VClass* cls);
    /** Copies the ports and the choice names; "Switch" keeps this node's own list. */
    VControlSwitchTmpl& operator= (const VControlSwitchTmpl& other);

    /** Names each choice after its input's current name, then applies the
        saved texts. */
    void UpdateValuesFromStrings (VDSPPortArray* saved) override;

    /** The selected input, 0 to Choices - 1 (0 for a switch value that is not
        a number). Out of line: the vector workers of every level call it. */
    int SwitchChoice() const;
    /** The choice list of "Switch". */
    const VConvertEnum& GetChoiceList() const { return *m_choices; }

    template <class Ops, class In>
    static auto Formula (const X& node, const In& in)
    {
        return in (1 + node.SwitchChoice());
    }

private:
    VFoundation::VObjectRef<VConvertEnum> m_choices;
};

/** Four-way control switch. */
class VControlSwitch4 : public VControlSwitchTmpl<VControlSwitch4, 4>
{
    V_DECLARE_CLASS (VControlSwitch4)
    VControlSwitch4();
    const char* GetDescriptorString() const override { return "Morvantix/Switch/C-Switch4"; }
};

/** Ten-way control switch ("In1".."In10"). */
class VControlSwitch8 : public VControlSwitchTmpl<VControlSwitch8, 10>
{
    V_DECLARE_CLASS (VControlSwitch8)
    VControlSwitch8();
    const char* GetDescriptorString() const override { return "Morvantix/Switch/C-Switch8"; }
};

/** Audio switch: "Out" of every voice is one of the audio inputs "In1".."In4",
    chosen per voice by "Switch" plus that voice's modulation, within the
    port's current range. */
class VAudioSwitch4 : public VDSPNodeTmpl<VAudioSwitch4>
{
    V_DECLARE_CLASS (VAudioSwitch4)
    static constexpr int kChoiceCount = 4;

    VAudioSwitch4();
    /** Copies the ports and the choice names; "Switch" keeps this node's own list. */
    VAudioSwitch4& operator= (const VAudioSwitch4& other);

    const char* GetDescriptorString() const override { return "Morvantix/Switch/A-Switch4"; }
    static const VDSPPortTable<VAudioSwitch4>& GetPortTable();
    /** Names each choice after its audio input's current name, then applies
        the saved texts. */
    void UpdateValuesFromStrings (VDSPPortArray* saved) override;

    const VConvertEnum& GetChoiceList() const { return *m_choices; }
    /** The input voice v takes, 0 to 3. */
    int SwitchChoice (int voice) const;

    class Voice : public VDSPVoiceTmpl<VAudioSwitch4>
    {
    public:
        void ProcessBuffer (const SongInfo* info);
    };

private:
    VFoundation::VObjectRef<VConvertEnum> m_choices;
    SPortAudioIn m_inputs[kChoiceCount];
    SPortAudioOut m_output;
    SPortControlIn m_switch;
};

/** The storage of the two effect sends' routing: "AuxMode1", "AuxMode2",
    "Level1", "Level2". Computes nothing; "Out" stays 0. */
class VControlFXRoute : public VDSPNodeTmpl<VControlFXRoute>
{
    V_DECLARE_CLASS (VControlFXRoute)
    VControlFXRoute();
    VControlFXRoute& operator= (const VControlFXRoute& other);

    const char* GetDescriptorString() const override { return "Morvantix/Switch/C-FXRoute"; }
    static const VDSPPortTable<VControlFXRoute>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VControlFXRoute>
    {
    public:
        void ProcessBuffer (const SongInfo*) {}
    };

private:
    SPortControlIn m_in[4];
    SPortControlOut m_out;
};
} // namespace VDSP
