#include "kavi_sound_library/PresetParser.h"
#include "kavi_core_framework/state/PresetVersion.h"
#include "kavi_core_framework/state/XmlText.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_sound_library/Soundpack.h"
#include "kavi_sound_library/UserCollection.h"
#include "kavi_sound_library/XmlHelpers.h"

#include <algorithm>

namespace kavi
{
namespace
{
// The arpeggiator's state tree: its type and its version property.
const juce::Identifier arpValueTreeId ("KAVIArpeggiator");
const juce::Identifier arpVersionId ("version");

bool isTavem (PluginType type)
{
    const auto value = static_cast<int> (type);
    return value >= 19 && value <= 36;
}

juce::Range<int> readRange (const juce::String& text)
{
    if (text.isEmpty())
        return { 0, 127 };

    juce::StringArray tokens;
    tokens.addTokens (text, ",", {});
    const auto start = tokens[0].getIntValue();
    auto end = tokens.size() > 1 ? tokens[1].getIntValue() : 0;
    if (end < start)
        end = start;
    return { start, end };
}

juce::Array<juce::Colour> readColours (const juce::String& text)
{
    juce::Array<juce::Colour> colours;
    int pieceStart = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == ';')
        {
            colours.add (juce::Colour::fromString (text.substring (pieceStart, i + 1)));
            pieceStart = i + 1;
        }
    }
    if (pieceStart < text.length())
        colours.add (juce::Colour::fromString (text.substring (pieceStart)));
    return colours;
}

bool isComplete (const Preset& preset)
{
    return preset.type != PluginType::None && preset.name.isNotEmpty() && preset.uid.isNotEmpty()
           && preset.file != juce::File() && preset.file.existsAsFile();
}
} // namespace

SoundLibrary::LoadingThread::LoadingThread (ResultsCallback results,
                                            FinishedCallback finished,
                                            Locations locationsToScan,
                                            juce::File collectionDirectory,
                                            std::vector<PluginType> types)
    : juce::Thread ("soundLibraryLoadingThread"),
      onResults (std::move (results)),
      onFinished (std::move (finished)),
      locations (std::move (locationsToScan)),
      userCollectionDirectory (std::move (collectionDirectory)),
      pluginTypes (std::move (types))
{
}

SoundLibrary::LoadingThread::~LoadingThread()
{
    stopThread (-1);
}

void SoundLibrary::LoadingThread::run()
{
    std::vector<Location> scanList;
    for (const auto& folder : locations.factoryLocations)
        scanList.push_back ({ folder, 0 });
    for (const auto& folder : locations.userLocations)
        scanList.push_back ({ folder, 1 });
    const auto total = (int) scanList.size();

    loadPresets (scanList);

    const auto shouldStop = [this] { return threadShouldExit(); };
    for (const auto* list : { &locations.factoryLocations, &locations.userLocations })
    {
        for (const auto& folder : *list)
        {
            if (threadShouldExit())
                break;
            auto packs = SoundpackLoader::loadFromDirectory (pluginTypes, folder, shouldStop);
            std::move (packs.begin(), packs.end(), std::back_inserter (collections));
        }
    }

    collections.push_back (PresetCollection::getLegacyCollection());

    if (userCollectionDirectory.isDirectory())
    {
        auto userCollections = UserCollectionState::readCollections (userCollectionDirectory, shouldStop);
        std::move (userCollections.begin(), userCollections.end(), std::back_inserter (collections));
    }

    tieCollectionsToPresets();

    juce::MessageManager::callAsync ([results = onResults,
                                      finished = onFinished,
                                      finalCollections = std::move (collections),
                                      finalPresets = std::move (presets),
                                      total]() mutable {
        if (finished)
            finished();
        if (results)
            results (std::move (finalCollections), std::move (finalPresets), Progress { total, total });
    });
}

void SoundLibrary::LoadingThread::loadPresets (const std::vector<Location>& scanList)
{
    presets.clear();

    juce::String pattern;
    for (auto type : pluginTypes)
        for (const auto& extension : PresetHelpers::getFileExtensions (type))
            pattern << "*" << extension << ";*" << extension.toLowerCase() << ";";

    const auto total = (int) scanList.size();
    for (int i = 0; i < total; ++i)
    {
        if (threadShouldExit())
            return;

        const auto& location = scanList[(size_t) i];
        std::vector<Preset> found;
        if (location.folder.isDirectory() && pattern.isNotEmpty())
        {
            for (const auto& entry : juce::RangedDirectoryIterator (location.folder, true, pattern, juce::File::findFiles))
            {
                // A large or slow folder must not hold up closing the library.
                if (threadShouldExit())
                    break;
                if (auto preset = readPresetFile (entry.getFile()))
                    found.push_back (std::move (*preset));
            }
        }

        std::sort (found.begin(), found.end());
        found.erase (std::unique (found.begin(), found.end()), found.end());
        for (auto& preset : found)
            preset.location = location.locationType;
        std::move (found.begin(), found.end(), std::back_inserter (presets));

        sendUpdate (i, total);
    }
}

std::optional<Preset> SoundLibrary::LoadingThread::readPresetFile (const juce::File& file)
{
    // Each file is parsed once: the whole document for TAVEM files (their uid
    // sits in a child element), the outer element for every other kind.
    std::unique_ptr<juce::XmlElement> outer;
    PluginType type;
    if (file.getFileExtension() == ".swam")
    {
        outer = XmlText::parseFile (file);
        type = PresetParser::getPluginType (file, outer.get());
    }
    else
    {
        type = PresetParser::getPluginType (file, nullptr);
        outer = PresetParser::parseOuterElement (file);
    }

    const auto attribute = [&outer] (const char* name) {
        return outer != nullptr ? outer->getStringAttribute (name) : juce::String();
    };

    if (type == PluginType::KelvaneArpeggiator)
    {
        if (outer == nullptr || ! PresetVersion::fromTree (juce::ValueTree::fromXml (*outer), arpValueTreeId, arpVersionId))
            return std::nullopt;
    }
    else if (type == PluginType::Vodiv)
    {
        if (outer == nullptr)
            return std::nullopt;
        const auto version = PresetVersion::fromString (attribute ("VodivVersion").toStdString());
        if (! version || *version < PresetVersion { 2, 0, 0 } || ! (*version < PresetVersion { 3, 0, 0 }))
            return std::nullopt;
    }

    if (isTavem (type) && file.getFullPathName().contains (PresetHelpers::tavemPathSeparator))
    {
        juce::Logger::writeToLog ("Sound library: " + file.getFullPathName().quoted()
                                  + " contains the instrument's path separator and is left out");
        return std::nullopt;
    }

    const auto tags = PresetParser::getTags (file, type, outer.get());

    juce::String name;
    if (type == PluginType::Ombrelith && file.getFileExtension().equalsIgnoreCase (".Ombrelith_single"))
        name = attribute ("name");
    else if (type == PluginType::Vodiv)
        name = tags.size() >= 2 ? tags[1] : file.getFileNameWithoutExtension();
    else
        name = file.getFileNameWithoutExtension();

    juce::String uid;
    if (isTavem (type))
    {
        if (outer != nullptr)
            if (const auto* uuid = xml::firstChildNamed (*outer, "uuid"))
                uid = uuid->getStringAttribute ("value");
    }
    else
    {
        uid = attribute ("uuid");
    }
    if (uid.isEmpty())
        uid = file.getFullPathName();

    return Preset (type,
                   name,
                   uid,
                   PresetCollection::getLegacyCollection().publicId,
                   file,
                   {},
                   {},
                   tags,
                   readRange (attribute ("range")),
                   attribute ("description"),
                   readColours (attribute ("Colours")));
}

void SoundLibrary::LoadingThread::sendUpdate (int current, int total) const
{
    juce::MessageManager::callAsync ([results = onResults, c = collections, p = presets, current, total]() mutable {
        if (results)
            results (std::move (c), std::move (p), Progress { current, total });
    });
}

void SoundLibrary::LoadingThread::tieCollectionsToPresets()
{
    // Collections bind to scanned presets by their whole uid.
    std::unordered_map<juce::String, size_t> byUid;
    byUid.reserve (presets.size());
    for (size_t i = 0; i < presets.size(); ++i)
        byUid.emplace (presets[i].uid, i);

    for (auto& collection : collections)
    {
        for (auto& entry : collection.presets)
        {
            const auto found = byUid.find (entry.uid);
            if (found == byUid.end())
                continue;

            auto& scanned = presets[found->second];
            if (! isComplete (entry))
            {
                scanned.soundpackId = collection.publicId;
                entry = scanned;
            }
            else
            {
                entry.tags = scanned.tags;
                entry.range = scanned.range;
                entry.description = scanned.description;
                scanned = entry;
            }
        }
    }
}
} // namespace kavi
