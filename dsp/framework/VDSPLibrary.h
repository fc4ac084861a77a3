#pragma once

namespace VFoundation
{
class VClass;
}

namespace VDSP
{
/** Registers one library's classes (each by its TheClass()) and answers how
    many of them have no record. */
using LibraryClassProvider = int (*)();

/** Adds the node classes of a library that builds on this one to the class
    registry: every InitializeLibrary runs the provider in its library step,
    after this library's own node classes; when the library is initialised
    already, the provider runs at once as well. Adding the same provider again
    changes nothing. Call on the thread that starts the library. Returns false
    only when the provider is null or the provider list is full. */
bool AddLibraryClassProvider (LibraryClassProvider provider);

/** Registers each class of a list and answers how many have no record. */
int RegisterClassList (VFoundation::VClass* (*const* classes)(), int count);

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
