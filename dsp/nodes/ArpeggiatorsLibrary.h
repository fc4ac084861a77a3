#pragma once

namespace VDSP
{
/** Adds the arpeggiator nodes (VArpeggiator2 and VArpeggiator3 with their
    converters and state data) to the DSP library's class registration, so that an engine part's
    arpeggiator slot can create them by name after InitializeLibrary. The
    library does this itself at static initialisation whenever this family is
    linked; calling it again is harmless. */
void AddArpeggiatorClasses();

/** Registers VArpeggiator2's classes now; answers how many failed. */
int RegisterArpeggiatorClasses();
/** Registers VArpeggiator3's classes now; answers how many failed. */
int RegisterArpeggiator3Classes();
} // namespace VDSP
