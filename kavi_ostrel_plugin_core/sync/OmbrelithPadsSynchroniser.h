#pragma once

#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"
#include "synth_engine/BrimselSynth.h"

#include <functional>

namespace kavi
{
/** Keeps the engine's sixteen pads and the drum-pad state in step: a pad
    preset set in the state is loaded into the engine; a synth preset change
    reads every pad's sound back from the engine into the state. */
class OmbrelithPadsSynchroniser
{
public:
    using InterfaceFinder = std::function<BrimselAPI::BrimselSynth*()>;

    /** The finder defaults to the engine instance of the chain. */
    OmbrelithPadsSynchroniser (SoundLibrary& library, PluginChain& chain, SynthState& synthState, DrumPad::State& padState,
                               InterfaceFinder finder = {});

    /** The chain's engine instance (by the engine's name), or null. */
    juce::AudioPluginInstance* getSynthProcessor() const;

private:
    class DelayedCall : private juce::AsyncUpdater
    {
    public:
        ~DelayedCall() override { cancelPendingUpdate(); }
        void call (std::function<void()> f)
        {
            function = std::move (f);
            triggerAsyncUpdate();
        }

    private:
        void handleAsyncUpdate() override
        {
            if (function)
                function();
        }
        std::function<void()> function;
    };

    void padPresetChanged (int pad, const Preset& preset);
    void pullFromEngine();

    SoundLibrary& library;
    PluginChain& chain;
    DrumPad::State& padState;
    InterfaceFinder findInterface;
    DelayedCall delayedCall;
    ScopedConnection synthConnection, padConnection;
    bool updatingFromEngine = false;
};
} // namespace kavi
