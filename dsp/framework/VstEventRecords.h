#pragma once

// The event records the engine parts exchange with the host side are the VST
// 2.4 ones (VstEvent, VstMidiEvent, VstEvents, kVstMidiType), taken from the
// interface headers every part of the plug-in shares.
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdint>

/** A list header with room for N event pointers, laid out like VstEvents. */
template <int N>
struct VstEventsFixed
{
    std::int32_t numEvents = 0;
    std::intptr_t reserved = 0;
    VstEvent* events[N] = {};

    VstEvents* AsList() { return reinterpret_cast<VstEvents*> (this); }
};
