#pragma once

namespace VDSP
{
/** Adds the control nodes (VControlConst, VControlAdd2, VControlAdd4,
    VControlMult2, VControlCubeMult2, VControlSwitch4, VControlSwitch8,
    VAudioSwitch4, VControlFXRoute) to the
    DSP library's class registration, so that graphs can create them by name
    after InitializeLibrary. The library does this itself at static
    initialisation whenever this file is linked; calling it again is harmless. */
void AddControlNodeClasses();

/** Registers the control node classes now; answers how many failed. */
int RegisterControlNodeClasses();
} // namespace VDSP
