#pragma once

namespace VDSP
{
/** Adds the Quorin filter (VFilterQuorin2 and its choice lists) to the DSP
    library's class registration, so that graphs can create it by name after
    InitializeLibrary. The library does this itself at static initialisation
    whenever this file is linked; calling it again is harmless. */
void AddFilterQuorinClasses();

/** Registers the Quorin filter's classes now; answers how many failed. */
int RegisterFilterQuorinClasses();
} // namespace VDSP
