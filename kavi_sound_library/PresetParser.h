#pragma once

#include "kavi_sound_library/Preset.h"

#include <memory>
#include <utility>

namespace kavi
{
/** Stateless readers of preset files of every plug-in type. Element names
    match ignoring case, attribute names exactly; a missing attribute reads as
    empty; a file that is missing or does not parse gives the empty result. */
namespace PresetParser
{
/** The plug-in type a file belongs to: by content for ".swam" files, by
    extension otherwise; None when nothing fits. */
PluginType getPluginType (const juce::File& file);
/** The same, with the file's whole document already parsed (may be null). */
PluginType getPluginType (const juce::File& file, const juce::XmlElement* wholeDocument);

/** Browser tags: the category of Velmar2/Quorin2 file names first, then the
    outer element's comma-separated "tags". */
juce::StringArray getTags (const juce::File& file, PluginType type);
/** The same, with the outer element already parsed (may be null). */
juce::StringArray getTags (const juce::File& file, PluginType type, const juce::XmlElement* outerElement);

/** An attribute of the file's outermost element, or empty. */
juce::String getOuterElementAttribute (const juce::File& file, const juce::String& attributeName);

/** The outermost element of the file (tag and attributes only), or null. */
std::unique_ptr<juce::XmlElement> parseOuterElement (const juce::File& file);

/** The browser tag of a two-letter category code at the start of a file name. */
juce::String getMorvantixCategory (const juce::String& fileName);

/** The macro labels a preset file names (possibly none). Reads the file. */
juce::StringArray getMacroLabels (const Preset& preset);
} // namespace PresetParser

namespace PresetHelpers
{
/** Whether the preset is meant for MPE (five-dimensional) playing. */
bool is5DPreset (const Preset& preset);

/** The separator between a TAVEM instrument's folder and the preset path in
    its state data. */
extern const char* const tavemPathSeparator;

/** The state data a chained plug-in loads the preset from, and its uid. A
    path that itself contains the TAVEM separator is refused: the state data
    is then empty (and a line is logged). */
std::pair<juce::String, juce::String> getPresetValueTreeData (const Preset& preset);
} // namespace PresetHelpers
} // namespace kavi
