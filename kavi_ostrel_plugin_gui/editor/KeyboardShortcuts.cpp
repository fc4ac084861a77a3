#include "kavi_ostrel_plugin_gui/editor/KeyboardShortcuts.h"

namespace kavi
{
KeyboardShortcutConsumer::KeyboardShortcutConsumer (OstrelPluginParameters& params,
                                                    juce::UndoManager& undo,
                                                    PresetList::PresetScroller& kitScroller,
                                                    ModeRefs refs,
                                                    juce::Component& c)
    : gui::KeyboardShortcutConsumer<std::function<void()>> (c),
      undoManager (undo),
      kitPresetScroller (kitScroller),
      parameters (params),
      modeRefs (refs)
{
    using Mods = juce::ModifierKeys;
    const int command = Mods::commandModifier;
    const int shift = Mods::shiftModifier;

    shortcuts[{ 'Z', command | shift }] = [this] { undoManager.redo(); };
    shortcuts[{ 'Z', command }] = [this] { undoManager.undo(); };
    shortcuts[{ 'A', 0 }] = [] {};
    shortcuts[{ 'C', 0 }] = [] {};
    shortcuts[{ 'F', 0 }] = [this] { toggleEffects(); };
    shortcuts[{ juce::KeyPress::leftKey, 0 }] = [this] { stepPreset (false); };
    shortcuts[{ juce::KeyPress::rightKey, 0 }] = [this] { stepPreset (true); };
}

KeyboardShortcutConsumer::~KeyboardShortcutConsumer() = default;

bool KeyboardShortcutConsumer::performAction (const std::function<void()>& action)
{
    if (! action)
        return false;

    action();
    return true;
}

void KeyboardShortcutConsumer::toggleEffects()
{
    if (parameters.vodiv.vodivEnabled == nullptr)
        return;

    juce::RangedAudioParameter& enabled = *parameters.vodiv.vodivEnabled;
    const bool turnOn = juce::roundToInt (enabled.convertFrom0to1 (enabled.getValue())) == 0;
    const float normalised = enabled.convertTo0to1 (turnOn ? 1.0f : 0.0f);
    enabled.setValue (normalised);
    enabled.sendValueChangedMessageToListeners (normalised);
}

void KeyboardShortcutConsumer::stepPreset (bool next)
{
    const int tab = (int) modeRefs.guiState.state.getProperty (PresetBrowserGUIState::tabId, 0);
    auto& scroller = tab == 1 ? modeRefs.partPresetScroller : kitPresetScroller;
    scroller.setNextOrPreviousPreset (next);
}
} // namespace kavi
