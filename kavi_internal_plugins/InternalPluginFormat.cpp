#include "kavi_internal_plugins/InternalPluginFormat.h"

#include "kavi_internal_plugins/PluginWrapper.h"

namespace kavi
{
void InternalPluginFormat::addType (const Type& type)
{
    types.push_back (type);
}

const InternalPluginFormat::Type* InternalPluginFormat::findType (const juce::String& fileOrIdentifier) const
{
    for (const auto& type : types)
        if (type.description.fileOrIdentifier == fileOrIdentifier)
            return &type;
    return nullptr;
}

void InternalPluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                                                const juce::String& fileOrIdentifier)
{
    if (const auto* type = findType (fileOrIdentifier))
        results.add (new juce::PluginDescription (type->description));
}

bool InternalPluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    return findType (fileOrIdentifier) != nullptr;
}

juce::StringArray InternalPluginFormat::searchPathsForPlugins (const juce::FileSearchPath&, bool, bool)
{
    juce::StringArray identifiers;
    for (const auto& type : types)
        identifiers.add (type.description.fileOrIdentifier);
    return identifiers;
}

void InternalPluginFormat::createPluginInstance (const juce::PluginDescription& description,
                                                 double sampleRate,
                                                 int bufferSize,
                                                 PluginCreationCallback callback)
{
    std::unique_ptr<juce::AudioProcessor> processor;

    if (const auto* type = findType (description.fileOrIdentifier))
        if (type->factory)
            processor = type->factory();

    if (processor == nullptr)
    {
        callback (nullptr, "No such plugin");
        return;
    }

    processor->setRateAndBufferSizeDetails (sampleRate, bufferSize);
    processor->prepareToPlay (sampleRate, bufferSize);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (auto* pluginInstance = dynamic_cast<juce::AudioPluginInstance*> (processor.get()))
    {
        processor.release();
        instance.reset (pluginInstance);
    }
    else
    {
        instance = std::make_unique<PluginWrapper> (description, std::move (processor));
    }

    callback (std::move (instance), {});
}
} // namespace kavi
