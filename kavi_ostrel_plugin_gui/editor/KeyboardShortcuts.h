#pragma once

// The editor's keyboard shortcuts: a table from exact key-and-modifier
// combinations to actions, listening on one component (the page frame).

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/SharedStates.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "kavi_sound_library/PresetScroller.h"

#include <functional>
#include <map>

namespace kavi
{
namespace gui
{
struct KeyboardShortcut
{
    int keyCode = 0;
    int modifiers = 0;

    bool operator< (const KeyboardShortcut& other) const noexcept
    {
        return keyCode != other.keyCode ? keyCode < other.keyCode : modifiers < other.modifiers;
    }
    bool operator== (const KeyboardShortcut& other) const noexcept
    {
        return keyCode == other.keyCode && modifiers == other.modifiers;
    }
};

template <typename Action>
class KeyboardShortcutConsumer : private juce::KeyListener
{
public:
    explicit KeyboardShortcutConsumer (juce::Component& c) : component (c) { component.addKeyListener (this); }
    ~KeyboardShortcutConsumer() override { component.removeKeyListener (this); }

    /** A key in the table is consumed whenever its action says so; any other
        key is left to the rest of the editor and the host. */
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        auto code = key.getKeyCode();
        if (code >= 'a' && code <= 'z')
            code += 'A' - 'a'; // letters are listed by their upper-case character
        const KeyboardShortcut shortcut { code, key.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers };
        Action action {};
        if (auto it = shortcuts.find (shortcut); it != shortcuts.end())
            action = it->second;
        return performAction (action);
    }

    virtual bool performAction (const Action& action) = 0;

protected:
    juce::Component& component;
    std::map<KeyboardShortcut, Action> shortcuts;
};
} // namespace gui

class KeyboardShortcutConsumer : private gui::KeyboardShortcutConsumer<std::function<void()>>
{
public:
    struct ModeRefs
    {
        PresetBrowserGUIState& presetBrowserGUIState;
        PresetList::PresetScroller& partPresetScroller;
        /** The tree the browser's tab is kept in. */
        gui::GUIState& guiState;
    };

    KeyboardShortcutConsumer (OstrelPluginParameters& parameters,
                              juce::UndoManager& undoManager,
                              PresetList::PresetScroller& kitPresetScroller,
                              ModeRefs modeRefs,
                              juce::Component& component);
    ~KeyboardShortcutConsumer() override;

    using gui::KeyboardShortcutConsumer<std::function<void()>>::keyPressed;

    bool performAction (const std::function<void()>& action) override;

private:
    void toggleEffects();
    void stepPreset (bool next);

    juce::UndoManager& undoManager;
    PresetList::PresetScroller& kitPresetScroller;
    OstrelPluginParameters& parameters;
    ModeRefs modeRefs;
};
} // namespace kavi
