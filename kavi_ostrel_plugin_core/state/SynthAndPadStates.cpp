#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"

#include "kavi_sound_library/PresetParser.h"

namespace kavi
{
SynthState::SynthState (KadiZeruvChainArranger& a, SoundLibrary& library) : arranger (a), soundLibrary (library)
{
    arranger.addListener (this);
}

SynthState::~SynthState()
{
    arranger.removeListener (this);
}

void SynthState::setSynthPreset (const Preset& preset)
{
    if (arranger.getSynthPresetUid() == preset.uid)
        return;

    const bool loadable = preset.type != PluginType::None && preset.name.isNotEmpty() && preset.uid.isNotEmpty()
                          && preset.file != juce::File() && preset.file.existsAsFile();
    if (! loadable)
        return;

    const auto [stateData, uid] = PresetHelpers::getPresetValueTreeData (preset);
    const auto identifier = PluginTypeHelpers::getFromType (preset.type).identifier;
    auto tree = arranger.getTree();
    auto* undoManager = arranger.getUndoManager();
    auto& chain = arranger.getChain();

    auto synth = getSynthPlugin (tree, chain);
    if (! synth.isValid())
    {
        synth = juce::ValueTree (identifier);
        tree.addChild (synth, getIndexToInsertSynth (tree, chain), undoManager);
    }
    else if (synth.getType() != identifier)
    {
        const int index = tree.indexOf (synth);
        tree.removeChild (index, undoManager);
        synth = juce::ValueTree (identifier);
        tree.addChild (synth, index, undoManager);
    }

    synth.setProperty (ids::PluginGraph::stateData, stateData, undoManager);
    synth.setProperty (ids::PluginGraph::presetUid, uid, undoManager);
}

void SynthState::synthPresetChanged (const juce::String& presetUid)
{
    const auto preset = soundLibrary.getPresetWithUid (presetUid);
    onPresetChanged (preset);
}

//==============================================================================
const std::unordered_map<juce::String, DrumPad::PartKind>& DrumPad::getNameKindPairs()
{
    static const std::unordered_map<juce::String, PartKind> table {
        { "kick", PartKind::kick }, { "snare", PartKind::snare }, { "hi hat", PartKind::hiHat }, { "cymbal", PartKind::cymbal },
        { "tom", PartKind::tom },   { "perc", PartKind::perc },   { "fx", PartKind::fx },        { "", PartKind::none },
    };
    return table;
}

DrumPad::State::State (std::array<params::DrumsSynth::Part, 16>& macros)
{
    pads.reserve (16);
    for (int i = 0; i < 16; ++i)
        pads.push_back (PadData { macros[(size_t) i], {}, PartKind::none, 36 + i, i });
}

void DrumPad::State::setPadPreset (int pad, const Preset& preset)
{
    auto& data = pads[(size_t) pad];
    if (data.preset.uidHigh == preset.uidHigh && data.preset.uidLow == preset.uidLow)
        return;

    data.preset = preset;
    const auto& table = getNameKindPairs();
    const auto found = table.find (preset.tags.isEmpty() ? juce::String() : preset.tags[0].toLowerCase());
    data.kind = found != table.end() ? found->second : PartKind::none;

    onPadPresetChanged (pad, preset);
    if (pad == selectedPad)
        onSelectedPadPresetChanged (preset);
}

void DrumPad::State::selectPad (int pad)
{
    if (! juce::isPositiveAndBelow (pad, 16) || pad == selectedPad)
        return;
    selectedPad = pad;
    onSelectedPadChanged();
}
} // namespace kavi
