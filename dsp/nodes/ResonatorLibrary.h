#pragma once

namespace VDSP
{
/** Adds the string-resonator filter VFilterString to the DSP library's class
    registration (and installs the stereo pair an insert slot runs it as), so
    that graphs and slots can create it by name after InitializeLibrary. The
    library does this itself at static initialisation whenever this family is
    linked; calling it again is harmless. */
void AddResonatorClasses();

/** Registers the family's classes now; answers how many failed. */
int RegisterResonatorClasses();
} // namespace VDSP
