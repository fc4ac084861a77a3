#include "kavi_core_framework/state/PresetVersion.h"

#include <charconv>
#include <regex>

namespace kavi
{
namespace
{
std::optional<int> parseComponent (const std::string& digits)
{
    int value = 0;
    const auto* end = digits.data() + digits.size();
    const auto result = std::from_chars (digits.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt; // too large for 32 bits
    return value;
}
} // namespace

std::optional<PresetVersion> PresetVersion::fromString (std::string_view text)
{
    static const std::regex pattern ("([0-9]+)\\.([0-9]+)\\.([0-9]+)", std::regex::ECMAScript);

    std::match_results<std::string_view::const_iterator> match;
    if (! std::regex_match (text.begin(), text.end(), match, pattern))
        return std::nullopt;

    const auto major = parseComponent (match[1].str());
    const auto minor = parseComponent (match[2].str());
    const auto patch = parseComponent (match[3].str());
    if (! major || ! minor || ! patch)
        return std::nullopt;
    return PresetVersion { *major, *minor, *patch };
}

std::optional<PresetVersion> PresetVersion::fromTree (const juce::ValueTree& tree,
                                                      const juce::Identifier& type,
                                                      const juce::Identifier& property)
{
    if (! tree.hasType (type))
        return std::nullopt;
    if (! tree.hasProperty (property))
        return PresetVersion {};
    return fromString (tree[property].toString().toStdString());
}

std::string toString (const PresetVersion& version)
{
    return std::to_string (version.major) + "." + std::to_string (version.minor) + "." + std::to_string (version.patch);
}
} // namespace kavi
