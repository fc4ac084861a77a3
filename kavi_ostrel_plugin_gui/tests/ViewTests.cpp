#include "kavi_ostrel_plugin_gui/tests/EditorTestSupport.h"

#include "kavi_ostrel_plugin_gui/mainview/MainView.h"
#include "kavi_ostrel_plugin_gui/topbar/TopBarController.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <gtest/gtest.h>

using namespace kavi;

TEST (MainView, GridKeepsItsProportionsAndMargins)
{
    OstrelMainView view;
    const float T = view.topBar.getDesiredSize().getHeight();

    for (auto size : { juce::Point<int> (820, 700), juce::Point<int> (1240, 910) })
    {
        view.setSize (size.x, size.y);
        const float W = (float) size.x - 12.0f, H = (float) size.y - 12.0f, g = 6.0f;
        const float col = (W - 2.0f * g) / 62.0f, row = (H - T - 3.0f * g) / 19.0f;

        EXPECT_EQ (view.topBar.getBounds().getX(), 6);
        EXPECT_EQ (view.topBar.getY(), 6);
        EXPECT_NEAR (view.topBar.getWidth(), W, 1.0f);
        EXPECT_NEAR (view.topBar.getHeight(), T, 1.0f);

        EXPECT_EQ (view.browserCard.getX(), 6);
        EXPECT_NEAR (view.browserCard.getWidth(), 20.0f * col, 1.0f);
        // juce::Grid rounds every track edge, so sizes may be off by up to two pixels.
        EXPECT_NEAR (view.browserCard.getHeight(), 17.0f * row + g, 2.0f);
        EXPECT_NEAR (view.drumsCard.getHeight(), 11.0f * row, 2.0f);
        EXPECT_NEAR (view.effectsCard.getHeight(), 8.0f * row + g, 2.0f);
        EXPECT_NEAR (view.tooltipCard.getHeight(), 2.0f * row, 2.0f);
        EXPECT_NEAR (view.drumsCard.getWidth(), 42.0f * col + g, 2.0f);

        // The tooltip box sits under the browser, exactly as wide, at the bottom margin.
        EXPECT_EQ (view.tooltipCard.getX(), view.browserCard.getX());
        EXPECT_EQ (view.tooltipCard.getWidth(), view.browserCard.getWidth());
        EXPECT_GT (view.tooltipCard.getY(), view.browserCard.getBottom());
        EXPECT_NEAR (view.tooltipCard.getBottom(), size.y - 6, 1);
        EXPECT_NEAR (view.effectsCard.getRight(), size.x - 6, 1);
        EXPECT_NEAR (view.effectsCard.getBottom(), size.y - 6, 1);
        EXPECT_NEAR (view.drumsCard.getBottom() + 6, view.effectsCard.getY(), 1);
    }

    // An empty size lays nothing out.
    const auto before = view.drumsCard.getBounds();
    view.setSize (0, 500);
    EXPECT_EQ (view.drumsCard.getBounds(), before);
}

TEST (MainView, LookAndFeelChangesAreSignalledAndTheEffectsCardTakesItsColour)
{
    OstrelMainView view;
    int calls = 0;
    view.lookAndFeelChanged(); // nothing connected: nothing happens
    ScopedConnection c = view.onLookAndFeelChanged.connect ([&calls] { ++calls; });
    view.lookAndFeelChanged();
    view.lookAndFeelChanged();
    EXPECT_EQ (calls, 2);

    auto scheme = gui::ThemeHolder::findThemeFor (&view.effectsCard)->find<gui::ColourScheme>();
    EXPECT_EQ (scheme->get (gui::ColourKind::accent), EffectColours::vodiv);
    EXPECT_TRUE (view.getWantsKeyboardFocus());
}

//==============================================================================
TEST (TopBar, TextsAndCounts)
{
    EXPECT_EQ (AppNameLabelsComponent::getAppNameSuffix(), " RODEV");
    EXPECT_EQ (AppNameLabelsComponent::getAppNameSuffix ("kavi kelvane Rodev"), " RODEV");
    EXPECT_EQ (AppNameLabelsComponent::getAppNameSuffix ("Other"), "");

    const std::pair<int, const char*> counts[] = { { 0, "0" }, { 9, "9" }, { 10, "9+" }, { 42, "9+" } };
    for (auto [count, text] : counts)
        EXPECT_EQ (ConnectedCubelsButtonView::getCountText (count), text);
}

TEST (TopBar, DesiredHeightAndRowFollowTheTempoControls)
{
    TopBarView bar;
    const float withTempo = bar.getDesiredSize().getHeight();
    EXPECT_EQ (bar.getDesiredSize().getWidth(), -1.0f);
    EXPECT_FLOAT_EQ (withTempo, bar.getMaxContentDesiredHeight() + 12.0f);

    bar.setSize (1000, (int) std::ceil (withTempo));
    EXPECT_TRUE (bar.bpmSpinner.getWidth() > 0);
    EXPECT_LT (bar.volumeControl.getRight(), bar.bpmLabel.getX());
    EXPECT_LT (bar.bpmSpinner.getRight(), bar.undoButton.getX());
    EXPECT_LT (bar.undoButton.getRight(), bar.redoButton.getX());
    EXPECT_LT (bar.redoButton.getRight(), bar.settingsButton.getX());
    EXPECT_LT (bar.appNameLabels.getRight(), bar.hardwareControlButton.getX());

    bar.bpmLabel.setVisible (false);
    bar.bpmSpinner.setVisible (false);
    bar.resized();
    // Separator 1 is followed by the volume control, then separator 3.
    EXPECT_LT (bar.volumeControl.getRight(), bar.undoButton.getX());
    EXPECT_LE (bar.getDesiredSize().getHeight(), withTempo);

    // Widths never go negative.
    bar.setSize (2, (int) std::ceil (withTempo));
    for (auto* c : bar.getChildren())
        EXPECT_GE (c->getWidth(), 0);
}

TEST (TopBar, LoudnessInverseMatchesTheFaderCurve)
{
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { 0.25f, 0.4031f }, { 0.5f, 0.6605f }, { 1.0f, 1.0f }, { 2.0f, 1.0f } };
    for (auto [gain, position] : cases)
        EXPECT_NEAR (dsp::loudnessCurveInverse (gain), position, 1.0e-3f) << gain;
}

//==============================================================================
TEST (Tooltip, FadesBetweenTextsAndFallsBackToTheDefault)
{
    OstrelTooltipContent content;
    content.setSize (200, 60);
    auto& window = content.window;
    juce::uint32 now = 1000;
    window.timeline.clock = [&now] { return now; };
    auto step = [&] (juce::uint32 ms) {
        now += ms;
        window.timeline.timerCallback();
    };

    // Hidden: an empty text does nothing; a text is set at once and fades in.
    window.displayText ({});
    EXPECT_FALSE (window.timeline.isTimerRunning());
    content.tooltipChanged ("A");
    EXPECT_EQ (window.label.getText(), "A");
    step (50);
    EXPECT_GT (window.timeline.currentValue, 0.5f);
    step (100);
    step (16);
    EXPECT_EQ (window.timeline.currentValue, 1.0f);
    EXPECT_FALSE (window.timeline.isTimerRunning());

    // A to B: A fades out over 100 ms, then B fades in.
    content.tooltipChanged ("B");
    EXPECT_EQ (window.timeline.duration, 100u);
    EXPECT_EQ (window.label.getText(), "A");
    step (120);
    step (16);
    EXPECT_EQ (window.label.getText(), "B");
    EXPECT_EQ (window.timeline.endValue, 1.0f);

    // Half way in, interrupted: the fade-out starts from the reached opacity.
    step (20);
    const float reached = window.timeline.currentValue;
    content.tooltipChanged ({});
    EXPECT_EQ (window.timeline.startValue, reached);
    EXPECT_EQ (window.timeline.duration, 750u); // empty default text: slow fade to nothing

    // The default text is stored while a tooltip shows, and shown once none does.
    content.tooltipChanged ("C");
    content.setDefaultText ("Loading");
    EXPECT_EQ (window.pendingText, "C");
    content.tooltipChanged ({});
    EXPECT_EQ (window.pendingText, "Loading");
}

TEST (Tooltip, NotifierSignalsOnlyChangesAndOnlyForItsOwnWindow)
{
    juce::Component root;
    root.setSize (100, 100);
    juce::TextButton a ("a"), b ("b"), c ("c");
    a.setTooltip ("tip");
    b.setTooltip ("tip");
    c.setTooltip ("other");
    root.addAndMakeVisible (a);
    root.addAndMakeVisible (b);

    TooltipChangeNotifier notifier (root);
    juce::StringArray signalled;
    ScopedConnection connection = notifier.onTooltipChanged.connect ([&] (const juce::String& t) { signalled.add (t); });

    juce::Component* under = &a;
    notifier.findComponentUnderMouse = [&under] { return under; };
    notifier.poll();
    under = &b; // same text: no signal
    notifier.poll();
    under = &c; // neither has a window here: the same (no) peer counts
    notifier.poll();
    under = nullptr;
    notifier.poll();
    EXPECT_EQ (signalled, juce::StringArray ({ "tip", "other", "" }));

    // Only tooltip clients count.
    juce::Component plain;
    EXPECT_EQ (notifier.getTooltipFor (&plain), "");
    EXPECT_EQ (notifier.getTooltipFor (&a), "tip");
}
