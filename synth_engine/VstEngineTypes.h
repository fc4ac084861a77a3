#pragma once

// The effect record, event and pin types come from the same VST 2.4 interface
// headers the host side reads. Records the interface headers leave out, or lay
// out in a way the engine does not read them, are declared here with their
// sizes and offsets checked.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstddef>
#include <cstdint>

namespace DIZeruv
{
/** A MIDI event as the engine reads it: the common event header, the note
    length and offset, the four MIDI bytes, detune and note-off velocity.
    The MIDI bytes sit at the same offset as in the interface's own record, so
    an event from the host can be read through either view. */
struct EngineMidiEvent
{
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert (sizeof (EngineMidiEvent) == 32, "MIDI event record is 32 bytes");
static_assert (offsetof (EngineMidiEvent, deltaFrames) == 8, "deltaFrames at 8");
static_assert (offsetof (EngineMidiEvent, midiData) == 24, "midiData at 24");
static_assert (sizeof (VstMidiEvent) == sizeof (EngineMidiEvent), "interface MIDI event is 32 bytes");
static_assert (offsetof (VstMidiEvent, midiData) == offsetof (EngineMidiEvent, midiData), "MIDI bytes line up");
static_assert (offsetof (VstMidiEvent, deltaFrames) == offsetof (EngineMidiEvent, deltaFrames), "deltaFrames lines up");

/** The parameter-properties record of opcode 56. */
struct VstParameterPropertiesRecord
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    std::int32_t flags;
    std::int32_t minInteger;
    std::int32_t maxInteger;
    std::int32_t stepInteger;
    std::int32_t largeStepInteger;
    char shortLabel[8];
    std::int16_t displayIndex;
    std::int16_t category;
    std::int16_t numParametersInCategory;
    std::int16_t reserved;
    char categoryLabel[24];
    char future[16];
};
static_assert (sizeof (VstParameterPropertiesRecord) == 152, "parameter properties record is 152 bytes");
static_assert (offsetof (VstParameterPropertiesRecord, label) == 12, "label at 12");
static_assert (offsetof (VstParameterPropertiesRecord, shortLabel) == 96, "short label at 96");

static_assert (sizeof (ERect) == 8, "editor rectangle is four int16");
static_assert (offsetof (VstPinProperties, flags) == 64, "pin flags follow the 64-byte label");

/** Four-character code, first character in the most significant byte. */
constexpr std::int32_t FourCC (char a, char b, char c, char d)
{
    return static_cast<std::int32_t> ((static_cast<std::uint32_t> (static_cast<unsigned char> (a)) << 24)
                                      | (static_cast<std::uint32_t> (static_cast<unsigned char> (b)) << 16)
                                      | (static_cast<std::uint32_t> (static_cast<unsigned char> (c)) << 8)
                                      | static_cast<std::uint32_t> (static_cast<unsigned char> (d)));
}

using AudioMasterFn = audioMasterCallback;
} // namespace DIZeruv
