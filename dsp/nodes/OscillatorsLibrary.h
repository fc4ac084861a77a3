#pragma once

namespace VDSP
{
/** Adds the oscillator nodes (VOscDrum, VOscCS80, VOscFMArray, VOscMultiD and
    the choice lists of the first two) to the DSP library's class
    registration, so that graphs can create them by name after
    InitializeLibrary. Each oscillator's source does this at static
    initialisation when it is linked; calling it again is harmless. */
void AddOscillatorClasses();

/** Registers the oscillator classes now; answers how many have no record. */
int RegisterOscillatorClasses();
} // namespace VDSP
