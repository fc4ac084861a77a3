#include "synth_engine/EngineNodeClasses.h"

#include "dsp/nodes/AmplifiersLibrary.h"
#include "dsp/nodes/ControlNodesLibrary.h"
#include "dsp/nodes/EnvelopesLibrary.h"
#include "dsp/nodes/OscillatorsLibrary.h"
#include "dsp/nodes/VConverters.h"
#include "dsp/nodes/VControlCurves.h"
#include "dsp/nodes/VLFOGate.h"
#include "dsp/voices/VoicesLibrary.h"

// The drum engine's node libraries, essentials first: the DSP library keeps a
// bounded list of class providers. Libraries the build may or may not hold
// are named by CMake.
#if KAVI_ENGINE_HAS_DRUM_GRAPH
#include "dsp/engines/DSPRootOmbrelith.h"
#endif
#if KAVI_ENGINE_HAS_ARPEGGIATORS
#include "dsp/nodes/ArpeggiatorsLibrary.h"
#endif
#if KAVI_ENGINE_HAS_RESONATOR
#include "dsp/nodes/ResonatorLibrary.h"
#endif

namespace DIZeruv
{
void AddEngineNodeClasses()
{
    VDSP::AddVoicesLibraryClasses();
    VDSP::AddControlNodeClasses();
    VDSP::AddConverterNodeClasses();
    VDSP::AddStepPatternNodeClasses();
    VDSP::AddCurveNodeClasses();
    VDSP::AddOscillatorClasses();
    VDSP::AddAmplifierClasses();
    VDSP::AddEnvelopeClasses();
#if KAVI_ENGINE_HAS_ARPEGGIATORS
    VDSP::AddArpeggiatorClasses();
#endif
#if KAVI_ENGINE_HAS_RESONATOR
    VDSP::AddResonatorClasses();
#endif
}

bool RegisterDrumEngine()
{
#if KAVI_ENGINE_HAS_DRUM_GRAPH
    return VDSP::RegisterOmbrelithEngine();
#else
    return false;
#endif
}
} // namespace DIZeruv
