#include "kavi_preset_browser/FilterTagData.h"

#include "kavi_gui/Icons.h"

#include <array>

namespace kavi::PresetBrowser
{
namespace
{
gui::Icon makeIcon (juce::Path path)
{
    gui::Icon icon;
    icon.path = std::move (path);
    icon.stroke = false;
    icon.placement = juce::RectanglePlacement::centred;
    icon.verticalOffset = 0.0f;
    return icon;
}

gui::Icon fromKit (gui::Icon kitIcon) { return makeIcon (std::move (kitIcon.path)); }

using Table = std::array<FilterTagData::Data, 47>;

Table buildTable()
{
    namespace Icons = gui::Icons;
    namespace Drum = gui::Icons::DrumParts;
    const gui::Icon none = makeIcon ({});
    return { {
        { "Cymbal", juce::Colour (0xffd4af37), fromKit (Drum::getCymbalIcon()) },
        { "Fx", juce::Colour (0xff1ccf39), fromKit (Drum::getFxIcon()) },
        { "Hi Hat", juce::Colour (0xffeb7d42), fromKit (Drum::getHiHatIcon()) },
        { "Kick", juce::Colour (0xffe557da), fromKit (Drum::getKickIcon()) },
        { "Perc", juce::Colour (0xffcd7b16), fromKit (Drum::getPercIcon()) },
        { "Snare", juce::Colour (0xff9951e8), fromKit (Drum::getSnareIcon()) },
        { "Tom", juce::Colour (0xff4289f7), fromKit (Drum::getTomIcon()) },
        { "Chorus", juce::Colour (0xfff498ad), none },
        { "Crusher", juce::Colour (0xff556ad1), none },
        { "Delay", juce::Colour (0xffd66aff), none },
        { "Distortion", juce::Colour (0xff34c9c7), none },
        { "Filter", juce::Colour (0xffff873c), none },
        { "Pitch", juce::Colour (0xffff4b3c), none },
        { "Reverb", juce::Colour (0xfff461dd), none },
        { "Standard", juce::Colour (0xfffb8a4d), fromKit (Icons::getMidiIcon2D()) },
        { "MPE", juce::Colour (0xff4288f7), fromKit (Icons::getMidiIcon5D()) },
        { "Acoustic", juce::Colour (0xff35ba9c), makeIcon (getAcousticIcon()) },
        { "Analog", juce::Colour (0xff860f5e), makeIcon (getAnalogIcon()) },
        { "Arpeggiated", juce::Colour (0xff86da6b), makeIcon (getArpeggiatedIcon()) },
        { "Bass", juce::Colour (0xffb73f4e), makeIcon (getBassIcon()) },
        { "Bells", juce::Colour (0xff988c00), makeIcon (getBellsIcon()) },
        { "Brass", juce::Colour (0xff9e6404), makeIcon (getBrassIcon()) },
        { "Chord", juce::Colour (0xff987bd3), makeIcon (getChordIcon()) },
        { "Digital", juce::Colour (0xff6a4200), makeIcon (getDigitalIcon()) },
        { "Rodev", juce::Colour (0xff745041), fromKit (Icons::getDrumsIcon()) },
        { "Effect", juce::Colour (0xff257160), makeIcon (getEffectIcon()) },
        { "Electric", juce::Colour (0xff9d9b7f), makeIcon (getElectricIcon()) },
        { "Elec Piano", juce::Colour (0xff6794b5), makeIcon (getElecPianoIcon()) },
        { "Groove", juce::Colour (0xff353e83), makeIcon (getGrooveIcon()) },
        { "Hybrid", juce::Colour (0xff453742), makeIcon (getHybridIcon()) },
        { "Keys", juce::Colour (0xff4a6bfb), makeIcon (getKeysIcon()) },
        { "Lead", juce::Colour (0xff858585), makeIcon (getLeadIcon()) },
        { "Loop", juce::Colour (0xff353e83), makeIcon (getLoopIcon()) },
        { "Mallet", juce::Colour (0xffad8036), makeIcon (getMalletIcon()) },
        { "Pad", juce::Colour (0xff138447), makeIcon (getPadIcon()) },
        { "Percussion", juce::Colour (0xffc0a63b), makeIcon (getPercussionIcon()) },
        { "Piano", juce::Colour (0xff4a90e2), fromKit (Icons::getPianoIcon()) },
        { "Pluck", juce::Colour (0xff791b8c), makeIcon (getPluckIcon()) },
        { "Orchestral", juce::Colour (0xff97a2cf), makeIcon (getOrchestralIcon()) },
        { "Organ", juce::Colour (0xffea2681), makeIcon (getOrganIcon()) },
        { "Sequence", juce::Colour (0xff66d28f), makeIcon (getSequenceIcon()) },
        { "Strings", juce::Colour (0xff7ba8a9), makeIcon (getStringsIcon()) },
        { "Synth", juce::Colour (0xff685e6b), makeIcon (getSynthIcon()) },
        { "Texture", juce::Colour (0xff9eba2b), makeIcon (getTextureIcon()) },
        { "Unison", juce::Colour (0xffeb586a), makeIcon (getUnisonIcon()) },
        { "Vocal", juce::Colour (0xffca9641), makeIcon (getVocalIcon()) },
        { "Woodwind", juce::Colour (0xff8c5208), makeIcon (getWoodwindIcon()) },
    } };
}
} // namespace

FilterTagData::Data FilterTagData::getDataForTag (const juce::String& tag)
{
    static const Table table = buildTable();
    for (const auto& row : table)
        if (&row.name == &tag || row.name.equalsIgnoreCase (tag))
            return row;
    return { tag, juce::Colour (0xff4a5063), makeIcon ({}) };
}
} // namespace kavi::PresetBrowser
