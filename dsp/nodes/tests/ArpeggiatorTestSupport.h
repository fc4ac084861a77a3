#pragma once

// Shared rig of the arpeggiator tests: an event list like the slot's own and
// a mono arpeggiator node at 48 kHz that takes keys as MIDI messages.

#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VstEventRecords.h"

#include <vector>

namespace kavi::test
{
/** An event list with room for `Capacity` events, like the slot's own. */
template <int Capacity>
struct ArpEventList
{
    ArpEventList() : storage (Capacity)
    {
        for (int i = 0; i < Capacity; ++i)
            list.events[i] = reinterpret_cast<VstEvent*> (&storage[static_cast<size_t> (i)]);
    }
    VstEvents* get() { return list.AsList(); }
    const VstMidiEvent& at (int i) const { return *reinterpret_cast<const VstMidiEvent*> (list.events[i]); }
    int status (int i) const { return static_cast<unsigned char> (at (i).midiData[0]); }
    int data1 (int i) const { return static_cast<unsigned char> (at (i).midiData[1]); }

    std::vector<VstMidiEvent> storage;
    VstEventsFixed<Capacity> list;
};

/** A mono arpeggiator of class Node at 48 kHz with blocks of 600 samples,
    switched on; with a `tempo` above 0 the block context carries it. */
template <class Node>
struct ArpRig
{
    explicit ArpRig (float tempo = 0.0f)
    {
        info.Initialize (0, 1, 1024, 192000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (600, true);
        if (tempo > 0.0f)
            info.m_tempo = tempo;
        node = Node::New();
        node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodeMono);
        set (Node::kInputEnable, 1.0f);
    }
    ~ArpRig() { node->Release(); }
    ArpRig (const ArpRig&) = delete;
    ArpRig& operator= (const ArpRig&) = delete;

    void set (int input, float value) { node->m_in[input].SetValue (value); }
    /** A note-on (a note-off at velocity 0) on `channel`; answers SetMidi. */
    bool key (int note, int velocity = 100, int channel = 0)
    {
        const unsigned char m[3] = { static_cast<unsigned char> ((velocity > 0 ? 0x90 : 0x80) | channel),
                                     static_cast<unsigned char> (note), static_cast<unsigned char> (velocity) };
        return node->SetMidi (m);
    }

    VDSP::SongInfo info;
    Node* node = nullptr;
};
} // namespace kavi::test
