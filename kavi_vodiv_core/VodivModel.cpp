#include "kavi_vodiv_core/VodivModel.h"
#include "kavi_core_framework/state/Base64Text.h"
#include "kavi_core_framework/state/XmlText.h"

#include "kavi_core_framework/state/StandardPluginSerialisation.h"
#include "kavi_vodiv_core/VodivAudioProcessor.h"

#include <algorithm>
#include <iostream>

namespace kavi::vodiv
{
const PresetVersion version { 2, 0, 1 };

namespace
{
const PresetVersion lowestReadable { 2, 0, 0 };
const PresetVersion firstUnreadable { 3, 0, 0 };

void writeLine (const juce::String& text)
{
    std::cerr << text << std::endl;
}

/** One "ChainProcessor" element as a slot state; nothing (logged) when its
    payload does not decode. */
std::optional<SlotState> readSlot (const juce::XmlElement& element)
{
    std::unique_ptr<juce::XmlElement> gain;
    if (const auto bytes = Base64Text::decode (element.getAllSubText().trim()); bytes && bytes->getSize() > 0)
        gain = XmlText::parseBinary (bytes->getData(), (int) bytes->getSize(), "Vodiv");

    if (gain == nullptr)
    {
        writeLine ("Vodiv: a ChainProcessor payload cannot be decoded; the slot is left out");
        return std::nullopt;
    }

    SlotState state;
    state.effectIdentifier = gain->getStringAttribute ("Name");
    if (auto* first = gain->getFirstChildElement())
        state.gainState = ModdableParameterManager::StoredState::fromStoredData (juce::ValueTree::fromXml (*first));

    if (auto* stateElement = gain->getChildByName ("State"))
    {
        if (const auto effectBytes = Base64Text::decode (stateElement->getAllSubText().trim()))
            if (auto effectXml = XmlText::parseBytes (effectBytes->getData(), effectBytes->getSize(), "Vodiv"))
                state.effectState = ModdableParameterManager::StoredState::fromStoredData (juce::ValueTree::fromXml (*effectXml));
    }

    state.nodeId = (juce::uint32) element.getStringAttribute ("nodeID").getIntValue();
    return state;
}

template <size_t N>
void loadMaps (ModMaps<N>& maps, const juce::XmlElement* element)
{
    if (element == nullptr)
        return;
    size_t i = 0;
    for (auto* map : element->getChildWithTagNameIterator ("ModMap"))
    {
        if (i >= N)
            break;
        maps[i++].loadFromXml (*map);
    }
}
} // namespace

//==============================================================================
VodivModel::VodivModel (VodivAudioProcessor& p, Memories memories)
    : gui::FileBasedDocumentWithUndo (".vodiv", "*.vodiv", "Choose a file to open...", "Choose a file to save as..."),
      processor (p),
      undoManager (memories == Memories::undoable ? std::make_unique<juce::UndoManager>() : nullptr),
      parameters (p, undoManager.get()),
      macros (parameters, undoManager.get()),
      lfos (parameters, undoManager.get()),
      envelopes (parameters, undoManager.get()),
      chain (undoManager.get())
{
    chain.rebuildGraph();

    if (undoManager != nullptr)
    {
        documentUndoManager = undoManager.get();
        undoManager->addChangeListener (this);
    }

    connections.emplace_back (chain.onNodeRemoved.connect ([this] (NodeID node)
    {
        for (int i = 0; i < macros.getNumMaps(); ++i)
            remove (macros.getMap (i), node);
        for (int i = 0; i < lfos.getNumMaps(); ++i)
            remove (lfos.getMap (i), node);
        for (int i = 0; i < envelopes.getNumMaps(); ++i)
            remove (envelopes.getMap (i), node);
    }));
    connections.emplace_back (chain.onChanged.connect ([this] { changed(); }));
    connections.emplace_back (macros.maps.onChanged.connect ([this] { changed(); }));
    connections.emplace_back (lfos.maps.onChanged.connect ([this] { changed(); }));
    connections.emplace_back (envelopes.maps.onChanged.connect ([this] { changed(); }));

    for (auto* parameter : parameters.list)
        attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
            *parameter, [this] (float) { changed(); }, SendInitialUpdate::yes));

    // Room for the targets of a large chain, so that resolving them again
    // on the audio thread does not allocate.
    modTargets.reserve (1024);
    modRoutes.reserve (1024);

    startTimer (16);
    triggerAsyncUpdate();
}

VodivModel::~VodivModel()
{
    stopTimer();
    cancelPendingUpdate();
    attachments.clear();
    connections.clear();
    if (undoManager != nullptr)
        undoManager->removeChangeListener (this);
}

//==============================================================================
void VodivModel::prepare (double sampleRate, int blockSize)
{
    samplesLeftInSubBlock = 0;
    lfos.setSampleRate (sampleRate);
    envelopes.setSampleRate (sampleRate);
    currentSampleRate = sampleRate;

    chain.prepare (sampleRate, juce::jmax (blockSize, subBlockSize));
    streamStarted = false;
}

void VodivModel::startStream()
{
    if (streamStarted)
        return;
    streamStarted = true;
    // Nothing has sounded yet: every slot, also one built since the prepare,
    // plays at its gain from the first sample instead of fading in.
    for (auto& [slot, node] : chain.getSlots())
        slot->getGainProcessor().getGainEffect().startAtParameterGain();
}

void VodivModel::reset()
{
    samplesLeftInSubBlock = 0;
    for (auto& r : lfos.records)
    {
        r.lfo.phase = r.initialPhase.load();
        r.lfo.randomState = 0;
        r.lfo.smoothRandomLastPhase = r.lfo.smoothRandomFrom = r.lfo.smoothRandomTo = r.lfo.smoothRandomValue = 0.0f;
        r.output.store (0.0f);
        r.resetPhase.store (false);
        r.retriggerLatch.store (false);
    }
    lfos.wasPlaying = false;
    for (auto& f : envelopes.followers)
        f.value.store (0.0f);
    chain.getGraph().reset();
}

VodivModel::HostTransport VodivModel::HostTransport::read (juce::AudioPlayHead* playHead)
{
    HostTransport transport;
    if (playHead != nullptr)
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto hostBpm = position->getBpm())
                transport.bpm = (float) *hostBpm;
            if (const auto signature = position->getTimeSignature())
            {
                transport.numerator = signature->numerator;
                transport.denominator = signature->denominator;
            }
            transport.playing = position->getIsPlaying();
        }
    }
    if (transport.bpm <= 0.0f)
        transport.bpm = 120.0f;
    transport.numerator = juce::jmax (1, transport.numerator);
    transport.denominator = juce::jmax (1, transport.denominator);
    return transport;
}

void VodivModel::processSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead, bool playing)
{
    auto transport = HostTransport::read (playHead);
    transport.playing = playing;
    processSubBlock (buffer, midi, transport);
}

void VodivModel::processSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const HostTransport& transport)
{
    const int n = buffer.getNumSamples();
    const bool playing = transport.playing;

    if (macros.maps.update())
        modulationResolved = false;
    for (int i = 0; i < macros.getNumMaps(); ++i)
        macros.maps.sourceValues[(size_t) i].store (macros.sampleControlValue (i), std::memory_order_release);

    if (transport.numerator != lfos.timeSigNumerator || transport.denominator != lfos.timeSigDenominator
        || std::abs (transport.bpm - lfos.bpm) >= 1e-6f)
    {
        lfos.timeSigNumerator = transport.numerator;
        lfos.timeSigDenominator = transport.denominator;
        lfos.bpm = transport.bpm;
    }

    if (lfos.maps.update())
        modulationResolved = false;
    for (int i = 0; i < lfos.getNumMaps(); ++i)
        lfos.maps.sourceValues[(size_t) i].store (lfos.getControlValue (i), std::memory_order_release);
    for (int i = 0; i < lfos.getNumMaps(); ++i)
        lfos.updateSettings (i);

    if (! lfos.wasPlaying && playing)
    {
        for (auto& r : lfos.records)
        {
            r.resetPhase.store (true);
            r.retriggerLatch.store (true);
        }
    }
    lfos.wasPlaying = playing;
    for (size_t i = 0; i < lfos.records.size(); ++i)
    {
        auto& r = lfos.records[i];
        // Only a raised request is taken (and lowered) in one step.
        const bool request = lfos.retriggerRequest[i].load (std::memory_order_relaxed) && lfos.retriggerRequest[i].exchange (false);
        if (request && ! r.retriggerLatch.load())
            r.resetPhase.store (true);
        r.retriggerLatch.store (request, std::memory_order_release);
    }
    for (int i = 0; i < lfos.getNumMaps(); ++i)
        lfos.run (i, n);

    if (envelopes.maps.update())
        modulationResolved = false;
    for (int i = 0; i < envelopes.getNumMaps(); ++i)
        envelopes.maps.sourceValues[(size_t) i].store (envelopes.getControlValue (i), std::memory_order_release);

    float audioLevel = -1.0f;
    for (int i = 0; i < envelopes.getNumMaps(); ++i)
    {
        envelopes.updateSettings (i);
        const int selection = envelopes.getSettledInputSelection (i);
        float input = 0.0f;
        if (selection == 0)
        {
            if (audioLevel < 0.0f)
            {
                audioLevel = 0.0f;
                if (! buffer.hasBeenCleared())
                    for (int c = 0; c < buffer.getNumChannels(); ++c)
                        audioLevel = juce::jmax (audioLevel, buffer.getMagnitude (c, 0, n));
            }
            input = audioLevel;
        }
        else if (selection >= 1 && selection <= Macros::numMacros)
        {
            input = macros.sampleControlValue (selection - 1);
        }
        envelopes.follow (i, input, n);
    }

    if (buffer.getNumChannels() >= 2)
        chain.process (buffer, midi);
}

float VodivModel::computeModOnAudioThread (const ParamID& id) const noexcept
{
    return macros.maps.computeModValue (id) + lfos.maps.computeModValue (id) + envelopes.maps.computeModValue (id);
}

void VodivModel::resolveModulation()
{
    modTargets.clear();
    modRoutes.clear();
    for (auto* parameter : parameters.list)
        modTargets.push_back ({ parameter, {} });
    const size_t rackCount = modTargets.size();
    for (auto& [slot, nodeId] : chain.getSlots())
        for (auto* parameter : slot->getParameters())
            modTargets.push_back ({ parameter, {} });

    auto find = [&] (const ParamID& id) -> std::optional<size_t>
    {
        if (id.node == NodeID {})
        {
            for (size_t t = 0; t < rackCount; ++t)
                if (modTargets[t].parameter->getId() == id.parameter)
                    return t;
            return std::nullopt;
        }
        size_t t = rackCount;
        for (auto& [slot, nodeId] : chain.getSlots())
        {
            for (auto* parameter : slot->getParameters())
            {
                if (nodeId == id.node && parameter->getId() == id.parameter)
                    return t;
                ++t;
            }
        }
        return std::nullopt;
    };

    // Routes in family and map order, so that each family's sum adds in the
    // order computeModOnAudioThread adds.
    auto addFamily = [&] (int family, const auto& snapshot, const auto& sources)
    {
        for (size_t i = 0; i < snapshot.size(); ++i)
            for (auto& [id, record] : snapshot[i])
                if (auto t = find (id))
                    modRoutes.push_back ({ *t, family, &record, &sources[i] });
    };
    addFamily (0, macros.maps.getSnapshot(), macros.maps.sourceValues);
    addFamily (1, lfos.maps.getSnapshot(), lfos.maps.sourceValues);
    addFamily (2, envelopes.maps.getSnapshot(), envelopes.maps.sourceValues);
    // Ordered by target, equal targets keeping that order, in place:
    // std::stable_sort would take its scratch from the heap here.
    const auto byTarget = [] (const ModRoute& a, const ModRoute& b) { return a.target < b.target; };
    for (auto it = modRoutes.begin(); it != modRoutes.end(); ++it)
        std::rotate (std::upper_bound (modRoutes.begin(), it, *it, byTarget), it, it + 1);
    resolvedChainGeneration = chain.getGeneration();
    modulationResolved = true;
}

void VodivModel::handOverModulation()
{
    if (! modulationResolved || resolvedChainGeneration != chain.getGeneration())
        resolveModulation();
    for (auto& target : modTargets)
        target.sums[0] = target.sums[1] = target.sums[2] = 0.0f;
    for (const auto& route : modRoutes)
        modTargets[route.target].sums[route.family] += contribution (*route.record, route.source->load());
    for (auto& target : modTargets)
    {
        const float modulation = target.sums[0] + target.sums[1] + target.sums[2];
        if (modulation != target.parameter->getModulation())
            target.parameter->setModulation (modulation);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> VodivModel::createXml (bool forceNewUuid, ShouldResetMacros resetMacros)
{
    const juce::ScopedLock sl (documentLock);

    auto root = std::make_unique<juce::XmlElement> ("FilterChain");
    if (forceNewUuid || uuid.isEmpty())
        uuid = juce::Uuid().toString();
    root->setAttribute ("uuid", uuid);
    root->setAttribute ("VodivVersion", juce::String (toString (version)));

    parameters.flushState();
    auto parameterXml = parameters.getValueTreeState().state.createXml();
    if (parameterXml != nullptr && resetMacros == ShouldResetMacros::yes)
        for (auto* param : parameterXml->getChildIterator())
            if (param->getStringAttribute ("id").startsWith ("Macro "))
                param->setAttribute ("value", serialiseDouble (0.0));
    if (parameterXml != nullptr)
        root->addChildElement (parameterXml.release());

    for (auto& [slot, nodeId] : chain.getSlots())
    {
        juce::MemoryBlock block;
        slot->getStateInformation (block);
        auto* element = root->createNewChildElement ("ChainProcessor");
        element->setAttribute ("nodeID", (int) nodeId.uid);
        element->addTextElement (block.toBase64Encoding());
    }

    root->addChildElement (envelopes.maps.maps.createXml ("EnvelopeMap").release());
    root->addChildElement (lfos.maps.maps.createXml ("LfoMap").release());
    root->addChildElement (macros.maps.maps.createXml ("MacroMap").release());
    for (int i = 0; i < Macros::numMacros; ++i)
        root->createNewChildElement ("MacroText")->addTextElement (juce::String::fromUTF8 (macros.getText (i).c_str()));
    return root;
}

juce::Result VodivModel::restoreFromXml (const juce::XmlElement& root)
{
    const juce::ScopedLock sl (documentLock);
    const juce::SpinLock::ScopedLockType audioLock (stateLock);

    struct ClearChangedFlag
    {
        ~ClearChangedFlag() { model.setChangedFlag (false); }
        VodivModel& model;
    } clearOnExit { *this };

    const auto text = root.getStringAttribute ("VodivVersion");
    const auto parsed = PresetVersion::fromString (text.toStdString());
    if (! parsed.has_value())
    {
        const juce::String message ("Preset does not contain version info and will not be loaded");
        writeLine (message);
        return juce::Result::fail (message);
    }
    if (*parsed < lowestReadable || ! (*parsed < firstUnreadable))
    {
        const auto message = "Preset version " + juce::String (toString (*parsed)) + " cannot be loaded by Vodiv version "
                           + juce::String (toString (version));
        writeLine (message);
        return juce::Result::fail (message);
    }

    uuid = root.getStringAttribute ("uuid");

    if (auto* parameterXml = root.getChildByName (Parameters::treeType.toString()))
        ModdableParameterManager::StoredState::fromStoredData (juce::ValueTree::fromXml (*parameterXml)).install (parameters, {});

    std::vector<SlotState> slots;
    for (auto* element : root.getChildWithTagNameIterator ("ChainProcessor"))
        if (auto slot = readSlot (*element))
            slots.push_back (std::move (*slot));
    chain.replaceSlots (std::move (slots));

    loadMaps (macros.maps.maps, root.getChildByName ("MacroMap"));

    int k = 0;
    for (auto* element : root.getChildWithTagNameIterator ("MacroText"))
        macros.setText (k++, element->getAllSubText().toStdString());

    loadMaps (lfos.maps.maps, root.getChildByName ("LfoMap"));
    loadMaps (envelopes.maps.maps, root.getChildByName ("EnvelopeMap"));
    return juce::Result::ok();
}

juce::Result VodivModel::saveStateToFile (const juce::File& file)
{
    const bool newUuid = ! file.getFullPathName().equalsIgnoreCase (presetFile.getFullPathName());
    auto xml = createXml (newUuid, ShouldResetMacros::yes);
    if (xml == nullptr || ! xml->writeTo (file))
        return juce::Result::fail ("Could not write " + file.getFullPathName());
    presetFile = file;
    return juce::Result::ok();
}

juce::Result VodivModel::loadStateFromFile (const juce::File& file)
{
    auto xml = StandardPluginSerialisation::readXmlFile (file);
    if (xml == nullptr)
        return juce::Result::fail ("Invalid file");

    const auto result = restoreFromXml (*xml);
    if (result.wasOk())
        presetFile = file;
    return result;
}

//==============================================================================
void VodivModel::handleAsyncUpdate()
{
    if (hasChangedSinceSaved())
        setChangedFlag (false);
}

void VodivModel::timerCallback()
{
    double total = 0.0;
    for (auto& [slot, nodeId] : chain.getSlots())
        total += slot->processingLoad.load;
    onCpuUsage ((float) total);
}
} // namespace kavi::vodiv
