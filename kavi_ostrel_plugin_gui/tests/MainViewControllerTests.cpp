#include "kavi_ostrel_plugin_gui/tests/EditorTestSupport.h"

#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"
#include "kavi_ostrel_plugin_gui/mainview/MainViewController.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_preset_browser/FilterSelector.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace kavi;

namespace
{
using Mode = PresetBrowser::PresetListHeaderContent::FilterSelector::Mode;
using Role = CubelsAssignmentState::AssignmentType;

/** A window without a native one behind it: mouse events handed to its peer
    reach components and their mouse listeners as real ones do. */
struct HeadlessPeer : juce::ComponentPeer
{
    HeadlessPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags), bounds (c.getBounds()) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    juce::Rectangle<int> bounds;
};

struct HeadlessWindow : juce::Component
{
protected:
    juce::ComponentPeer* createNewPeer (int flags, void*) override { return new HeadlessPeer (*this, flags); }
};

/** While it lives, X errors are ignored instead of ending the process: the
    framework sets the cursor of the peer under the mouse, and this peer has
    no X window for it. */
struct IgnoredXErrors
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    IgnoredXErrors()
    {
        if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        {
            setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler"));
            dlclose (library);
        }
        if (setHandler != nullptr)
            previous = setHandler ([] (void*, void*) { return 0; });
    }

    ~IgnoredXErrors()
    {
        if (setHandler != nullptr)
            setHandler (previous);
    }

    SetHandler setHandler = nullptr;
    Handler previous = nullptr;
};

struct MainViewControllerTest : ::testing::Test
{
    MainViewControllerTest()
    {
        core().state.sharedInstanceState.onboarding.showOnboarding = false;
        core().analytics.addEndpoint (std::make_unique<test::EventLog> (events));
    }

    ~MainViewControllerTest() override
    {
        editor.reset();
        window.reset();
        test::pumpMessages (50);
        xErrors.reset();
    }

    CoreDependencyManager& core() { return processor.getCoreDependencies(); }

    void open()
    {
        editor.reset (static_cast<OstrelPluginEditor*> (processor.createEditor()));
        editor->setSize (1240, 860);
        test::pumpMessages (30);
    }

    gui::PageFrameController& frameController() { return editor->getGUIDependencies().pageFrameController; }
    OstrelMainView& view() { return *dynamic_cast<OstrelMainView*> (frameController().getPageView()); }
    PresetBrowser::PresetListHeaderContent::FilterSelector& selector() { return view().browserCard.browserView.controls.filterSelector; }

    /** The browser card on its part list, where the filter button shows. */
    void showParts()
    {
        view().browserCard.header.partsButton.triggerClick();
        test::pumpMessages (50);
    }

    int count (const juce::String& line) const
    {
        int n = 0;
        for (auto& e : events)
            n += e == line ? 1 : 0;
        return n;
    }

    /** Puts the editor into a window that takes mouse events. */
    void showInWindow()
    {
        xErrors = std::make_unique<IgnoredXErrors>();
        window = std::make_unique<HeadlessWindow>();
        window->setBounds (editor->getLocalBounds());
        window->addAndMakeVisible (*editor);
        window->addToDesktop (0);
        window->setVisible (true);
        test::pumpMessages (30);
    }

    /** A press and release at the component's centre, through the window. */
    void click (juce::Component& target)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = window->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        auto* hit = window->getComponentAt (at.roundToInt());
        ASSERT_TRUE (hit == &target || target.isParentOf (hit));
        // This window has no native cursor to change.
        for (auto* c = hit; c != nullptr; c = c->getParentComponent())
            c->setMouseCursor (juce::MouseCursor::NormalCursor);

        const auto now = juce::Time::currentTimeMillis();
        const auto type = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (type, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
        peer->handleMouseEvent (type, at, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, now + 20);
    }

    juce::StringArray events;
    OstrelPluginProcessor processor;
    std::unique_ptr<IgnoredXErrors> xErrors;
    std::unique_ptr<HeadlessWindow> window;
    std::unique_ptr<OstrelPluginEditor> editor;
};

FilterSelectorView* filterContent (gui::OverlayView* overlay)
{
    return overlay != nullptr ? dynamic_cast<FilterSelectorView*> (overlay->contentSlot.getContent()) : nullptr;
}
} // namespace

TEST_F (MainViewControllerTest, FilterPanelLaysOutForItsWidthAndShowsThePartListsSelection)
{
    open();
    core().padDataSource.getFilter<PresetList::Filters::InstrumentType>().setInstrumentTypes ({ "Tom" });

    // The group is laid out for the given width less its 8-pixel margin; unset, for its default.
    const std::pair<std::optional<float>, int> cases[] = { { 200.0f, 192 }, { std::nullopt, 152 } };
    for (auto [width, groupWidth] : cases)
    {
        auto pair = editor->getGUIDependencies().makeFilterSelectorOverlay (width);
        ASSERT_TRUE (pair.isComplete());
        EXPECT_EQ (pair.view->alignType, gui::AlignedOverlayView::AlignType::below);
        EXPECT_FALSE (pair.view->background.isVisible());

        auto* content = filterContent (pair.view.get());
        ASSERT_NE (content, nullptr);
        ASSERT_EQ (content->groups.size(), 1u);
        auto& group = *content->groups[0];
        EXPECT_EQ (group.width, width);
        EXPECT_EQ (group.spacing, std::optional<float> (10.0f));
        EXPECT_EQ (group.gap, std::optional<int> (8));

        pair.view->setBounds (0, 0, 1000, 800);
        EXPECT_EQ (content->getWidth(), groupWidth + 8);
        EXPECT_EQ (group.getWidth(), groupWidth);

        ASSERT_EQ (group.items.size(), 7u);
        for (auto& item : group.items)
            EXPECT_EQ (item->selected, item->name == "Tom") << item->name;
    }

    // A part list whose type knows a single instrument: only the clear button.
    PresetList::DataSource single (core().soundLibrary, { PluginType::TAVEMFlute });
    auto content = std::make_unique<FilterSelectorView>();
    auto* contentView = content.get();
    auto controller = std::make_unique<FilterSelectorController> (*content, core().soundLibrary, core().analytics, single, 200.0f, "part");
    EXPECT_TRUE (contentView->groups.empty());
    juce::Value noAnchor;
    gui::AlignedOverlayPair pair (std::in_place, gui::OverlayContentPair (std::move (content), std::move (controller)), noAnchor,
                                  gui::AlignedOverlayView::AlignType::below, gui::OverlayBackgroundType::none);
    pair.view->setBounds (0, 0, 400, 300);
    EXPECT_EQ (contentView->getWidth(), 8);
    EXPECT_EQ (contentView->clearButton.getWidth(), 0);
    EXPECT_GT (contentView->getHeight(), 0);
}

TEST_F (MainViewControllerTest, FilterButtonOpensThePanelBelowItAndAnyClosingResetsIt)
{
    open();
    showParts();
    auto& button = selector();
    ASSERT_TRUE (button.isVisible());
    ASSERT_GT (button.getWidth(), 0);
    EXPECT_EQ (button.getMode(), Mode::closed);

    button.onClick();
    auto* overlay = dynamic_cast<gui::AlignedOverlayView*> (frameController().getOverlayView());
    auto* content = filterContent (overlay);
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (button.getMode(), Mode::open);
    ASSERT_EQ (content->groups.size(), 1u);
    EXPECT_EQ (content->groups[0]->width, std::optional<float> (0.8f * (float) button.getWidth()));

    // "overlayIsActive" turning true leaves the button open.
    test::pumpMessages (50);
    EXPECT_TRUE ((bool) core().state.guiState.state[ids::GUIState::overlayIsActive]);
    EXPECT_EQ (button.getMode(), Mode::open);

    // Under the button, right edges aligned while it fits; it follows the button when the editor resizes.
    const auto expectBelowTheButton = [&] {
        const auto anchor = editor->getLocalArea (&button, button.getLocalBounds());
        const auto panel = editor->getLocalArea (overlay, overlay->contentSlot.getBounds());
        EXPECT_EQ (panel.getY(), anchor.getBottom());
        EXPECT_EQ (panel.getX(), panel.getWidth() < anchor.getRight() ? anchor.getRight() - panel.getWidth() : anchor.getX());
        EXPECT_GT (panel.getHeight(), 0);
    };
    expectBelowTheButton();
    editor->setSize (1500, 1000);
    test::pumpMessages (50);
    expectBelowTheButton();

    // A click beside the panel closes it and puts the button back.
    editor->getPageFrame().mouseUp (test::makeMouseUp (editor->getPageFrame().overlayLayer, { 2.0f, 2.0f }));
    test::pumpMessages (100);
    EXPECT_EQ (frameController().getOverlayView(), nullptr);
    EXPECT_FALSE ((bool) core().state.guiState.state[ids::GUIState::overlayIsActive]);
    EXPECT_EQ (button.getMode(), Mode::closed);

    // Any overlay closing does the same.
    button.setMode (Mode::open);
    frameController().showOverlay (gui::OverlayPair (std::in_place, test::makeContent(), gui::OverlayDismissByUserType::backgroundClick,
                                                     gui::OverlayBackgroundType::shown));
    test::pumpMessages (50);
    EXPECT_EQ (button.getMode(), Mode::open);
    frameController().showOverlay ({});
    test::pumpMessages (50);
    EXPECT_EQ (button.getMode(), Mode::closed);
}

TEST_F (MainViewControllerTest, CardSwitchesAndAssignButtonsLogTheirEvents)
{
    open();
    showInWindow();

    juce::RangedAudioParameter& enabled = *core().parameters->vodiv.vodivEnabled;
    auto& toggle = view().effectsCard.onOffButton;
    const bool wasOn = enabled.getValue() > 0.5f;
    events.clear();

    click (toggle);
    EXPECT_EQ (enabled.getValue() > 0.5f, ! wasOn);
    EXPECT_EQ (count (wasOn ? "audio_fx_disabled" : "audio_fx_enabled"), 1) << events.joinIntoString ("\n");
    click (toggle);
    EXPECT_EQ (enabled.getValue() > 0.5f, wasOn);
    EXPECT_EQ (count ("audio_fx_enabled"), 1);
    EXPECT_EQ (count ("audio_fx_disabled"), 1);

    const std::pair<juce::Component*, const char*> assignButtons[] = {
        { &view().effectsCard.assignButton, "hardware_topology_view_opened module_name=audio_effects" },
        { &view().drumsCard.drumpadCard.assignButton, "hardware_topology_view_opened module_name=drum_synth" }
    };
    for (auto [button, line] : assignButtons)
    {
        ASSERT_TRUE (button->isEnabled());
        click (*button);
        EXPECT_EQ (count (line), 1) << events.joinIntoString ("\n");
        frameController().showOverlay ({});
        test::pumpMessages (30);
    }
}

TEST_F (MainViewControllerTest, UnitsDroppedOnACardTakeItsRole)
{
    open();
    constexpr unsigned long long pad = 11, keys = 22;
    auto devices = core().hardwareClient.getDeviceList();
    for (auto [uid, type] : { std::pair { pad, Cubel::Type::pelloranCubel }, std::pair { keys, Cubel::Type::granvellCubel } })
    {
        juce::ValueTree unit ("Cubel");
        unit.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr).setProperty ("type", KHWDProtocol::getTypeString (type), nullptr);
        devices.appendChild (unit, nullptr);
    }

    auto& assignment = core().state.assignmentState;
    std::map<Role, int> signals;
    ScopedConnection counting = assignment.onAssignmentChanged.connect ([&signals] (unsigned long long, Role r) { ++signals[r]; });

    const auto details = [] (unsigned long long uid, Cubel::Type type) {
        KHWDProtocol::Info info;
        info.uid = uid;
        info.type = type;
        return juce::DragAndDropTarget::SourceDetails (CubelDragTarget::makeDragDescription (info), nullptr, {});
    };

    // JUCE finds a drop target by walking up from the component under the
    // pointer: a unit dragged over a card's contents reaches the card.
    const auto findTarget = [] (juce::Component* c, const juce::DragAndDropTarget::SourceDetails& d) -> juce::DragAndDropTarget* {
        for (; c != nullptr; c = c->getParentComponent())
            if (auto* target = dynamic_cast<juce::DragAndDropTarget*> (c); target != nullptr && target->isInterestedInDragSource (d))
                return target;
        return nullptr;
    };
    EXPECT_EQ (findTarget (&view().effectsCard.dualView, details (pad, Cubel::Type::pelloranCubel)),
               static_cast<juce::DragAndDropTarget*> (&view().effectsCard));
    EXPECT_EQ (findTarget (&view().drumsCard.drumpadCard, details (pad, Cubel::Type::pelloranCubel)),
               static_cast<juce::DragAndDropTarget*> (&view().drumsCard));

    const std::pair<CubelDragBroadcaster*, Role> cards[] = { { &view().effectsCard, Role::vodivMacroControl },
                                                             { &view().drumsCard, Role::synthMacroControl } };
    for (auto [card, role] : cards)
    {
        EXPECT_FALSE (card->isInterestedInDragSource (details (keys, Cubel::Type::granvellCubel)));
        ASSERT_TRUE (card->isInterestedInDragSource (details (pad, Cubel::Type::pelloranCubel)));
        card->itemDropped (details (pad, Cubel::Type::pelloranCubel));
        EXPECT_EQ (assignment.getAssignedUids (role), juce::Array<unsigned long long> { pad });
        EXPECT_EQ (signals[role], 1);
    }
    EXPECT_TRUE (assignment.getAssignedUids (Role::vodivMacroControl).isEmpty());
}

TEST_F (MainViewControllerTest, ClosingTheEditorWithThePanelOpenLeavesNoCallbacksBehind)
{
    auto& state = core().state;
    const auto connected = [&state] {
        return std::vector<std::size_t> { state.synthState.onPresetChanged.getNumConnected(), state.assignmentState.onAssignmentChanged.getNumConnected(),
                                          state.guiState.colours.onMainChanged.getNumConnected(), state.guiState.colours.onBrisantChanged.getNumConnected(),
                                          state.connectivityState.onEnabledChanged.getNumConnected() };
    };
    const auto before = connected();

    open();
    showParts();
    selector().onClick();
    ASSERT_NE (filterContent (frameController().getOverlayView()), nullptr);
    EXPECT_NE (connected(), before);

    editor.reset();
    test::pumpMessages (50);
    EXPECT_EQ (connected(), before);

    // What the editor listened to changes afterwards without reaching it.
    core().padDataSource.getFilter<PresetList::Filters::InstrumentType>().setInstrumentTypes ({ "Kick" });
    state.guiState.state.setProperty (ids::GUIState::overlayIsActive, true, nullptr);
    state.guiState.state.setProperty (ids::GUIState::overlayIsActive, false, nullptr);
    state.guiState.state.setProperty (ids::GUIState::activeOverlayAdjacentBounds, "1 2 3 4", nullptr);
    for (juce::RangedAudioParameter* onOff : { (juce::RangedAudioParameter*) core().parameters->vodiv.vodivEnabled,
                                                (juce::RangedAudioParameter*) core().parameters->drumsSynth.synthEnabled })
        onOff->setValueNotifyingHost (0.0f);
    core().synthDataSource.triggerAsyncUpdate();
    core().padDataSource.triggerAsyncUpdate();
    state.connectivityState.enabled = false;
    test::pumpMessages (100);
}
