#pragma once

namespace VDSP
{
/** Adds the Velmar filter (VFilterVelmar2 and its mode list) to the DSP
    library's class registration, so that graphs can create it by name after
    InitializeLibrary. The library does this itself at static initialisation
    whenever this file is linked; calling it again is harmless. */
void AddFilterVelmarClasses();

/** Registers the Velmar filter's classes now; answers how many failed. */
int RegisterFilterVelmarClasses();
} // namespace VDSP
