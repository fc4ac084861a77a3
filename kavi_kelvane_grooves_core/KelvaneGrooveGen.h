#pragma once

// The groove generator: a 16-layer pattern group, one layer per pad (notes
// 36 to 51), whose layers can be bypassed, soloed, bound to held MPE notes
// and whose notes can be pinned.

#include "kavi_kelvane_grooves_core/PatternGroupProcessor.h"
#include "kavi_midi_effects/MidiEffectBases.h"

namespace kavi
{
class KelvaneGrooveGen : public PatternGroupProcessor, public WantsMPEConfigurationInformation
{
public:
    struct PinNote
    {
        int noteNumber = 0;
        float velocity = 0.5f;
    };
    struct UnpinNote
    {
        int noteNumber = 0;
    };
    struct BypassPattern
    {
        int layer = 0;
        bool bypassed = false;
    };
    struct SoloPattern
    {
        int layer = 0;
        bool soloed = false;
    };
    struct EnablePinnedPlayback
    {
        bool enabled = false;
    };

    static constexpr int numCurves = 5;

    KelvaneGrooveGen();
    ~KelvaneGrooveGen() override;

    const juce::String getName() const override { return "KelvaneGrooveGen"; }
    std::vector<MultiPointLine*> getModulationCurves() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void setStateInformation (const void* data, int size) override;

    void setMPEZoneLayout (juce::MPEZoneLayout layout) override;
    void setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange) override;

    /** Gives every layer whose chain has no expression-bind lens one, at its end. */
    void setupExpressionBinders();
    /** Binds (or, when released, unbinds) the pad layer of a held MPE note. */
    void bindLiveNote (const juce::MPENote& note, bool added);
    /** Switches each layer on or off from the bypass, solo and chain flags. */
    void updateEnabledState();

    CommandQueue<PinNote, UnpinNote, BypassPattern, SoloPattern, EnablePinnedPlayback> commands { 100 };
    PinnedActiveNotesTracker pinnedTracker;
    juce::MPEInstrument instrument;

private:
    ExpressionBindLens* findBinder (int layer) const;

    std::array<MultiPointLine, numCurves> curves;
    std::array<bool, numLayers> layerBypassed {};
    std::array<bool, numLayers> chainBypassedApplied {};
    int soloLayer = -1;
    ActiveNotesListener bindingListener;
};
} // namespace kavi
