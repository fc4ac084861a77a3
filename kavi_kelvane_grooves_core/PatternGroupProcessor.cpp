#include "kavi_kelvane_grooves_core/PatternGroupProcessor.h"

#include "kavi_core_framework/state/StandardPluginSerialisation.h"
#include "kavi_patterns/PatternIds.h"

namespace kavi
{
using P = ids::Patterns;
using Type = ExpressiveNote::Expression::Type;

//==============================================================================
void PatternModulationMap::clear()
{
    const std::lock_guard<std::recursive_mutex> sl (mutex);
    for (auto& e : entries)
    {
        e.parentTree.removeListener (this);
        if (e.parameter != nullptr)
            e.parameter->removeModulationSource (e.source);
    }
    entries.clear();
}

void PatternModulationMap::rebuild (juce::ValueTree modulations, const std::vector<MultiPointLine*>& curves, PatternGroup& group)
{
    const std::lock_guard<std::recursive_mutex> sl (mutex);
    clear();
    tree = modulations;

    auto findLens = [&group] (int uid) -> PatternLens* {
        for (auto* layer : group.layers)
            for (auto* lens : layer->lenses)
                if (lens->lensUid == uid)
                    return lens;
        for (auto* lens : group.masterChain.lenses)
            if (lens->lensUid == uid)
                return lens;
        return nullptr;
    };

    for (auto child : tree)
    {
        const juce::Identifier source (child[P::modulationSource].toString().isEmpty() ? juce::String ("none") : child[P::modulationSource].toString());
        const auto paramId = child[P::paramId].toString();
        const auto intensity = (float) (double) child.getProperty (P::intensity, 0.0);
        const int lensUid = child.getProperty (P::lensUid, -1);
        const int curveUid = child.getProperty (MultiPointLine::uidId, -1);

        MultiPointLine* curve = nullptr;
        for (auto* c : curves)
            if (c != nullptr && c->uid == curveUid)
                curve = c;

        auto* lens = findLens (lensUid);
        if (lens == nullptr || child[P::modulationSource].toString().isEmpty())
            continue;

        for (auto* p : lens->getAllParams())
            if (p->getPropertyID().toString() == paramId)
            {
                p->addModulation (source, intensity);
                entries.push_back ({ p, p->getParentTree(), source, intensity, curve });
                break;
            }
    }

    onRebuilt();
    for (auto& e : entries)
        e.parentTree.addListener (this);
}

void PatternModulationMap::applyUpdate (const juce::Identifier& source, float value)
{
    for (auto& e : entries)
        if (e.source == source && e.parameter != nullptr)
            e.parameter->updateSource (source, e.curve, value);
}

void PatternModulationMap::updateModulationSource (const juce::Identifier& source, float value)
{
    const std::lock_guard<std::recursive_mutex> sl (mutex);
    applyUpdate (source, value);
}

bool PatternModulationMap::tryUpdateModulationSource (const juce::Identifier& source, float value)
{
    std::unique_lock<std::recursive_mutex> sl (mutex, std::try_to_lock);
    if (! sl.owns_lock())
        return false;
    applyUpdate (source, value);
    return true;
}

void PatternModulationMap::valueTreeParentChanged (juce::ValueTree& changed)
{
    const std::lock_guard<std::recursive_mutex> sl (mutex);
    const auto changedTree = changed;
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->parentTree == changedTree)
        {
            if (it->parameter != nullptr)
                it->parameter->removeModulationSource (it->source);
            it = entries.erase (it);
        }
        else
            ++it;
    }
}

//==============================================================================
juce::Identifier PatternGroupProcessor::macroId (int index) { return juce::Identifier ("Macro" + juce::String (index)); }

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto add = [&layout] (const juce::String& id, float step, float defaultValue) {
        layout.add (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
            juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (0.0f, 1.0f, step), defaultValue,
            juce::AudioProcessorValueTreeStateParameterAttributes().withLabel (id)));
    };
    for (int i = 1; i <= 5; ++i)
        add ("Macro" + juce::String (i), 0.01f, 0.0f);
    add ("Bypass", 1.0f, 0.0f);
    add ("Swing", 0.001f, 0.5f);
    return layout;
}

juce::ValueTree findOrAppend (juce::ValueTree& parent, const juce::Identifier& type)
{
    auto child = parent.getChildWithName (type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        parent.appendChild (child, nullptr);
    }
    return child;
}

bool looksLikeFilePath (const void* data, int size)
{
    const auto* text = static_cast<const char*> (data);
    int i = 0;
    while (i < size && juce::CharacterFunctions::isWhitespace (text[i]))
        ++i;
    return i < size && (text[i] == '/' || text[i] == '~');
}
} // namespace

PatternGroupProcessor::PatternGroupProcessor()
    : juce::AudioProcessor (BusesProperties()),
      group (numLayers, const_cast<juce::CriticalSection&> (getCallbackLock()), [this] (PatternLens* output) {
          if (playerBuilt)
              player.sourceLens.store (output);
      }),
      valueTreeState (*this, nullptr, P::PatternGroupProcessorParameters, makeLayout()),
      liveNoteListener ([this] (const juce::MPENote&, bool) {
          handOverToSidechains (collectHeldNotes());
          announceChange();
      })
{
    playerBuilt = true;
    player.sourceLens.store (group.masterChain.getOutput());

    state.appendChild (group.state, nullptr);
    liveNoteTracker.addListener (&liveNoteListener);

    for (int i = 1; i <= 5; ++i)
    {
        const auto id = macroId (i);
        if (auto* p = valueTreeState.getParameter (id.toString()))
            macroAttachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
                *p, [this, id] (float v) {
                    modulationMap.updateModulationSource (id, v);
                    sendChangeMessage();
                },
                SendInitialUpdate::yes));
    }
    bypassParameter = valueTreeState.getParameter ("Bypass");
    swingParameter = valueTreeState.getParameter ("Swing");

    valueTreeState.replaceState (findOrAppend (state, P::PatternGroupProcessorParameters));
    attachState();
    startTimer (20);
}

void PatternGroupProcessor::announceChange()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
    else
        changePending.store (true);
}

void PatternGroupProcessor::timerCallback()
{
    if (changePending.exchange (false))
        sendChangeMessage();
}

PatternGroupProcessor::~PatternGroupProcessor()
{
    stopTimer();
    masterReference.clear();
    liveNoteTracker.removeListener (&liveNoteListener);
    macroAttachments.clear();
    parameterBindings.clear();
    modulationMap.clear();
}

void PatternGroupProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    player.sampleRate = currentSampleRate;
    liveExpressionInterval = (int) (currentSampleRate * 0.015625);
}

bool PatternGroupProcessor::isBypassed() const
{
    return bypassParameter != nullptr && bypassParameter->convertFrom0to1 (bypassParameter->getValue()) >= 0.5f;
}

LiveNotes PatternGroupProcessor::collectHeldNotes() const
{
    LiveNotes held;
    const int count = juce::jmin (24, liveNoteTracker.getNumPlayingNotes());
    for (int i = 0; i < count; ++i)
    {
        const auto n = liveNoteTracker.getNote (i);
        if (n.keyState == juce::MPENote::keyDown)
            held.add (n);
    }
    return held;
}

void PatternGroupProcessor::handOverToSidechains (const LiveNotes& held)
{
    auto visit = [&held] (PatternLensChain& chain) {
        for (auto* lens : chain.lenses)
            if (auto* sidechain = lens->getLiveNoteSidechain())
                sidechain->handOverNotes (held);
    };
    for (auto* layer : group.layers)
        visit (*layer);
    visit (group.masterChain);
}

void PatternGroupProcessor::applyGestureMutesIfChanged()
{
    if (! gestureMutesChanged.exchange (false))
        return;
    static constexpr Type types[] = { Type::timbre, Type::pitchbend, Type::pressure };
    for (int j = 0; j < numLayers; ++j)
        for (int t = 0; t < 3; ++t)
            player.setGestureMuteSync (firstPadNote + j, types[t], gestureMuteFlags[(size_t) (j * 3 + t)].load());
}

void PatternGroupProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (isSuspended())
        return;
    const juce::ScopedTryLock sl (getCallbackLock());
    if (! sl.isLocked())
        return; // the pattern group is being changed: MIDI passes unchanged

    for (const auto event : midi)
        liveNoteTracker.processNextMidiEvent (event.getMessage());

    const int numSamples = buffer.getNumSamples();
    const bool bypassed = isBypassed();
    if (! bypassed)
    {
        midi.clear();
        samplesSinceLiveUpdate += numSamples;
        if (samplesSinceLiveUpdate >= liveExpressionInterval)
        {
            const auto held = collectHeldNotes();
            handOverToSidechains (held);
            player.updateLiveExpression (held);
            samplesSinceLiveUpdate = 0;
        }
    }

    double blockLength = numSamples / currentSampleRate * tempo / 60.0;
    double startBeat = beatPosition;
    if (auto* playHead = getPlayHead())
        if (auto position = playHead->getPosition())
        {
            if (auto bpm = position->getBpm())
                tempo = *bpm;
            blockLength = numSamples / currentSampleRate * tempo / 60.0;
            if (position->getIsPlaying())
                if (auto ppq = position->getPpqPosition())
                    startBeat = *ppq;
        }

    scheduler.process (midi, numSamples, blockLength, 0.0);
    if (! bypassed)
    {
        applyGestureMutesIfChanged();
        player.processBlock (numSamples, startBeat, tempo);
    }
    scheduler.process (midi, numSamples, blockLength, blockLength);
    beatPosition += blockLength;
}

void PatternGroupProcessor::getStateInformation (juce::MemoryBlock& data)
{
    const juce::ScopedLock sl (getCallbackLock());
    StandardPluginSerialisation::writeXml (state.createXml(), data);
}

void PatternGroupProcessor::setStateInformation (const void* data, int size)
{
    restoreState (data, size, false);
}

bool PatternGroupProcessor::restoreState (const void* data, int size, bool allowFilePath)
{
    const juce::ScopedLock sl (getCallbackLock());
    parameterBindings.clear();

    bool restored = false;
    if (data == nullptr || size <= 0)
        DBG ("Pattern state: empty data, keeping the current state");
    else if (! allowFilePath && looksLikeFilePath (data, size))
        juce::Logger::writeToLog ("Pattern state: a saved state that names a file is not read; keeping the current state");
    else
    {
        auto tree = StandardPluginSerialisation::readTree (data, size).first;
        if (tree.isValid() && tree.hasType (P::PatternGroupProcessor))
        {
            state = tree;
            valueTreeState.replaceState (findOrAppend (state, P::PatternGroupProcessorParameters));
            restored = true;
        }
        else
            juce::Logger::writeToLog ("Pattern state: not a pattern-group state; keeping the current state");
    }

    attachState();
    return restored;
}

void PatternGroupProcessor::attachState()
{
    const juce::ScopedLock sl (getCallbackLock());
    parameterBindings.clear();

    auto groupTree = findOrAppend (state, P::PatternGroup);
    auto modulations = findOrAppend (state, P::PatternModulations);
    auto curveContainer = findOrAppend (state, MultiPointLine::valueTreeId);
    const auto curves = getModulationCurves();

    // The map's entries point into the lenses that the restore replaces:
    // take them off while those lenses still exist.
    modulationMap.clear();
    group.restore (groupTree);

    static constexpr Type types[] = { Type::timbre, Type::pitchbend, Type::pressure };
    for (int j = 0; j < numLayers; ++j)
    {
        auto* chain = group.layers[j];
        const bool flags[] = { chain != nullptr && chain->timbreBypassed.get(),
                               chain != nullptr && chain->pitchbendBypassed.get(),
                               chain != nullptr && chain->pressureBypassed.get() };
        for (int t = 0; t < 3; ++t)
        {
            juce::ignoreUnused (types[t]);
            gestureMuteFlags[(size_t) (j * 3 + t)].store (flags[t]);
        }
    }
    gestureMutesChanged.store (true);

    for (size_t i = 0; i < curves.size(); ++i)
    {
        auto* curve = curves[i];
        if (curve == nullptr)
            continue;
        if ((int) i < curveContainer.getNumChildren())
        {
            auto child = curveContainer.getChild ((int) i);
            if (child.hasType (MultiPointLine::valueTreeId))
                curve->restoreState (child);
        }
        else
        {
            *curve = MultiPointLine();
            if (! curve->state.isValid())
                curve->restoreState ({});
            if (curve->state.isValid() && ! curve->state.getParent().isValid())
                curveContainer.appendChild (curve->state, nullptr);
        }
    }

    modulationMap.rebuild (modulations, curves, group);

    for (auto* lens : group.masterChain.lenses)
        if (auto* shuffle = dynamic_cast<ShuffleLens*> (lens))
        {
            parameterBindings.push_back (std::make_unique<ParameterValueWithRangeBinding> (
                valueTreeState, "Swing", shuffle->getAllParams().front()->getPropertyAsValue(), true));
            break;
        }

    sendChangeMessage();
}

bool PatternGroupProcessor::isPatternEnabled (int layerIndex) const
{
    const juce::ScopedLock sl (getCallbackLock());
    if (layerIndex < 0)
        return false;
    auto* combiner = group.getCombiner();
    return combiner != nullptr && layerIndex < combiner->getNumInputs() && combiner->getInput (layerIndex) != nullptr;
}
} // namespace kavi
