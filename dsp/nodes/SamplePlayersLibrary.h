#pragma once

namespace VDSP
{
/** Registers the sample-playing node classes (the drum sample player
    VOscDrumRomple and the multisample grain player VOscMultisample, with
    their state classes) with the class registry now; answers how many
    failed. Each node file also adds itself to the DSP library's class
    registration at static initialisation, so graphs find the classes by name
    after InitializeLibrary. */
int RegisterSamplePlayerClasses();
} // namespace VDSP
