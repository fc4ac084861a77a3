#include "kavi_sound_library/PresetParser.h"
#include "kavi_core_framework/state/XmlText.h"

#include "kavi_sound_library/XmlHelpers.h"

#include <map>

namespace kavi
{
namespace
{
bool isTavem (PluginType type)
{
    const auto value = static_cast<int> (type);
    return value >= 19 && value <= 36;
}

PluginType getTypeFromSwamDocument (const juce::XmlElement* document)
{
    if (document == nullptr)
        return PluginType::None;

    const auto* program = xml::firstChildNamed (*document, "program");
    if (program == nullptr)
        return PluginType::None;

    const auto value = program->getStringAttribute ("value").removeCharacters (" ");
    for (const auto& row : PluginTypeHelpers::getAllTypesData())
    {
        if (! isTavem (row.type))
            continue;
        const auto key = row.name.removeCharacters (" ").replace ("TAVEM", "");
        if (key.isEmpty() || value.contains (key))
            return row.type;
    }
    return PluginType::None;
}
} // namespace

std::unique_ptr<juce::XmlElement> PresetParser::parseOuterElement (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;
    return XmlText::parseFile (file, true);
}

PluginType PresetParser::getPluginType (const juce::File& file)
{
    if (file.getFileExtension() == ".swam")
    {
        std::unique_ptr<juce::XmlElement> document;
        if (file.existsAsFile())
            document = XmlText::parseFile (file);
        return getPluginType (file, document.get());
    }
    return getPluginType (file, nullptr);
}

PluginType PresetParser::getPluginType (const juce::File& file, const juce::XmlElement* wholeDocument)
{
    const auto extension = file.getFileExtension();
    if (extension == ".swam")
        return getTypeFromSwamDocument (wholeDocument);

    if (extension.isEmpty())
        return PluginType::None;

    for (int value = 0; value <= 36; ++value)
    {
        const auto type = static_cast<PluginType> (value);
        for (const auto& candidate : PresetHelpers::getFileExtensions (type))
            if (candidate.equalsIgnoreCase (extension))
                return type;
    }
    return PluginType::None;
}

juce::String PresetParser::getOuterElementAttribute (const juce::File& file, const juce::String& attributeName)
{
    const auto outer = parseOuterElement (file);
    return outer != nullptr ? outer->getStringAttribute (attributeName) : juce::String();
}

juce::StringArray PresetParser::getTags (const juce::File& file, PluginType type)
{
    const auto outer = parseOuterElement (file);
    return getTags (file, type, outer.get());
}

juce::StringArray PresetParser::getTags (const juce::File& file, PluginType type, const juce::XmlElement* outerElement)
{
    juce::StringArray tags;
    if (type == PluginType::Velmar2 || type == PluginType::Quorin2)
        tags.add (getMorvantixCategory (file.getFileNameWithoutExtension()));

    const auto attribute = outerElement != nullptr ? outerElement->getStringAttribute ("tags") : juce::String();
    if (attribute.isNotEmpty())
    {
        juce::StringArray tokens;
        tokens.addTokens (attribute, ",", {});
        tags.addArray (tokens);
    }

    if (type == PluginType::Halvern && tags.size() > 0 && tags[0] == "Synth Keys")
        tags.set (0, "Keys");
    return tags;
}

juce::String PresetParser::getMorvantixCategory (const juce::String& fileName)
{
    static const std::map<juce::String, juce::String> categories {
        { "AR", "Arpeggiated" }, { "BA", "Bass" },     { "BL", "Bells" },      { "BR", "Brass" },
        { "CH", "Chord" },       { "DR", "Rodev" },    { "EP", "Elec Piano" }, { "KB", "Keys" },
        { "LD", "Lead" },        { "MT", "Mallet" },   { "OR", "Organ" },      { "PD", "Pad" },
        { "PE", "Percussion" },  { "PL", "Pluck" },    { "PS", "Pluck" },      { "SQ", "Sequence" },
        { "ST", "Strings" },     { "SY", "Synth" },    { "FX", "Effect" },     { "TX", "Texture" },
        { "UN", "Unison" },      { "WI", "Woodwind" }, { "VO", "Vocal" }
    };

    const auto space = fileName.indexOfChar (' ');
    const auto key = space < 0 ? fileName : fileName.substring (0, space);
    const auto found = categories.find (key);
    return found != categories.end() ? found->second : juce::String();
}

juce::StringArray PresetParser::getMacroLabels (const Preset& preset)
{
    if (preset.file == juce::File() || ! preset.file.existsAsFile())
        return {};

    const auto root = XmlText::parseFile (preset.file);
    if (root == nullptr)
        return {};

    juce::StringArray labels;
    switch (preset.type)
    {
        case PluginType::Halvern:
            for (auto* descriptions : root->getChildIterator())
                if (xml::hasTag (*descriptions, "MacroDescriptions"))
                    for (auto* entry : descriptions->getChildIterator())
                        if (! entry->isTextElement())
                            labels.add (entry->getStringAttribute ("Value"));
            if (labels.size() < 2)
                labels = juce::StringArray { "Macro 4", "Macro 5" };
            break;

        case PluginType::Ombrelith:
        case PluginType::Velmar2:
        case PluginType::Quorin2:
            for (auto* state : root->getChildIterator())
            {
                if (! xml::hasTag (*state, "SynthStringState"))
                    continue;
                for (auto* entry : state->getChildIterator())
                {
                    if (! xml::hasTag (*entry, "VString") || ! entry->getStringAttribute ("name").startsWith ("Perf"))
                        continue;
                    if (entry->hasAttribute ("string"))
                        labels.add (entry->getStringAttribute ("string"));
                    else if (auto* first = entry->getFirstChildElement(); first != nullptr && first->isTextElement())
                        labels.add (first->getText());
                }
            }
            if (labels.size() < 2)
                labels.clear();
            break;

        case PluginType::KelvaneGrooveGen:
            for (auto* descriptions : root->getChildIterator())
                if (xml::hasTag (*descriptions, "MacroDescriptions"))
                    for (auto* entry : descriptions->getChildIterator())
                        if (! entry->isTextElement())
                            labels.add (entry->getStringAttribute ("description"));
            break;

        case PluginType::Vodiv:
            for (auto* text : root->getChildIterator())
                if (xml::hasTag (*text, "MacroText"))
                    labels.add (text->getAllSubText());
            break;

        default:
            break;
    }
    return labels;
}

bool PresetHelpers::is5DPreset (const Preset& preset)
{
    for (const auto& tag : preset.tags)
        if (tag.equalsIgnoreCase ("2D"))
            return false;
    for (const auto& tag : preset.tags)
        if (tag.equalsIgnoreCase ("5D"))
            return true;

    if (preset.type == PluginType::Velmar2 || preset.type == PluginType::Quorin2)
        return preset.name.contains ("5D");
    if (preset.type == PluginType::Halvern)
        return preset.tags.contains ("DREVO") || preset.tags.contains ("CUBELS");
    return true;
}

const char* const PresetHelpers::tavemPathSeparator = "$*&*$";

std::pair<juce::String, juce::String> PresetHelpers::getPresetValueTreeData (const Preset& preset)
{
    juce::String text = preset.file.getFullPathName();
    if (isTavem (preset.type))
    {
        const auto typeName = PluginTypeHelpers::getFromType (preset.type).name;
        const auto start = typeName.indexOf ("TAVEM ");
        const auto instrument = start < 0 ? juce::String() : typeName.substring (start + 6);
        const auto folder = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory)
                                .getChildFile ("KAVI")
                                .getChildFile ("TAVEM")
                                .getChildFile (instrument);

        // The instrument splits its state at the first separator: a path that
        // holds the separator itself would be split in the wrong place.
        if (folder.getFullPathName().contains (tavemPathSeparator) || text.contains (tavemPathSeparator))
        {
            juce::Logger::writeToLog ("Sound library: the preset path " + text.quoted()
                                      + " contains the instrument's path separator; the preset is not loaded");
            return { {}, preset.uid };
        }
        text = folder.getFullPathName() + tavemPathSeparator + text;
    }

    juce::MemoryBlock bytes;
    bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const char zero = 0;
    bytes.append (&zero, 1);
    return { bytes.toBase64Encoding(), preset.uid };
}
} // namespace kavi
