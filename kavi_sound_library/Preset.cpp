#include "kavi_sound_library/Preset.h"

namespace kavi
{
const char* const legacyCollectionId = "com.kavi.legacysounds";

namespace
{
bool isKit (PluginType type, const juce::File& file)
{
    return type == PluginType::Ombrelith && ! file.getFileExtension().equalsIgnoreCase (".Ombrelith_single");
}
} // namespace

Preset::Preset() : gradient() {}

Preset::Preset (const juce::String& presetUid, const juce::String& presetName)
    : name (presetName), uid (presetUid)
{
    setUidKeys();
}

Preset::Preset (const PluginType& presetType,
                const juce::String& presetName,
                const juce::String& presetUid,
                const juce::String& packId,
                const juce::File& presetFile,
                const juce::File& learn,
                const juce::File& coloursFileIn,
                const juce::StringArray& presetTags,
                const juce::Range<int>& presetRange,
                const juce::String& presetDescription,
                juce::Array<juce::Colour> presetColours)
    : type (presetType),
      name (getCleanPresetName (presetName)),
      uid (presetUid),
      soundpackId (packId),
      description (presetDescription),
      file (presetFile),
      learnFile (learn),
      coloursFile (coloursFileIn),
      tags (presetTags),
      range (presetRange),
      colours (std::move (presetColours))
{
    setUidKeys();

    const bool kit = isKit (type, file);
    if (kit)
    {
        gridSize = 4;
        for (int i = 0; i + 1 < presetName.length(); ++i)
        {
            const auto c = presetName[i];
            if (c >= '1' && c <= '9' && presetName[i + 1] == 'x')
            {
                gridSize = (int) (c - '0');
                break;
            }
        }
    }

    if (! kit && colours.size() == 2)
        gradient = juce::ColourGradient (colours.getReference (0), 0.0f, 1.0f, colours.getReference (1), 1.0f, 1.0f, false);
}

void Preset::setUidKeys()
{
    // Sixteen hex digits a key; the uid text breaks any tie (see operator<).
    uidHigh = (juce::int64) uid.substring (0, 16).getHexValue64();
    uidLow = (juce::int64) uid.substring (16).getHexValue64();
}

juce::String Preset::getCleanPresetName (const juce::String& presetName)
{
    static const juce::String suffixes[] = { " 2x2", " 3x3", " 4x4", " 5x5" };
    for (const auto& suffix : suffixes)
        if (presetName.endsWith (suffix))
            return presetName.dropLastCharacters (4);
    return presetName;
}

bool Preset::isDrumPart() const
{
    return type == PluginType::Ombrelith && file.getFileExtension().equalsIgnoreCase (".Ombrelith_single");
}

bool Preset::operator< (const Preset& other) const noexcept
{
    if (uidHigh != other.uidHigh) return uidHigh < other.uidHigh;
    if (uidLow != other.uidLow) return uidLow < other.uidLow;
    return uid.compare (other.uid) < 0;
}

bool Preset::operator== (const Preset& other) const noexcept
{
    return uidHigh == other.uidHigh && uidLow == other.uidLow && uid == other.uid;
}

PresetCollection PresetCollection::getLegacyCollection()
{
    PresetCollection legacy;
    legacy.kind = Kind::legacy;
    legacy.publicId = legacyCollectionId;
    legacy.name = "No Soundpack";
    legacy.colour1 = juce::Colour (0xff7199ff);
    legacy.colour2 = juce::Colour (0xff6fe6ff);
    legacy.dimension = 0;
    legacy.canBeRemoved = false;
    legacy.usesDefaultCoverArt = false;
    return legacy;
}

juce::StringArray PresetHelpers::getFileExtensions (PluginType type)
{
    const auto value = static_cast<int> (type);
    if (value >= 19 && value <= 36)
        return { ".swam" };

    switch (type)
    {
        case PluginType::Halvern:
        case PluginType::Halvern2: return { ".halvernpreset" };
        case PluginType::Ombrelith: return { ".Ombrelith", ".Ombrelith_single" };
        case PluginType::KelvaneArpeggiator: return { ".arp" };
        case PluginType::KelvaneChordGenerator: return { ".chord" };
        case PluginType::KelvaneGrooveGen: return { ".grv" };
        case PluginType::Vodiv: return { ".vodiv" };
        case PluginType::Velmar2: return { ".Velmar2" };
        case PluginType::Quorin2: return { ".Quorin2" };
        default: return {};
    }
}

bool PresetHelpers::isUsable (const Preset& preset)
{
    return preset.type != PluginType::None && preset.name.isNotEmpty() && preset.uid.isNotEmpty()
           && preset.file != juce::File() && preset.file.existsAsFile();
}
} // namespace kavi
