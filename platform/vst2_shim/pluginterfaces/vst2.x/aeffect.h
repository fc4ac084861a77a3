// VST 2.4 effect interface, taken from the free FST headers installed by the
// system (Debian package fst-dev). JUCE's VST2 hosting code and the engine's
// effect shell include this path.
//
// One difference is mended here: FST declares the speaker arrangement with a
// flexible array of speakers, while hosts (JUCE among them) size it as the
// classic record with room for eight speakers. The FST type is renamed while
// its headers are read, and the eight-speaker record takes the usual name.
#pragma once
#define VstSpeakerArrangement VstSpeakerArrangementOpenEnded
#include <pluginterfaces/fst/aeffect.h>
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
