#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_internal_plugins/InternalPluginFormat.h"
#include "synth_engine/BrimselSynth.h"
#include "kavi_sound_library/Soundpack.h"

namespace kavi
{
/** One new "Built-In" format holding every catalogue entry in ascending type,
    the drum engine's entry wrapped so that each new engine learns where the
    drum samples are. The chain takes ownership. */
juce::Array<juce::AudioPluginFormat*> createBuiltInPluginFormats();

/** The drum engine's drum-kit interface: the answer of a VST2-hosted
    instance to the vendor call for it, accepted only under the engine's
    descriptive name; else null. */
BrimselAPI::BrimselSynth* getBrimselSynthInterface (juce::AudioPluginInstance* instance);

/** Registers every folder below the "Samples" folders of the factory folders
    and of each soundpack's "Ombrelith" folder, then rescans once. */
void registerSampleFolders (BrimselAPI::BrimselSynth& synth, const std::vector<juce::File>& factoryFolders, const juce::File& soundpackFolder);
} // namespace kavi

/** Resolves a soundpack uid for the drum engine: no uid is ever resolved. */
extern "C" const char* QUIBB_Soundpacks_GetFilePathFromUID_VST (void* context, const char* uid);
