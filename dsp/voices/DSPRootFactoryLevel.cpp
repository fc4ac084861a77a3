// One processor level's root factory: the engine graphs registered by name,
// each built with this level's blocks.

#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VSimdLevel.h"

namespace VDSP
{
IDSPRoot* DSPRootFactory::KAVI_SIMD_ENTRY (NewDSPRoot) (const char* engineName)
{
    return NewRegisteredRoot (engineName, KAVI_SIMD_LEVEL);
}
} // namespace VDSP
