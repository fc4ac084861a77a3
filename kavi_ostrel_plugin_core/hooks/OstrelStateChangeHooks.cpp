#include "kavi_ostrel_plugin_core/hooks/OstrelStateChangeHooks.h"

#include "kavi_midi_effects/MidiEffects.h"

namespace kavi
{
OstrelStateChangeHooks::OstrelStateChangeHooks (KaviPluginChain& c) : chain (c)
{
    chain.addListener (this);
}

OstrelStateChangeHooks::~OstrelStateChangeHooks()
{
    chain.removeListener (this);
}

void OstrelStateChangeHooks::reattachListeners()
{
    auto* arpeggiator = chain.getProcessorOfType<KelvaneArpeggiator>();
    if (arpeggiator == nullptr)
        return;

    arpeggiatorConnection = arpeggiator->stateBroadcaster.onStateChanged.connect ([this] { onStateChanged(); });
}
} // namespace kavi
