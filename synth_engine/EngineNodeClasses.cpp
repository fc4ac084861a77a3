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
#if KAVI_ENGINE_HAS_TIME_EFFECTS
#include "dsp/effects/TimeEffectsLibrary.h"
#endif
#if KAVI_ENGINE_HAS_TONE_EFFECTS || KAVI_ENGINE_HAS_DYNAMICS_EFFECTS
#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#endif
#include "dsp/framework/VDSPLibrary.h"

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
    // The pads' insert slots create their effects by class name.
#if KAVI_ENGINE_HAS_TIME_EFFECTS
    VDSP::AddLibraryClassProvider (&VDSP::RegisterTimeEffectClasses);
#endif
#if KAVI_ENGINE_HAS_TONE_EFFECTS && KAVI_ENGINE_HAS_DYNAMICS_EFFECTS
    for (auto* provider : { &VDSP::RegisterToneEffectClasses, &VDSP::RegisterDynamicsEffectClasses,
                            &VDSP::RegisterUrei1176Classes, &VDSP::RegisterFastCompressorClasses,
                            &VDSP::RegisterMixbusCompressorClasses, &VDSP::RegisterChannelFilterClasses,
                            &VDSP::RegisterSixBandEQClasses, &VDSP::RegisterNoiseGateClasses,
                            &VDSP::RegisterBandShaperClasses, &VDSP::RegisterBitCrusherClasses,
                            &VDSP::RegisterDirtyDACClasses, &VDSP::RegisterEnhancerClasses,
                            &VDSP::RegisterPitchEQClasses, &VDSP::RegisterRingModulatorClasses,
                            &VDSP::RegisterFrequencyShifterClasses, &VDSP::RegisterNonlinearRingModulatorClasses,
                            &VDSP::RegisterAutoFilterClasses })
        VDSP::AddLibraryClassProvider (provider);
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
