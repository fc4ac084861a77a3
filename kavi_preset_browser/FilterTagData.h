#pragma once

#include "kavi_gui/Theme.h"

namespace kavi
{
/** Icons of the sound tags, drawn for the browser. */
juce::Path getAcousticIcon();
juce::Path getAnalogIcon();
juce::Path getArpeggiatedIcon();
juce::Path getBassIcon();
juce::Path getBellsIcon();
juce::Path getBrassIcon();
juce::Path getChordIcon();
juce::Path getDigitalIcon();
juce::Path getEffectIcon();
juce::Path getElectricIcon();
juce::Path getElecPianoIcon();
juce::Path getGrooveIcon();
juce::Path getHybridIcon();
juce::Path getKeysIcon();
juce::Path getLeadIcon();
juce::Path getLoopIcon();
juce::Path getMalletIcon();
juce::Path getPadIcon();
juce::Path getPercussionIcon();
juce::Path getPluckIcon();
juce::Path getOrchestralIcon();
juce::Path getOrganIcon();
juce::Path getSequenceIcon();
juce::Path getStringsIcon();
juce::Path getSynthIcon();
juce::Path getTextureIcon();
juce::Path getUnisonIcon();
juce::Path getVocalIcon();
juce::Path getWoodwindIcon();
} // namespace kavi

namespace kavi::PresetBrowser
{
/** The browser's vocabulary of tag words, each with a colour and an icon. */
struct FilterTagData
{
    struct Data
    {
        juce::String name;
        juce::Colour colour;
        gui::Icon icon;
    };

    /** The row whose name equals the tag ignoring case; otherwise the tag
        itself, colour 0xff4a5063 and an empty icon. Safe on any thread. */
    static Data getDataForTag (const juce::String& tag);
};
} // namespace kavi::PresetBrowser
