#pragma once

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_plugin_chain/PluginChain.h"

namespace kavi
{
/** One stable signal for changes of the chain's arpeggiator state, connected
    anew to the chain's first arpeggiator after every rebuild. Message thread. */
class OstrelStateChangeHooks : private PluginChain::Listener
{
public:
    explicit OstrelStateChangeHooks (KaviPluginChain& chain);
    ~OstrelStateChangeHooks() override;

    /** Each change of the arpeggiator's state tree that its filter lets through. */
    PolicyMulticallback<detail::NoLockingPolicy> onStateChanged;

private:
    void pluginChainWillDeleteNode (const juce::PluginDescription&) override { arpeggiatorConnection = Connection {}; }
    void pluginChainWillBeRebuilt (juce::ValueTree) override { arpeggiatorConnection = Connection {}; }
    void pluginChainWasRebuilt (PluginChain&) override { reattachListeners(); }

    void reattachListeners();

    KaviPluginChain& chain;
    ScopedConnection arpeggiatorConnection;

    JUCE_DECLARE_NON_COPYABLE (OstrelStateChangeHooks)
};
} // namespace kavi
