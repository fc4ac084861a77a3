#include "kavi_ostrel_plugin_core/state/VodivStates.h"

#include "kavi_core_framework/state/StandardPluginSerialisation.h"

namespace kavi
{
juce::Identifier VodivGUIState::getVodivLatchId (int slot)
{
    return juce::Identifier ("vodiv" + juce::String (slot + 1) + "Latch");
}

VodivGUIState::VodivGUIState (gui::GUIState& g, params::Vodiv& p) : guiState (g), vodivParams (p)
{
    guiState.addPropertyListener (this, indexId);
    guiState.addPropertyListener (this, modeId);

    for (int slot = 0; slot < 4; ++slot)
    {
        guiState.addPropertyListener (this, getVodivLatchId (slot));
        auto latch = guiState.state.getPropertyAsValue (getVodivLatchId (slot), nullptr);
        auto* active = vodivParams.instances[(size_t) slot].active;
        attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
            *active,
            [latch, active] (float value) mutable {
                if (active->convertTo0to1 (value) < 0.5f)
                    latch = false;
            },
            SendInitialUpdate::yes));
    }

    if (! guiState.state.hasProperty (indexId))
        guiState.state.setProperty (indexId, 0, nullptr);
    if (! guiState.state.hasProperty (modeId))
        guiState.state.setProperty (modeId, 0, nullptr);
}

VodivGUIState::~VodivGUIState()
{
    guiState.removePropertyListener (this, indexId);
    guiState.removePropertyListener (this, modeId);
    for (int slot = 0; slot < 4; ++slot)
        guiState.removePropertyListener (this, getVodivLatchId (slot));
}

void VodivGUIState::guiStatePropertyChanged (const juce::Identifier& property, const juce::var& newValue)
{
    if (property == indexId)
    {
        onIndexChanged (*this);
        return;
    }
    if (property == modeId)
    {
        onModeChanged (*this);
        return;
    }

    const auto text = property.toString();
    const auto prefix = text.substring (0, juce::jmax (0, text.indexOfIgnoreCase ("Latch")));
    int end = prefix.length();
    int start = end;
    while (start > 0 && juce::CharacterFunctions::isDigit (prefix[start - 1]))
        --start;
    int number = start < end ? prefix.substring (start, end).getIntValue() : 0;
    if (start > 0 && start < end && prefix[start - 1] == '-')
        number = -number;

    const int slot = number - 1;
    if ((unsigned int) slot > 3u)
        return;
    onLatchChanged (slot, static_cast<bool> (newValue));
}

//==============================================================================
MultiVodivManager::MultiVodivManager (SynthChainArranger& a, PluginChain& c) : arranger (a), chain (c)
{
    arranger.addListener (this);
    chain.addListener (this);
}

MultiVodivManager::~MultiVodivManager()
{
    arranger.removeListener (this);
    chain.removeListener (this);
}

juce::Array<PluginType> MultiVodivManager::getAudioEffectTypes() const
{
    return getTypesMatchingDescription (&isAudioEffect, arranger.getTree(), chain);
}

int MultiVodivManager::getAudioEffectPositionOfRack (int rackIndex) const
{
    const auto types = getAudioEffectTypes();
    int racksSeen = 0;
    for (int i = 0; i < types.size(); ++i)
        if (types[i] == PluginType::Vodiv && racksSeen++ == rackIndex)
            return i;
    return types.size();
}

juce::String MultiVodivManager::getPresetUid (int rackIndex) const
{
    const std::lock_guard<std::mutex> lock (cachedUids.mutex);
    if (const auto it = cachedUids.uids.find (rackIndex); it != cachedUids.uids.end() && it->second.isNotEmpty())
        return it->second;

    const auto uid = arranger.getPresetUidFromAudioEffect (getAudioEffectPositionOfRack (rackIndex));
    cachedUids.uids[rackIndex] = uid;
    return uid;
}

namespace
{
    /** A rack preset's document as the rack's state data; empty (with a log
        line) when the file cannot be read. */
    juce::String rackStateDataFromPresetFile (const juce::File& file)
    {
        const auto xml = StandardPluginSerialisation::readXmlFile (file);
        if (xml == nullptr)
        {
            juce::Logger::writeToLog ("Effect rack preset " + file.getFullPathName().quoted() + " could not be read; the rack keeps its state");
            return {};
        }
        const auto text = xml->toString();
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return bytes.toBase64Encoding();
    }
} // namespace

void MultiVodivManager::setPreset (int rackIndex, const Preset& preset)
{
    if (preset.uid == getPresetUid (rackIndex) || ! PresetHelpers::isUsable (preset))
        return;

    const int position = getAudioEffectPositionOfRack (rackIndex);
    auto tree = arranger.getTree();
    if (position >= getIdentifiersMatchingDescription (&isAudioEffect, tree, chain).size())
        return;

    // A rack reads a file only for the plug-in's own callers, never from state
    // data that a host can hand back: the preset's own document goes in.
    const auto stateData = rackStateDataFromPresetFile (preset.file);
    if (stateData.isEmpty())
        return;
    const auto uid = preset.uid;
    auto entry = tree.getChild (getIndexOfFirstAudioEffect (tree, chain) + position);
    entry.setProperty (ids::PluginGraph::stateData, stateData, arranger.getUndoManager());
    entry.setProperty (ids::PluginGraph::presetUid, uid, arranger.getUndoManager());
}

void MultiVodivManager::audioEffectPresetChanged (int position, const juce::String& presetUid)
{
    const auto types = getAudioEffectTypes();
    if (position < 0 || position >= types.size() || types[position] != PluginType::Vodiv)
        return;

    int rackIndex = 0;
    for (int i = 0; i < position; ++i)
        if (types[i] == PluginType::Vodiv)
            ++rackIndex;

    {
        const std::lock_guard<std::mutex> lock (cachedUids.mutex);
        cachedUids.uids[rackIndex] = presetUid;
    }
    onPresetChanged (rackIndex, presetUid);
}

void MultiVodivManager::pluginChainWasRebuilt (PluginChain&)
{
    const auto types = getAudioEffectTypes();
    const int numRacks = (int) std::count (types.begin(), types.end(), PluginType::Vodiv);
    for (int i = 0; i < numRacks; ++i)
        audioEffectPresetChanged (i, arranger.getPresetUidFromAudioEffect (i));
}
} // namespace kavi
