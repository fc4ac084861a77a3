#pragma once

#include <cstdint>

namespace VDSP
{
/** The per-part engine flags: handed to the engine adaptor and copied whole
    into its MIDI-in root. Flag 0 skips the insert effects, flag 1 enables the
    arpeggiator slot, flag 2 enables parameter smoothing and the tick callback,
    flag 5 selects the fast voice-kill threshold; flags 3, 4 and 6 belong to
    the MIDI-in root. Value 0 is read by the dynamic root's modulation binding,
    value 1 is the arpeggiator's sequencer feature level. */
struct VDSPEngineFlags
{
    bool m_flags[7] = { false, true, true, true, true, false, true };
    std::int32_t m_values[2] = { 0, 0 };

    int SeqFeatureLevel() const { return m_values[1]; }
};
} // namespace VDSP
