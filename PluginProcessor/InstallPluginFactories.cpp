// Linked into the programs that build processors without naming their
// factories (the test programs and the benchmarks): installs the plug-in's
// own factories before main() runs.

#include "PluginProcessor/PluginFactories.h"

namespace
{
[[maybe_unused]] const bool pluginFactoriesInstalled = [] {
    kavi::OstrelPluginFactories::install (kavi::getPluginFactories());
    return true;
}();
} // namespace
