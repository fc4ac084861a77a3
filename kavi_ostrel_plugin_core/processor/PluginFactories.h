#pragma once

// What the processor core builds from the libraries above it: the editor and
// the controller programs. The plug-in target fills this in (PluginProcessor/),
// so that the core never includes GUI or controller-program code.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kavi
{
class CoreDependencyManager;

/** The controller programs of one instance, as the core owns them: built with
    its object graph and deleted before the objects they refer to. */
class ControllerPrograms
{
public:
    virtual ~ControllerPrograms() = default;
};

class OstrelPluginFactories
{
public:
    virtual ~OstrelPluginFactories() = default;

    /** The programs that follow the controller units' role assignments. Called
        while the object graph is built; every member declared before
        CoreDependencyManager::cubelsAttachments exists. */
    virtual std::unique_ptr<ControllerPrograms> createControllerPrograms (CoreDependencyManager& core) const = 0;

    /** The instance's editor, owned by the host. */
    virtual juce::AudioProcessorEditor* createEditor (juce::AudioProcessor& processor, CoreDependencyManager& core) const = 0;

    /** Makes these the factories of processors built without naming theirs (in
        programs and tests that link the plug-in target's factories). They must
        outlive every such processor. */
    static void install (const OstrelPluginFactories& factories) noexcept;

    /** The installed factories; a processor cannot be built before some are. */
    static const OstrelPluginFactories& getInstalled();
};
} // namespace kavi
