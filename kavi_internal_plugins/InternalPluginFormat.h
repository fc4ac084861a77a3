#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace kavi
{
/** The "Built-In" plug-in format: creates the system's own processors from the
    entries registered with it. It scans nothing on disk. */
class InternalPluginFormat : public juce::AudioPluginFormat
{
public:
    /** One registrable entry: the description the format reports (found by its
        fileOrIdentifier) and a factory that makes a new processor, or nothing
        when it cannot. */
    struct Type
    {
        juce::PluginDescription description;
        std::function<std::unique_ptr<juce::AudioProcessor>()> factory;
    };

    InternalPluginFormat() = default;

    /** Appends a copy of the entry; duplicates are kept, lookups take the first. */
    void addType (const Type& type);

    const std::vector<Type>& getTypes() const noexcept { return types; }

    static juce::String getFormatName() { return "Built-In"; }

    juce::String getName() const override { return getFormatName(); }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String&) override { return {}; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool recursive, bool allowAsync) override;
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    /** Builds the instance on the calling thread and runs the callback exactly
        once before returning: the instance and an empty text, or nothing and
        "No such plugin". */
    void createPluginInstance (const juce::PluginDescription& description,
                               double sampleRate,
                               int bufferSize,
                               PluginCreationCallback callback) override;

private:
    const Type* findType (const juce::String& fileOrIdentifier) const;

    std::vector<Type> types;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPluginFormat)
};
} // namespace kavi
