#include "kavi_sound_library/Soundpack.h"
#include "kavi_core_framework/state/XmlText.h"

#include "kavi_sound_library/XmlHelpers.h"

#include <algorithm>

namespace kavi
{
const juce::String Soundpack::manifestFileExtension = ".manifest";
const juce::String SoundpackParser::soundpackTagName = "SoundPack";
const juce::String SoundpackParser::soundpackNameAttribute = "name";
const juce::String SoundpackParser::soundpackIdAttribute = "publicId";

namespace
{
bool isTavem (PluginType type)
{
    const auto value = static_cast<int> (type);
    return value >= 19 && value <= 36;
}

/** The file a manifest names, confined to the pack's folder. An empty
    attribute gives no file; a path that is absolute or leads out of the
    folder is refused (no file) with a log line. */
juce::File resolveInsidePack (const juce::File& packFolder, const juce::String& relativePath, const juce::File& manifest)
{
    if (relativePath.isEmpty())
        return {};

    const bool absolute = juce::File::isAbsolutePath (relativePath) || relativePath.startsWithChar ('~')
                          || relativePath.startsWithChar ('\\');
    const auto resolved = absolute ? juce::File() : packFolder.getChildFile (relativePath);
    if (absolute || ! resolved.isAChildOf (packFolder))
    {
        juce::Logger::writeToLog ("Sound library: the soundpack manifest " + manifest.getFullPathName().quoted()
                                  + " names a path outside its folder, refused: " + relativePath.quoted());
        return {};
    }
    return resolved;
}

juce::Array<juce::Colour> readColourFile (const juce::File& file)
{
    juce::Array<juce::Colour> colours;
    if (file == juce::File() || ! file.existsAsFile())
        return colours;

    const auto root = XmlText::parseFile (file);
    if (root == nullptr)
        return colours;

    for (auto* child : root->getChildIterator())
        if (! child->isTextElement())
            colours.add (juce::Colour::fromString (child->getStringAttribute ("argb")));
    return colours;
}

void mirrorPadRows (Preset& preset)
{
    const auto size = preset.gridSize;
    const auto count = preset.colours.size();
    if (preset.type != PluginType::Ombrelith || preset.isDrumPart() || size <= 0 || count == 0 || count % size != 0)
        return;

    for (int row = 0; row < count; row += size)
        std::reverse (preset.colours.begin() + row, preset.colours.begin() + row + size);
}

std::optional<PresetCollection> readManifest (const std::vector<PluginType>& acceptedTypes, const juce::File& manifest)
{
    PresetCollection pack;
    pack.kind = PresetCollection::Kind::soundpack;

    const auto root = XmlText::parseFile (manifest);
    if (root == nullptr || ! xml::hasTag (*root, SoundpackParser::soundpackTagName))
        return std::nullopt;

    pack.name = root->getStringAttribute (SoundpackParser::soundpackNameAttribute);
    pack.publicId = root->getStringAttribute (SoundpackParser::soundpackIdAttribute);
    pack.version = root->getStringAttribute ("version");
    pack.canBeRemoved = root->getStringAttribute ("canBeRemoved") != "false";
    pack.usesDefaultCoverArt = xml::firstChildNamed (*root, "CoverArt") == nullptr;
    pack.authors = SoundpackParser::getAuthorsFromPackXml (*root);
    pack.file = manifest;

    const auto packFolder = manifest.getParentDirectory();
    for (auto* entry : root->getChildIterator())
    {
        if (! xml::hasTag (*entry, "Preset"))
            continue;

        const auto engine = entry->getStringAttribute ("engine");
        const auto row = PluginTypeHelpers::getFromName (engine);
        const auto type = row.type;
        if (! row.name.equalsIgnoreCase (engine) || type == PluginType::None || type == PluginType::Velmar2
            || type == PluginType::Quorin2 || isTavem (type)
            || std::find (acceptedTypes.begin(), acceptedTypes.end(), type) == acceptedTypes.end())
            continue;

        const auto file = resolveInsidePack (packFolder, entry->getStringAttribute ("path"), manifest);
        const auto learn = resolveInsidePack (packFolder, entry->getStringAttribute ("learn"), manifest);
        const auto coloursFile = resolveInsidePack (packFolder, entry->getStringAttribute ("colours"), manifest);

        Preset preset (type,
                       entry->getStringAttribute ("name"),
                       entry->getStringAttribute ("uuid"),
                       pack.publicId,
                       file,
                       learn,
                       coloursFile,
                       {},
                       { 0, 0 },
                       {},
                       readColourFile (coloursFile));
        mirrorPadRows (preset);

        if (preset.type != PluginType::None && preset.name.isNotEmpty() && preset.uid.isNotEmpty()
            && preset.file != juce::File() && preset.file.existsAsFile())
            pack.presets.push_back (std::move (preset));
    }

    if (auto* colour = xml::firstChildNamed (*root, "Colour1"))
        pack.colour1 = juce::Colour::fromString (colour->getAllSubText());
    if (auto* colour = xml::firstChildNamed (*root, "Colour2"))
        pack.colour2 = juce::Colour::fromString (colour->getAllSubText());
    if (auto* description = xml::firstChildNamed (*root, "Description"))
        pack.description = description->getAllSubText();
    if (auto* dimension = xml::firstChildNamed (*root, "Dimension"))
    {
        const auto text = dimension->getAllSubText();
        if (text.equalsIgnoreCase ("2D"))
            pack.dimension = 1;
        else if (text.equalsIgnoreCase ("5D"))
            pack.dimension = 2;
    }

    if (pack.publicId.isEmpty() || pack.name.isEmpty())
        return std::nullopt;
    return pack;
}
} // namespace

juce::StringArray SoundpackParser::getAuthorsFromPackXml (const juce::XmlElement& root)
{
    juce::StringArray authors;
    if (xml::firstChildNamed (root, "CoverArt") != nullptr)
        for (auto* author : root.getChildIterator())
            if (xml::hasTag (*author, "Author"))
                for (auto* text : author->getChildIterator())
                    if (text->isTextElement())
                        authors.add (text->getText());

    if (authors.isEmpty())
        authors.add ("KAVI");
    return authors;
}

std::vector<PresetCollection> SoundpackLoader::loadFromDirectory (const std::vector<PluginType>& acceptedTypes, const juce::File& folder)
{
    return loadFromDirectory (acceptedTypes, folder, {});
}

std::vector<PresetCollection> SoundpackLoader::loadFromDirectory (const std::vector<PluginType>& acceptedTypes,
                                                                  const juce::File& folder,
                                                                  const std::function<bool()>& shouldStop)
{
    std::vector<PresetCollection> packs;
    if (! folder.isDirectory())
        return packs;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*" + Soundpack::manifestFileExtension, juce::File::findFiles))
    {
        if (shouldStop && shouldStop())
            break;
        if (auto pack = readManifest (acceptedTypes, entry.getFile()))
            packs.push_back (std::move (*pack));
    }
    return packs;
}
} // namespace kavi
