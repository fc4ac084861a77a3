#pragma once

#include "tests/support/TestEnvironment.h"

#include <juce_core/juce_core.h>

namespace kavi::test
{
/** Writes the text to the file below the folder, creating folders. */
inline juce::File writeFile (const juce::File& folder, const juce::String& relativePath, const juce::String& text)
{
    const auto file = folder.getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

/** A 32-digit uid ending in the given digits. */
inline juce::String uid (int n)
{
    return juce::String::toHexString (n).paddedLeft ('0', 32);
}

/** Captures log lines while alive. */
struct LogCapture : juce::Logger
{
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    bool contains (const juce::String& text) const
    {
        for (auto& line : lines)
            if (line.contains (text))
                return true;
        return false;
    }

    juce::Logger* previous;
    juce::StringArray lines;
};
} // namespace kavi::test
