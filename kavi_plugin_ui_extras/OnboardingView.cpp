#include "kavi_plugin_ui_extras/OnboardingView.h"

#include "kavi_plugin_ui_extras/GeneratedArt.h"

#include <cmath>

namespace kavi
{
//==============================================================================
OnboardingView::OnboardingAppName::OnboardingAppName()
    : welcomeLabel (gui::TypefaceKind::caption, juce::String ("Welcome to").toUpperCase(), {}, juce::Justification::centredLeft)
{
    addAndMakeVisible (welcomeLabel);
    addAndMakeVisible (bigAppName);
}

void OnboardingView::OnboardingAppName::resized()
{
    const int w = getWidth(), h = getHeight();
    const int l = juce::jmin ((int) std::ceil (welcomeLabel.getDesiredSize().getHeight()), h);
    welcomeLabel.setBounds (0, 0, w, l);
    const int g = juce::jmin (4, h - l);
    bigAppName.setBounds (0, l + g, w, h - l - g);
}

juce::Rectangle<float> OnboardingView::OnboardingAppName::getDesiredSize() const
{
    return { 0.0f, 0.0f,
             bigAppName.prefixLabel.getDesiredSize().getWidth() + bigAppName.suffixLabel.getDesiredSize().getWidth(),
             welcomeLabel.getDesiredSize().getHeight() + bigAppName.prefixLabel.getDesiredSize().getHeight() + 4.0f };
}

//==============================================================================
OnboardingView::OnboardingView()
    : background (gui::BackgroundKind::card, this),
      titleLabel (gui::TypefaceKind::largeBody, {}, {}, juce::Justification::left),
      bodyLabel (gui::TypefaceKind::body, {}, {}, juce::Justification::centredLeft),
      backButton (gui::ButtonKind::arrowBack, "Back", std::nullopt, {}),
      forwardButton (gui::ButtonKind::arrowNext, {}, std::nullopt, {}),
      pageLabel (gui::TypefaceKind::body, {}, {}, juce::Justification::centredLeft)
{
    auto scheme = getScheme<gui::ColourScheme>();
    gui::setColours (backButton, { { gui::ColourKind::accent, scheme != nullptr ? scheme->get (gui::ColourKind::control)
                                                                                 : juce::Colours::grey } });
    titleLabel.setLineMode (gui::Label::LineMode::multiLine);
    bodyLabel.setLineMode (gui::Label::LineMode::multiLine);
    titleLabel.repaint();
    bodyLabel.repaint();

    for (juce::Component* c : std::initializer_list<juce::Component*> { &image, &appName, &titleLabel, &bodyLabel, &backButton,
                                                                        &forwardButton, &pageLabel })
        addAndMakeVisible (c);
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::resized()
{
    const int w = getWidth(), h = getHeight();
    image.setBounds (0, 0, w / 2, h);

    const int x0 = w / 2 + 22;
    const int cw = juce::jmax (0, (w - w / 2) - 44);
    const int ch = juce::jmax (0, h - 44);

    const int r = juce::jmin (ch, (int) std::ceil (backButton.getDesiredSize().getHeight()));
    const int rowY = 22 + ch - r;
    const int fw = juce::jmin (cw, (int) std::ceil (forwardButton.getDesiredSize().getWidth()));
    forwardButton.setBounds (x0 + cw - fw, rowY, fw, r);
    int left = cw - fw;
    const int pw = juce::jmin (40, left);
    pageLabel.setBounds (x0, rowY, pw, r);
    left -= pw;
    const int bw = juce::jmin (left, (int) std::ceil (backButton.getDesiredSize().getWidth()));
    backButton.setBounds (x0 + pw, rowY, bw, r);

    background.setBounds (0, 0, w, h);
    image.setClipPath (background.getShape());
    image.repaint();

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.flexWrap = juce::FlexBox::Wrap::noWrap;
    column.alignContent = juce::FlexBox::AlignContent::stretch;
    column.alignItems = juce::FlexBox::AlignItems::stretch;
    column.justifyContent = juce::FlexBox::JustifyContent::center;
    const auto add = [&column] (juce::Component& c, float height) {
        column.items.add (juce::FlexItem (c).withHeight (height).withMargin (juce::FlexItem::Margin (4.0f, 0.0f, 4.0f, 0.0f)).withFlex (0.0f, 1.0f));
    };
    const auto heightOf = [cw] (const gui::Label& label) {
        return label.getRequiredHeightForLines (label.getOptimalNumLines ((float) cw));
    };
    if (appName.isVisible())
        add (appName, appName.getDesiredSize().getHeight());
    if (titleLabel.isVisible())
        add (titleLabel, heightOf (titleLabel));
    add (bodyLabel, heightOf (bodyLabel));
    column.performLayout (juce::Rectangle<int> (x0, 22, cw, juce::jmax (0, ch - r)));
}

//==============================================================================
const std::vector<OnboardingController::Screen>& OnboardingController::getScreens()
{
    static const std::vector<Screen> screens = [] {
        std::vector<Screen> list {
            { "Welcome to Kavi Kelvane Rodev",
              "Create incredibly expressive beats, grooves, and drum parts with an MPE drum synth plugin.",
              juce::Colour (0xff6cc05e) },
            { "Build your own expressive drum kit",
              "Discover MPE kicks, snares, cymbals, and more, all in one library of electronic and hybrid-acoustic sounds. "
              "Every sound is adjustable with macro controls.\n\nMix and match your favorite parts to build the perfect kit.",
              juce::Colour (0xff3fc0ab) },
            { "Effects to fine tune your sound",
              "Add even more variety to your productions and performances with a four-slot multi effects section.",
              juce::Colour (0xff585296) },
            { "Take complete control with CUBELS",
              "Kavi Kelvane Rodev recognizes your Cubels, so you can effortlessly control every parameter.\n\n"
              "Assign the expressive Pelloran Cubel surface to adjust macros or effects on the fly. "
              "Activate features instantly with Live Cubel.",
              juce::Colour (0xffe47648) },
        };
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto png = BinaryAssets::getWelcomePicture ((int) i);
            list[i].imageData = png.data;
            list[i].imageSize = png.size;
        }
        return list;
    }();
    return screens;
}

OnboardingController::OnboardingController (OnboardingView& v, OnboardingOverlayState& s) : view (v), state (s)
{
    view.backButton.onClick = [this] { back(); };
    view.forwardButton.onClick = [this] { forward(); };
    // A new controller shows its first screen at once.
    updateUnconditionalViewContents();
    updateConditionalViewContents();
}

OnboardingController::~OnboardingController()
{
    view.backButton.onClick = nullptr;
    view.forwardButton.onClick = nullptr;
}

void OnboardingController::updateUnconditionalViewContents()
{
    const auto& screens = getScreens();
    const auto& screen = screens[current];
    view.pageLabel.setText (juce::String ((int) current + 1) + "/" + juce::String ((int) screens.size()));
    view.titleLabel.setText (screen.title);
    view.bodyLabel.setText (screen.body);
    gui::setColours (view, { { gui::ColourKind::accent, screen.colour } });
    view.image.image = screen.imageData != nullptr ? juce::ImageCache::getFromMemory (screen.imageData, screen.imageSize)
                                                   : juce::Image();
    view.image.repaint();
}

void OnboardingController::updateConditionalViewContents()
{
    const bool first = current == 0;
    const bool last = current + 1 == getScreens().size();
    view.appName.setVisible (first);
    view.titleLabel.setVisible (! first);
    view.backButton.setVisible (! first);
    view.forwardButton.text = last ? "Start Playing" : "Next";
    view.forwardButton.repaint();
    view.resized();
}

void OnboardingController::back()
{
    if (current == 0)
        return;
    --current;
    updateUnconditionalViewContents();
    updateConditionalViewContents();
}

void OnboardingController::forward()
{
    if (current + 1 < getScreens().size())
    {
        ++current;
        updateUnconditionalViewContents();
        updateConditionalViewContents();
        return;
    }

    state.showOnboarding = false;
    state.settings.setValue (OnboardingOverlayState::showOnboardingId, false);
    requestDismissal();
}
} // namespace kavi
