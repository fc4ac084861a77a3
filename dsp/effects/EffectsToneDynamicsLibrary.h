#pragma once

// Registration of the tone and dynamics effect classes. Each library adds
// itself to the DSP library's class providers at static initialisation
// whenever its nodes are linked; calling these again is harmless.

namespace VDSP
{
/** Console EQ converters and the E-series EQ nodes; answers how many have no record. */
int RegisterToneEffectClasses();
/** The drum dynamics node; answers how many have no record. */
int RegisterDynamicsEffectClasses();
/** The 1176-style compressor nodes and their converters; answers how many have no record. */
int RegisterUrei1176Classes();
/** The fast (VCA) compressor nodes; answers how many have no record. */
int RegisterFastCompressorClasses();
/** The bus compressor nodes and their converters; answers how many have no record. */
int RegisterMixbusCompressorClasses();
/** The console channel filter nodes; answers how many have no record. */
int RegisterChannelFilterClasses();
/** The six-band EQ node and its slope converter; answers how many have no record. */
int RegisterSixBandEQClasses();
/** The noise gate nodes; answers how many have no record. */
int RegisterNoiseGateClasses();
/** The band shaper (drive) nodes and their mode converters; answers how many have no record. */
int RegisterBandShaperClasses();
/** The bit crusher nodes; answers how many have no record. */
int RegisterBitCrusherClasses();
/** The dirty converter node; answers how many have no record. */
int RegisterDirtyDACClasses();
/** The enhancer node and its mode converter; answers how many have no record. */
int RegisterEnhancerClasses();
/** The pitch-tracking EQ node; answers how many have no record. */
int RegisterPitchEQClasses();
/** The ring modulator nodes and their mode converters; answers how many have no record. */
int RegisterRingModulatorClasses();
/** The frequency shifter nodes; answers how many have no record. */
int RegisterFrequencyShifterClasses();
/** The non-linear ring modulator and its mode converter; answers how many have no record. */
int RegisterNonlinearRingModulatorClasses();
/** The auto-filter nodes and their mode converters; answers how many have no record. */
int RegisterAutoFilterClasses();
} // namespace VDSP
