#include "dsp/nodes/SamplePlayersLibrary.h"

#include "dsp/nodes/VOscDrumRomple.h"
#include "dsp/nodes/VOscMultisample.h"

namespace VDSP
{
int RegisterSamplePlayerClasses() { return RegisterOscDrumRompleClasses() + RegisterOscMultisampleClasses(); }
} // namespace VDSP
