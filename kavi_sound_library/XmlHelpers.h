#pragma once

#include <juce_core/juce_core.h>

namespace kavi::xml
{
/** Element names of the library's documents match ignoring case. */
inline bool hasTag (const juce::XmlElement& element, juce::StringRef name)
{
    return element.getTagName().equalsIgnoreCase (name);
}

inline const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, juce::StringRef name)
{
    for (auto* child : parent.getChildIterator())
        if (hasTag (*child, name))
            return child;
    return nullptr;
}
} // namespace kavi::xml
