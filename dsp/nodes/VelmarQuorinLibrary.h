#pragma once

namespace VDSP
{
/** Adds the Velmar and Quorin source nodes (VOscVelmar2, VLFOVelmar2,
    VOscQuorin2, VLFOQuorin2 and their choice lists) to the DSP library's
    class registration, so that graphs can create them by name after
    InitializeLibrary. Each node's source does this at static initialisation
    when it is linked; calling it again is harmless. */
void AddVelmarQuorinClasses();

/** Registers the Velmar and Quorin source classes now; answers how many have no record. */
int RegisterVelmarQuorinClasses();
} // namespace VDSP
