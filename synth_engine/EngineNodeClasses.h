#pragma once

namespace DIZeruv
{
/** Adds every node class library linked into the engine to the DSP
    library's registration, so that engine graphs and insert slots can create
    their nodes by class name. Call before the DSP library starts. */
void AddEngineNodeClasses();

/** Registers the drum voice graph with the root factories when the build
    holds it; false when it does not. */
bool RegisterDrumEngine();
} // namespace DIZeruv
