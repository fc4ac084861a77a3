#include "kavi_ostrel_plugin_core/processor/PluginFactories.h"

#include <atomic>
#include <stdexcept>

namespace kavi
{
namespace
{
std::atomic<const OstrelPluginFactories*> installedFactories { nullptr };
}

void OstrelPluginFactories::install (const OstrelPluginFactories& factories) noexcept
{
    installedFactories.store (&factories);
}

const OstrelPluginFactories& OstrelPluginFactories::getInstalled()
{
    if (auto* factories = installedFactories.load())
        return *factories;

    // A program that builds the processor links the plug-in target's factories.
    jassertfalse;
    throw std::logic_error ("No plug-in factories are installed");
}
} // namespace kavi
