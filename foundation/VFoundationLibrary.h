#pragma once

namespace VFoundation
{
/** Counted start of the library: probes the processor, enables the process
    log and registers the library's classes. Nested users may start and stop
    it independently; only the first start does the work. */
void InitializeLibrary();

/** Counted stop. The last matching call takes the library's process-wide
    objects down and, with destroyClassRegistry, the class registry too, so a
    later InitializeLibrary starts a fresh cycle. The second flag has no
    effect. Throws VException when a step fails. */
void UninitializeLibrary (bool destroyClassRegistry, bool unused, bool quiet);

/** Number of starts not yet matched by stops. */
int LibraryInitCount();
bool IsLibraryInitialized();
} // namespace VFoundation
