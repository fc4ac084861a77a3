#include "kavi_ostrel_plugin_gui/tests/EditorTestSupport.h"

#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"
#include "kavi_ostrel_plugin_gui/mainview/MainViewController.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

#include <gtest/gtest.h>

using namespace kavi;

namespace
{
/** A client that keeps what it would send. */
struct Instance : ::testing::Test
{
    Instance()
    {
        core().state.sharedInstanceState.onboarding.showOnboarding = false;
        core().analytics.addEndpoint (std::make_unique<test::EventLog> (events));
    }

    CoreDependencyManager& core() { return processor.getCoreDependencies(); }

    std::unique_ptr<OstrelPluginEditor> open()
    {
        auto editor = std::unique_ptr<OstrelPluginEditor> (static_cast<OstrelPluginEditor*> (processor.createEditor()));
        return editor;
    }

    static OstrelMainView& mainView (OstrelPluginEditor& e)
    {
        return *dynamic_cast<OstrelMainView*> (e.getGUIDependencies().pageFrameController.getPageView());
    }
    static OstrelMainViewController& mainController (OstrelPluginEditor& e)
    {
        return *dynamic_cast<OstrelMainViewController*> (e.getGUIDependencies().pageFrameController.getPageController());
    }

    bool press (OstrelPluginEditor& e, int key, int modifiers)
    {
        auto& consumer = e.getGUIDependencies().keyboardShortcutConsumer;
        return consumer.keyPressed (juce::KeyPress (key, juce::ModifierKeys (modifiers), 0), nullptr);
    }

    OstrelPluginProcessor processor;
    juce::StringArray events;
};

struct CountingAction : juce::UndoableAction
{
    explicit CountingAction (int& v) : value (v) {}
    bool perform() override { ++value; return true; }
    bool undo() override { --value; return true; }
    int& value;
};
} // namespace

TEST_F (Instance, ShortcutsUndoRedoToggleEffectsAndConsumeOnlyTheirKeys)
{
    auto editor = open();
    int value = 0;
    core().undoManager.beginNewTransaction();
    core().undoManager.perform (new CountingAction (value));
    ASSERT_EQ (value, 1);

    const int cmd = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;
    const int ctrlOrAlt = cmd == juce::ModifierKeys::ctrlModifier ? juce::ModifierKeys::altModifier : juce::ModifierKeys::ctrlModifier;

    EXPECT_TRUE (press (*editor, 'z', cmd));
    EXPECT_EQ (value, 0);
    EXPECT_TRUE (press (*editor, 'Z', cmd | shift));
    EXPECT_EQ (value, 1);

    const std::pair<int, int> unconsumed[] = { { 'Z', shift }, { 'Z', ctrlOrAlt }, { 'Z', cmd | ctrlOrAlt }, { 'A', shift }, { 'F', shift }, { 'Q', 0 } };
    for (auto [key, mods] : unconsumed)
        EXPECT_FALSE (press (*editor, key, mods)) << (char) key << " " << mods;
    EXPECT_EQ (value, 1);

    EXPECT_TRUE (press (*editor, 'A', 0));
    EXPECT_TRUE (press (*editor, 'c', 0));

    juce::RangedAudioParameter& effects = *core().parameters->vodiv.vodivEnabled;
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { values.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    } listener;
    effects.addListener (&listener);
    const bool wasOn = effects.getValue() > 0.5f;
    EXPECT_TRUE (press (*editor, 'F', 0));
    EXPECT_EQ (effects.getValue() > 0.5f, ! wasOn);
    EXPECT_TRUE (press (*editor, 'f', 0));
    EXPECT_EQ (effects.getValue() > 0.5f, wasOn);
    effects.removeListener (&listener);
    EXPECT_EQ (listener.values.size(), 2u);

    EXPECT_TRUE (press (*editor, juce::KeyPress::leftKey, 0));
    EXPECT_TRUE (press (*editor, juce::KeyPress::rightKey, 0));
}

TEST_F (Instance, FocusLeavingGivesTheUnitsBackAndEnteringTakesThem)
{
    auto& connectivity = core().state.connectivityState;
    auto editor = open();
    auto& frame = editor->getPageFrame();
    auto& watcher = editor->getGUIDependencies().focusWatcher;
    ASSERT_TRUE (connectivity.holding);

    juce::Component outside;
    juce::Component* focused = &outside;
    watcher.findFocusedComponent = [&focused] { return focused; };

    // Focus outside before it was ever inside: nothing is given back.
    watcher.globalFocusChanged (nullptr);
    EXPECT_TRUE (connectivity.holding);

    focused = &mainView (*editor).topBar.undoButton;
    EXPECT_TRUE (watcher.isInside (focused));
    EXPECT_FALSE (watcher.isInside (&frame));
    watcher.globalFocusChanged (nullptr);
    EXPECT_TRUE (connectivity.holding);

    focused = &mainView (*editor).topBar.redoButton; // inside to inside: nothing
    watcher.globalFocusChanged (nullptr);
    EXPECT_TRUE (connectivity.holding);

    focused = nullptr;
    watcher.globalFocusChanged (nullptr);
    EXPECT_FALSE (connectivity.holding);

    focused = &mainView (*editor).topBar.undoButton;
    watcher.globalFocusChanged (nullptr);
    EXPECT_TRUE (connectivity.holding);
}

TEST_F (Instance, MainViewControllerFollowsTheSynthPresetAndTheScan)
{
    auto editor = open();
    auto& view = mainView (*editor);
    auto& controller = mainController (*editor);

    EXPECT_EQ (OstrelMainViewController::getScanProgressText (3, 10), "Loading presets:\nScanned 3 of 10 locations");
    EXPECT_EQ (OstrelMainViewController::getScanProgressText (0, 0), "");
    EXPECT_EQ (OstrelMainViewController::getScanProgressText (-1, 2), "Loading presets:\nScanned -1 of 2 locations");

    auto& colours = core().state.guiState.colours;
    int mainSignals = 0;
    ScopedConnection c = colours.onMainChanged.connect ([&mainSignals] (const OstrelGUIColours::Main&) { ++mainSignals; });

    const std::pair<PluginType, juce::uint32> themed[] = { { PluginType::Halvern, 0xff1971fd }, { PluginType::Ombrelith, 0xffef57d8 },
                                                          { PluginType::Velmar2, 0xff5463e7 }, { PluginType::Quorin2, 0xff00d7aa } };
    for (auto [type, accent] : themed)
    {
        Preset preset;
        preset.type = type;
        controller.synthPresetChanged (preset);
        EXPECT_EQ (colours.main.first, juce::Colour (accent));
        EXPECT_EQ (colours.main.second, juce::Colours::white);
    }
    EXPECT_GE (mainSignals, 4);

    for (auto type : { PluginType::None, PluginType::Halvern2, PluginType::TestableSynth })
    {
        Preset preset;
        preset.type = type;
        controller.synthPresetChanged (preset);
        EXPECT_FALSE (view.getProperties().contains (gui::ThemeHolder::componentPropertyThemeVar));
    }

    // No usable synth preset: the key-strip colours stay as they were.
    colours.brisant.colours[0] = juce::Colours::red;
    controller.updateBrisantColours();
    EXPECT_EQ (colours.brisant.colours[0], juce::Colours::red);
}

TEST_F (Instance, TopBarFollowsTempoSyncConnectivityUndoAndLevels)
{
    auto editor = open();
    auto& bar = mainView (*editor).topBar;
    auto& params = *core().parameters;

    juce::RangedAudioParameter& sync = *params.global.syncToHost;
    sync.setValueNotifyingHost (1.0f);
    test::pumpMessages();
    EXPECT_FALSE (bar.bpmSpinner.isVisible());
    EXPECT_FALSE (bar.bpmLabel.isVisible());
    sync.setValueNotifyingHost (0.0f);
    test::pumpMessages();
    EXPECT_TRUE (bar.bpmSpinner.isVisible());

    // The hardware-control toggle switches integration, disabling the count button.
    events.clear();
    auto& connectivity = core().state.connectivityState;
    EXPECT_TRUE (bar.hardwareControlButton.getToggleState());
    bar.hardwareControlButton.triggerClick();
    test::pumpMessages();
    EXPECT_FALSE ((bool) connectivity.enabled.getValue());
    EXPECT_FALSE (bar.connectedCubelsButton.isEnabled());
    connectivity.enabled = true;
    test::pumpMessages();
    EXPECT_TRUE (bar.hardwareControlButton.getToggleState());
    EXPECT_TRUE (bar.connectedCubelsButton.isEnabled());

    // Undo and redo follow the undo manager.
    core().undoManager.clearUndoHistory();
    test::pumpMessages();
    EXPECT_FALSE (bar.undoButton.isEnabled());
    int value = 0;
    core().undoManager.beginNewTransaction();
    core().undoManager.perform (new CountingAction (value));
    test::pumpMessages();
    EXPECT_TRUE (bar.undoButton.isEnabled());
    EXPECT_FALSE (bar.redoButton.isEnabled());
    bar.undoButton.triggerClick();
    test::pumpMessages();
    EXPECT_EQ (value, 0);
    EXPECT_TRUE (bar.redoButton.isEnabled());

    // Levels: full scale above 1; a falling level does not lower the meter.
    auto& meter = bar.volumeControl.content.meter;
    meter.stopDecay();
    meter.levels[0] = meter.levels[1] = 0.0f;
    core().audioHooks.levelsChanged (2.0f, 0.25f);
    EXPECT_FLOAT_EQ (meter.levels[0], 1.0f);
    EXPECT_NEAR (meter.levels[1], 0.4031f, 1.0e-3f);
    EXPECT_TRUE (meter.isDecaying());
    core().audioHooks.levelsChanged (0.1f, 0.1f);
    EXPECT_FLOAT_EQ (meter.levels[0], 1.0f);

    // The volume fader is bound to the master volume.
    juce::RangedAudioParameter& volume = *params.global.volume;
    volume.setValueNotifyingHost (0.25f);
    test::pumpMessages();
    EXPECT_NEAR (bar.volumeControl.content.fader.getValue(), volume.convertFrom0to1 (0.25f), 1.0e-4);
}
