#pragma once

// Rendering an engine part through its adaptor as a host does, for the graph
// tests: host blocks of given sizes, notes on their samples, the engine's
// floating-point mode.

#include "dsp/voices/VDSPAdaptor.h"

#include <algorithm>
#include <cfenv>
#include <vector>
#include <xmmintrin.h>

namespace kavi::test
{
/** The engine's floating-point mode while it lives: flush-to-zero,
    denormals-are-zero, rounding toward minus infinity. */
class PartEngineMode
{
public:
    PartEngineMode() : m_csr (_mm_getcsr()), m_round (std::fegetround())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~PartEngineMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }

private:
    unsigned m_csr;
    int m_round;
};

/** A note-on (or note-off) of `key` at sample `at`, velocity 100. */
struct PartNote
{
    int at;
    int key;
    bool on;
};

/** Renders total samples in host blocks of the given sizes (repeated), with
    the notes at their samples; returns left and right interleaved per sample.
    skipWhenSilent lets the part sleep while it is quiet, as the drum synth
    has it (a note-on raises the meters, which wakes it). */
inline std::vector<float> RenderPart (VDSP::VDSPAdaptor& adaptor, int total, const std::vector<int>& blocks,
                                      const std::vector<PartNote>& notes, bool skipWhenSilent = false)
{
    std::vector<float> left (static_cast<size_t> (total)), right (static_cast<size_t> (total));
    PartEngineMode mode;
    size_t next = 0;
    for (int from = 0; from < total;)
    {
        const int n = std::min (blocks[next++ % blocks.size()], total - from);
        float* outs[2] = { left.data() + from, right.data() + from };
        std::vector<VstMidiEvent> events;
        for (const PartNote& note : notes)
            if (note.at >= from && note.at < from + n)
            {
                VstMidiEvent e {};
                e.type = kVstMidiType;
                e.byteSize = sizeof (VstMidiEvent);
                e.deltaFrames = note.at - from;
                e.midiData[0] = static_cast<char> (note.on ? 0x90 : 0x80);
                e.midiData[1] = static_cast<char> (note.key);
                e.midiData[2] = 100;
                events.push_back (e);
            }
        std::vector<char> storage; // read by Process below
        if (! events.empty())
        {
            storage.assign (sizeof (VstEvents) + events.size() * sizeof (VstEvent*), 0);
            auto* list = reinterpret_cast<VstEvents*> (storage.data());
            list->numEvents = static_cast<int> (events.size());
            for (size_t i = 0; i < events.size(); ++i)
                list->events[i] = reinterpret_cast<VstEvent*> (&events[i]);
            adaptor.StoreEvents (list);
            for (const VstMidiEvent& e : events)
                if (skipWhenSilent && (static_cast<unsigned char> (e.midiData[0]) & 0xF0) == 0x90)
                    adaptor.SetVU (2.0f, 2.0f);
        }
        adaptor.Process (nullptr, outs, n, true, nullptr, skipWhenSilent);
        from += n;
    }
    std::vector<float> both;
    for (size_t i = 0; i < left.size(); ++i)
    {
        both.push_back (left[i]);
        both.push_back (right[i]);
    }
    return both;
}
} // namespace kavi::test
