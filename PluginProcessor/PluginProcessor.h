#pragma once

#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

/** The instrument the host creates: the processor core of this product. */
class KelvaneAudioProcessor : public OstrelPluginProcessor
{
public:
    KelvaneAudioProcessor();
    ~KelvaneAudioProcessor() override;
};
