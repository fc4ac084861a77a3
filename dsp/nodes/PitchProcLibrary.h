#pragma once

namespace VDSP
{
/** Adds the pitch processor (VControlPitchProc) to the DSP library's class
    registration, so that graphs can create it by name after
    InitializeLibrary. The library does this itself at static initialisation
    whenever this file is linked; calling it again is harmless. */
void AddPitchProcClasses();

/** Registers the pitch processor's classes now; answers how many failed. */
int RegisterPitchProcClasses();
} // namespace VDSP
