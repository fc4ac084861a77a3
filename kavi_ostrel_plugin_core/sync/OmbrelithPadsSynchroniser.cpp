#include "kavi_ostrel_plugin_core/sync/OmbrelithPadsSynchroniser.h"

#include "kavi_ostrel_plugin_core/processor/BuiltInFormats.h"

namespace kavi
{
OmbrelithPadsSynchroniser::OmbrelithPadsSynchroniser (SoundLibrary& l, PluginChain& c, SynthState& synthState, DrumPad::State& pads, InterfaceFinder finder)
    : library (l), chain (c), padState (pads), findInterface (std::move (finder))
{
    if (! findInterface)
        findInterface = [this] { return getBrimselSynthInterface (getSynthProcessor()); };

    synthConnection = synthState.onPresetChanged.connect ([this] (const Preset&) { delayedCall.call ([this] { pullFromEngine(); }); });
    padConnection = padState.onPadPresetChanged.connect ([this] (int pad, const Preset& preset) { padPresetChanged (pad, preset); });
}

juce::AudioPluginInstance* OmbrelithPadsSynchroniser::getSynthProcessor() const
{
    const auto name = PluginTypeHelpers::getFromType (PluginType::Ombrelith).name;
    return dynamic_cast<juce::AudioPluginInstance*> (
        chain.getNthMatchingProcessor ([&name] (juce::AudioProcessor* p) { return p->getName() == name; }, 0, true));
}

void OmbrelithPadsSynchroniser::padPresetChanged (int pad, const Preset& preset)
{
    if (! juce::isPositiveAndBelow (pad, 16) || updatingFromEngine)
        return;
    if (auto* synth = findInterface())
        synth->LoadPad (preset.file.getFullPathName().toStdString(), pad, true);
}

void OmbrelithPadsSynchroniser::pullFromEngine()
{
    const bool was = updatingFromEngine;
    updatingFromEngine = true;
    for (int pad = 0; pad < 16; ++pad)
    {
        Preset preset;
        if (auto* synth = findInterface())
            preset = library.getPresetWithUid (juce::String::fromUTF8 (synth->GetUUIDOfPad (pad).c_str()));
        padState.setPadPreset (pad, preset);
    }
    updatingFromEngine = was;
}
} // namespace kavi
