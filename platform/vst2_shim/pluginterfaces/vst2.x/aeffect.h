// VST 2.4 effect interface, taken from the free FST headers installed by the
// system (Debian package fst-dev). JUCE's VST2 hosting code and the engine's
// effect shell include this path.
//
// Two differences are mended here:
// - FST declares the speaker arrangement with a flexible array of speakers,
//   while hosts (JUCE among them) size it as the classic record with room for
//   eight speakers. The FST type is renamed while its headers are read, and
//   the eight-speaker record takes the usual name.
// - FST leaves the pin-property flags at 0, so a host reading an effect's
//   output pins could never see a stereo pin and split every output into
//   mono buses. The flags take their interface values here: active, stereo
//   and speaker arrangement in the three lowest bits.
#pragma once
#define VstSpeakerArrangement VstSpeakerArrangementOpenEnded
#define kVstPinIsActive kVstPinIsActive_unknownInFst
#define kVstPinIsStereo kVstPinIsStereo_unknownInFst
#define kVstPinUseSpeaker kVstPinUseSpeaker_unknownInFst
#include <pluginterfaces/fst/aeffect.h>
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker

enum
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
