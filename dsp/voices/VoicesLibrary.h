#pragma once

namespace VDSP
{
/** Adds the voice library's classes (the MIDI-in root with its choice lists
    and state, the graph input and output nodes, the graph root) to the DSP
    library's class registration, so that InitializeLibrary registers them by
    name at every start. The library does this itself at static
    initialisation whenever this file is linked; calling it again (before or
    after InitializeLibrary) is harmless. */
void AddVoicesLibraryClasses();

/** Registers the voice library's classes now; answers how many failed. */
int RegisterVoicesLibraryClasses();
} // namespace VDSP
