#pragma once

namespace VDSP
{
/** Adds the amplifiers (VAmpM, VAmpS, VAmpGainS, VAmpOTAD, VAmpOTADS, in that
    order) and the drum voice mixers (VAudioMixDSyn with its band-type list,
    VAudioMixDPost) to the DSP library's class registration, so that graphs
    can create them by name after InitializeLibrary. The library does this
    itself at static initialisation whenever these nodes are linked; calling it
    again is harmless. */
void AddAmplifierClasses();

/** Registers the amplifier and mixer classes now; answers how many have no record. */
int RegisterAmplifierClasses();
} // namespace VDSP
