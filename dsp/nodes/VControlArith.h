#pragma once

// Arithmetic control nodes: a constant with offset input, a two-input and a
// four-input adder, a two-input multiplier and a multiplier whose first factor
// is cubed. One value per voice per block; port values are never clamped, so
// values outside a port's range pass unchanged through connections.

#include "dsp/nodes/VControlNodeTmpl.h"

namespace VDSP
{
/** "Out" = "In". */
class VControlConst : public VControlNodeTmpl<VControlConst, 1>
{
    V_DECLARE_CLASS (VControlConst)
    VControlConst();
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-Const"; }

    template <class Ops, class In>
    static auto Formula (const VControlConst&, const In& in)
    {
        return in (0);
    }
};

/** "Out" = "In1" + "In2". */
class VControlAdd2 : public VControlNodeTmpl<VControlAdd2, 2>
{
    V_DECLARE_CLASS (VControlAdd2)
    VControlAdd2();
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-Add2"; }

    template <class Ops, class In>
    static auto Formula (const VControlAdd2&, const In& in)
    {
        return Ops::add (in (0), in (1));
    }
};

/** "Out" = (("In1" + "In2") + "In3") + "In4", summed in port order. */
class VControlAdd4 : public VControlNodeTmpl<VControlAdd4, 4>
{
    V_DECLARE_CLASS (VControlAdd4)
    VControlAdd4();
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-Add4"; }

    template <class Ops, class In>
    static auto Formula (const VControlAdd4&, const In& in)
    {
        return Ops::add (Ops::add (Ops::add (in (0), in (1)), in (2)), in (3));
    }
};

/** "Out" = "In1" x "In2". */
class VControlMult2 : public VControlNodeTmpl<VControlMult2, 2>
{
    V_DECLARE_CLASS (VControlMult2)
    VControlMult2();
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-Mult2"; }

    template <class Ops, class In>
    static auto Formula (const VControlMult2&, const In& in)
    {
        return Ops::mul (in (0), in (1));
    }
};

/** "Out" = (("In1" x "In1") x "In1") x "In2": the displayed value of "In1"
    (shown cubed) times "In2". */
class VControlCubeMult2 : public VControlNodeTmpl<VControlCubeMult2, 2>
{
    V_DECLARE_CLASS (VControlCubeMult2)
    VControlCubeMult2();
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-CubeMult2"; }

    template <class Ops, class In>
    static auto Formula (const VControlCubeMult2&, const In& in)
    {
        const auto a = in (0);
        return Ops::mul (Ops::mul (Ops::mul (a, a), a), in (1));
    }
};
} // namespace VDSP
