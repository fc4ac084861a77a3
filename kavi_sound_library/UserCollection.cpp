#include "kavi_sound_library/UserCollection.h"
#include "kavi_core_framework/state/XmlText.h"

namespace kavi
{
const juce::String UserCollectionState::fileExtension = ".kavicollection";
const juce::Identifier UserCollectionState::IDs::collection = "Collection";
const juce::Identifier UserCollectionState::IDs::preset = "Preset";
const juce::Identifier UserCollectionState::IDs::name = "name";
const juce::Identifier UserCollectionState::IDs::uid = "uid";

std::optional<PresetCollection> UserCollectionState::readCollection (const juce::File& file)
{
    const auto root = XmlText::parseFile (file);
    if (root == nullptr)
        return std::nullopt;

    const auto tree = juce::ValueTree::fromXml (*root);
    PresetCollection collection;
    collection.kind = PresetCollection::Kind::user;
    collection.publicId = tree[IDs::uid].toString();
    collection.name = tree[IDs::name].toString();
    collection.file = file;
    collection.colour1 = juce::Colours::red;
    collection.colour2 = juce::Colours::blue;
    collection.dimension = 0;
    collection.canBeRemoved = false;
    collection.usesDefaultCoverArt = false;

    for (const auto& child : tree)
        if (child.hasType (IDs::preset))
            collection.presets.emplace_back (child[IDs::uid].toString(), child[IDs::name].toString());

    if (collection.publicId.isEmpty() || collection.name.isEmpty())
        return std::nullopt;
    return collection;
}

std::vector<PresetCollection> UserCollectionState::readCollections (const juce::File& directory,
                                                                    const std::function<bool()>& shouldStop)
{
    std::vector<PresetCollection> collections;
    if (! directory.isDirectory())
        return collections;

    for (const auto& entry : juce::RangedDirectoryIterator (directory, true, "*" + fileExtension, juce::File::findFiles))
    {
        if (shouldStop && shouldStop())
            break;
        if (auto collection = readCollection (entry.getFile()))
            collections.push_back (std::move (*collection));
    }
    return collections;
}
} // namespace kavi
