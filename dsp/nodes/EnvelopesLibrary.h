#pragma once

namespace VDSP
{
/** Adds the envelopes (VEnvSHADSRAudio, VEnvSHADSR, VEnvMultiShape with its
    shape list, VEnvRampAudio, VEnvRampDual, VEnvRamp) to the DSP library's
    class registration, so that graphs can create them by name after
    InitializeLibrary. The library does this itself at static initialisation
    whenever these nodes are linked; calling it again is harmless. */
void AddEnvelopeClasses();

/** Registers the envelope classes now; answers how many have no record. */
int RegisterEnvelopeClasses();
} // namespace VDSP
