#pragma once

// The plug-in's factories: the editor and the controller programs that the
// processor core builds through its factory interface.

#include "kavi_ostrel_plugin_core/processor/PluginFactories.h"

namespace kavi
{
class KelvanePluginFactories : public OstrelPluginFactories
{
public:
    std::unique_ptr<ControllerPrograms> createControllerPrograms (CoreDependencyManager& core) const override;
    juce::AudioProcessorEditor* createEditor (juce::AudioProcessor& processor, CoreDependencyManager& core) const override;
};

/** The one set of factories of this product (stateless, lives for the program). */
const OstrelPluginFactories& getPluginFactories();
} // namespace kavi
