#pragma once

namespace VDSP
{
/** Adds VFilterCS80 to the DSP library's class registration, so that graphs
    can create it by name after InitializeLibrary. The library does this
    itself at static initialisation whenever this family is linked; calling
    it again is harmless. */
void AddFilterCS80Classes();

/** Registers the family's classes now; answers how many failed. */
int RegisterFilterCS80Classes();
} // namespace VDSP
