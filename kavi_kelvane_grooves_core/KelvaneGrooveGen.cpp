#include "kavi_kelvane_grooves_core/KelvaneGrooveGen.h"

#include "kavi_patterns/PatternIds.h"

namespace kavi
{
KelvaneGrooveGen::KelvaneGrooveGen()
    : bindingListener ([this] (const juce::MPENote& note, bool added) { bindLiveNote (note, added); })
{
    juce::MPEZoneLayout layout;
    layout.setLowerZone (15, 48, 2);
    instrument.setZoneLayout (layout);
    instrument.addListener (&bindingListener);

    // The base restored its state before these curves existed.
    attachState();
    setupExpressionBinders();
    updateEnabledState();
}

KelvaneGrooveGen::~KelvaneGrooveGen() { instrument.removeListener (&bindingListener); }

std::vector<MultiPointLine*> KelvaneGrooveGen::getModulationCurves()
{
    std::vector<MultiPointLine*> list;
    for (auto& c : curves)
        list.push_back (&c);
    return list;
}

ExpressionBindLens* KelvaneGrooveGen::findBinder (int layer) const
{
    if (auto* chain = group.layers[layer])
        for (auto* lens : chain->lenses)
            if (auto* binder = dynamic_cast<ExpressionBindLens*> (lens))
                return binder;
    return nullptr;
}

void KelvaneGrooveGen::setupExpressionBinders()
{
    const juce::ScopedLock sl (getCallbackLock());
    for (int i = 0; i < juce::jmin (numLayers, group.layers.size()); ++i)
        if (findBinder (i) == nullptr)
            group.layers.getUnchecked (i)->addLens (juce::ValueTree (ids::Patterns::ExpressionBindLens), -1);
}

void KelvaneGrooveGen::bindLiveNote (const juce::MPENote& note, bool added)
{
    const int layer = note.initialNote - firstPadNote;
    if (! juce::isPositiveAndBelow (layer, numLayers))
        return;
    if (auto* binder = findBinder (layer))
    {
        if (added)
            binder->bind ((uint8_t) note.midiChannel, (uint16_t) note.noteID);
        else
            binder->bind (std::nullopt, std::nullopt);
    }
    updateEnabledState();
}

void KelvaneGrooveGen::updateEnabledState()
{
    const juce::ScopedLock sl (getCallbackLock());
    for (int i = 0; i < juce::jmin (numLayers, group.layers.size()); ++i)
    {
        const bool chainBypassed = group.layers.getUnchecked (i)->bypassed.get();
        chainBypassedApplied[(size_t) i] = chainBypassed;
        const bool enabled = ! layerBypassed[(size_t) i] && ! chainBypassed && (soloLayer < 0 || soloLayer == i);
        group.enablePattern (i, enabled);
    }
}

void KelvaneGrooveGen::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedTryLock sl (getCallbackLock());
    if (! sl.isLocked())
        return;

    bool enabledStateChanged = false;
    commands.drain ([&] (const auto& command) {
        using C = std::decay_t<decltype (command)>;
        if constexpr (std::is_same_v<C, PinNote>)
            pinnedTracker.pinNote (command.noteNumber, juce::MPEValue::fromUnsignedFloat (command.velocity));
        else if constexpr (std::is_same_v<C, UnpinNote>)
        {
            for (auto& n : pinnedTracker.pinnedNotes)
                if (n.initialNote == command.noteNumber)
                    pinnedTracker.triggerPinnedNoteOff (n, juce::MPEValue::centreValue());
        }
        else if constexpr (std::is_same_v<C, BypassPattern>)
        {
            if (juce::isPositiveAndBelow (command.layer, numLayers))
                layerBypassed[(size_t) command.layer] = command.bypassed;
            enabledStateChanged = true;
        }
        else if constexpr (std::is_same_v<C, SoloPattern>)
        {
            if (command.soloed)
                soloLayer = command.layer;
            else if (soloLayer == command.layer)
                soloLayer = -1;
            enabledStateChanged = true;
        }
        else if constexpr (std::is_same_v<C, EnablePinnedPlayback>)
            pinnedTracker.pinnedPlaybackEnabled = command.enabled;
    });
    for (int i = 0; i < juce::jmin (numLayers, group.layers.size()) && ! enabledStateChanged; ++i)
        enabledStateChanged = group.layers.getUnchecked (i)->bypassed.get() != chainBypassedApplied[(size_t) i];
    if (enabledStateChanged)
        updateEnabledState();

    for (const auto event : midi)
    {
        const auto message = event.getMessage();
        instrument.processNextMidiEvent (message);
        pinnedTracker.processNextMidiEvent (message);
    }

    PatternGroupProcessor::processBlock (buffer, midi);
}

void KelvaneGrooveGen::setStateInformation (const void* data, int size)
{
    PatternGroupProcessor::setStateInformation (data, size);
    setupExpressionBinders();
    updateEnabledState();
}

void KelvaneGrooveGen::setMPEZoneLayout (juce::MPEZoneLayout layout)
{
    const auto lower = layout.getLowerZone();
    scheduler.setMPEZone (lower.numMemberChannels > 0 ? lower : layout.getUpperZone());
    const juce::ScopedLock sl (getCallbackLock());
    pinnedTracker.setZoneLayout (layout);
}

void KelvaneGrooveGen::setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange)
{
    scheduler.setMPELegacyMode (channelRange);
    const juce::ScopedLock sl (getCallbackLock());
    pinnedTracker.setMPELegacyMode (pitchBendRange, channelRange);
}
} // namespace kavi
