#pragma once

namespace VDSP
{
/** Counted start of the DSP library: builds the shared lookup tables and
    registers the library's classes by name (once per process for the common
    classes). Each call must be matched by one UninitializeLibrary. */
void InitializeLibrary();
/** The common step of InitializeLibrary; runs once per process. */
void InitializeLibrary_Common();
/** Counted stop: when the count returns to 0, runs the class hooks, releases
    the shared converters and destroys the converter list (so shared
    converters are made anew after a restart). Throws VFoundation::VException
    when that fails. */
void UninitializeLibrary();

int LibraryInitCount();
bool IsLibraryInitialized();
} // namespace VDSP
