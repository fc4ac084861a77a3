#pragma once

namespace VDSP
{
/** Registers the time-based effect classes and creates their shared
    converters now; answers how many classes have no record. The library
    start does the same through its class providers. */
int RegisterTimeEffectClasses();
} // namespace VDSP
