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
} // namespace VDSP
