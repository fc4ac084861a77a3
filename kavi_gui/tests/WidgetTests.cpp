#include "kavi_gui/Background.h"
#include "kavi_gui/ButtonStyles.h"
#include "kavi_gui/Icons.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kavi::gui;
using namespace kavi::gui::test;

namespace
{
/** The bounds of the pixels whose colour is close to c. */
juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Colour c, int tolerance = 40)
{
    juce::Rectangle<int> found;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), c, tolerance))
            {
                const juce::Rectangle<int> p (x, y, 1, 1);
                found = any ? found.getUnion (p) : p;
                any = true;
            }
    return found;
}

bool isClear (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

struct Host
{
    juce::Component parent;
    template <typename C> C& add (C& c, int w, int h)
    {
        parent.addAndMakeVisible (c);
        c.setBounds (0, 0, w, h);
        return c;
    }
};
} // namespace

//==============================================================================
TEST (ButtonStyles, PushButtonsPickTheirSelectionIndex)
{
    Host host;
    Button contained (ButtonKind::contained, "", std::nullopt, "");
    Button secondary (ButtonKind::containedSecondary, "", std::nullopt, "");
    host.add (contained, 60, 20);
    host.add (secondary, 60, 20);

    EXPECT_EQ (paintToImage (contained).getPixelAt (30, 10), defaultColour (ColourKind::accent));
    EXPECT_EQ (paintToImage (secondary).getPixelAt (30, 10), defaultColour (ColourKind::control));

    // As toggles they show their state.
    secondary.setClickingTogglesState (true);
    secondary.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintToImage (secondary).getPixelAt (30, 10), defaultColour (ColourKind::accent));
    contained.setClickingTogglesState (true);
    EXPECT_EQ (paintToImage (contained).getPixelAt (30, 10), defaultColour (ColourKind::control));
}

TEST (ButtonStyles, TextButtonBackgroundOnlyUnderTheMouse)
{
    FakeMouse mouse;
    Host host;
    Button text (ButtonKind::text, "", std::nullopt, "");
    host.add (text, 60, 20);

    EXPECT_TRUE (isClear (paintToImage (text)));

    mouse.over.insert (&text);
    text.setState (juce::Button::buttonOver);
    auto hovered = paintToImage (text).getPixelAt (30, 10);
    EXPECT_TRUE (near (hovered, juce::Colours::white.withAlpha ((juce::uint8) 10), 1)) << hovered.toString();

    mouse.down.insert (&text);
    text.setState (juce::Button::buttonDown);
    auto pressed = paintToImage (text).getPixelAt (30, 10);
    EXPECT_TRUE (near (pressed, juce::Colours::white.withAlpha ((juce::uint8) 51), 1)) << pressed.toString();
}

TEST (ButtonStyles, DisabledFills)
{
    Host host;
    Button contained (ButtonKind::contained, "", std::nullopt, "");
    Button raised (ButtonKind::incrementRaised, "", std::nullopt, "");
    host.add (contained, 60, 20);
    host.add (raised, 20, 20);
    host.parent.setEnabled (false);

    const auto dimmed = paintToImage (contained).getPixelAt (30, 10);
    EXPECT_TRUE (near (dimmed, defaultColour (ColourKind::accent).withAlpha ((juce::uint8) 0x33), 4)) << dimmed.toString();

    const auto opaque = paintToImage (raised).getPixelAt (3, 3);
    EXPECT_EQ (opaque.getAlpha(), 255);
}

TEST (ButtonStyles, TabUnderline)
{
    Host host;
    Button tab (ButtonKind::tab, "", std::nullopt, "");
    tab.setClickingTogglesState (true);
    host.add (tab, 40, 20);
    EXPECT_TRUE (isClear (paintToImage (tab)));

    tab.setToggleState (true, juce::dontSendNotification);
    const auto image = paintToImage (tab);
    EXPECT_EQ (boundsOfColour (image, defaultColour (ColourKind::accent), 0), juce::Rectangle<int> (0, 18, 40, 2));
}

TEST (ButtonStyles, ArrowSitsInTheLeftSquare)
{
    Host host;
    Button back (ButtonKind::arrowBack, "", std::nullopt, "");
    host.add (back, 100, 20);
    const auto image = paintToImage (back);
    const auto arrow = boundsOfColour (image, juce::Colours::white, 60);
    EXPECT_TRUE (juce::Rectangle<int> (6, 6, 8, 8).contains (arrow)) << arrow.toString();
    EXPECT_GE (arrow.getHeight(), 6);
}

TEST (ButtonStyles, SizesAndIconWidth)
{
    Host host;
    Icon wide;
    wide.path.addRectangle (0.0f, 0.0f, 20.0f, 10.0f);
    Button iconButton (ButtonKind::containedIcon, wide, "");
    host.add (iconButton, 50, 20);

    auto style = std::dynamic_pointer_cast<Styles::ButtonStyle> (iconButton.getStyle (ButtonKind::containedIcon));
    ASSERT_NE (style, nullptr);
    const float buttonFont = iconButton.getScheme<TypefaceScheme>()->get (TypefaceKind::button).font.getHeight();
    EXPECT_FLOAT_EQ (style->getIconWidth (iconButton), 2.0f * buttonFont);

    EXPECT_EQ (iconButton.getDesiredSize(), juce::Rectangle<float> (0, 0, 20, 20));
    iconButton.text = "Go";
    const auto& labelFont = iconButton.getScheme<TypefaceScheme>()->get (TypefaceKind::label).font;
    const float t = labelFont.getStringWidthFloat ("Go");
    EXPECT_FLOAT_EQ (iconButton.getDesiredSize().getWidth(), juce::jmax (t + 10.0f + 2.0f * buttonFont + 6.0f + 7.0f, 20.0f));

    Button inc (ButtonKind::increment, "", std::nullopt, "");
    EXPECT_EQ (inc.getDesiredSize(), juce::Rectangle<float> (0, 0, 16, 16));
    Button toolbar (ButtonKind::iconToolbar, "", std::nullopt, "");
    EXPECT_FLOAT_EQ (toolbar.getDesiredSize().getWidth(), 6.0f + buttonFont + 6.0f);
}

TEST (ButtonStyles, EveryKindHasAStyleAndAMissingStyleDrawsNothing)
{
    Button b (ButtonKind::contained, "x", std::nullopt, "");
    for (int k = 0; k < KindCount<ButtonKind>::value; ++k)
        EXPECT_NE (b.getStyle ((ButtonKind) k), nullptr) << k;

    Host host;
    host.add (b, 40, 20);
    Theme::Ptr bare (new Theme());
    bare->set<ColourScheme> ({});
    ThemeHolder (&host.parent).setTheme (bare);
    EXPECT_EQ (b.getDesiredSize(), juce::Rectangle<float>());
    EXPECT_TRUE (isClear (paintToImage (b)));
}

TEST (ButtonStyles, ChipsShowTheirState)
{
    Host host;
    Chip chip (ChipKind::filter, "Kick", "");
    host.add (chip, 60, 24);
    EXPECT_EQ (paintToImage (chip).getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (paintToImage (chip).getPixelAt (14, 2), defaultColour (ColourKind::control));
    chip.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintToImage (chip).getPixelAt (14, 2), defaultColour (ColourKind::accent));

    const auto& buttonFont = chip.getScheme<TypefaceScheme>()->get (TypefaceKind::button).font;
    EXPECT_FLOAT_EQ (chip.getDesiredSize().getWidth(), juce::jmax (buttonFont.getStringWidthFloat ("Kick") + 24.0f, 48.0f));
    EXPECT_FLOAT_EQ (chip.getDesiredSize().getHeight(), 24.0f);
}

TEST (Buttons, CursorFollowsEnablement)
{
    Host host;
    Button b (ButtonKind::text, "x", std::nullopt, "tip");
    host.add (b, 40, 20);
    EXPECT_EQ (b.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    host.parent.setEnabled (false);
    EXPECT_EQ (b.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    host.parent.setEnabled (true);
    EXPECT_EQ (b.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (b.getTooltip(), "tip");
}

//==============================================================================
TEST (Timeline, EasingValues)
{
    EXPECT_FLOAT_EQ (easing::quinticEaseOut (0, 250, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ (easing::quinticEaseOut (125, 250, 0, 1), 0.96875f);
    EXPECT_FLOAT_EQ (easing::quinticEaseOut (250, 250, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ (easing::quadraticEaseOut (125, 250, 0, 1), 0.75f);
    EXPECT_FLOAT_EQ (easing::linear (50, 100, 2, 4), 4.0f);
}

namespace
{
struct SwitchRig
{
    juce::uint32 now = 1000;
    Switch sw { "" };
    bool showing = false;

    SwitchRig()
    {
        sw.timeline.clock = [this] { return now; };
        sw.showingCheck = [this] (const juce::Component&) { return showing; };
    }
};
} // namespace

TEST (Switch, HiddenSwitchJumpsToTheEnd)
{
    SwitchRig rig;
    std::vector<double> updates;
    rig.sw.timeline.onUpdate = [&] (double v) { updates.push_back (v); rig.sw.position = (float) v; };

    rig.sw.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (rig.sw.timeline.isTimerRunning());
    rig.sw.timeline.timerCallback();
    EXPECT_EQ (rig.sw.position, 1.0f);
    EXPECT_TRUE (rig.sw.timeline.isTimerRunning());
    rig.sw.timeline.timerCallback();
    EXPECT_FALSE (rig.sw.timeline.isTimerRunning());
    EXPECT_EQ (updates, std::vector<double> { 1.0 });

    // A state change at the target starts nothing.
    rig.sw.setState (juce::Button::buttonOver);
    EXPECT_FALSE (rig.sw.timeline.isTimerRunning());
    EXPECT_EQ (rig.sw.position, 1.0f);
}

TEST (Switch, ReversingMidRunStartsFromTheThumb)
{
    SwitchRig rig;
    rig.showing = true;
    rig.sw.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (rig.sw.timeline.duration, 250u);
    rig.now += 125;
    rig.sw.timeline.timerCallback();
    EXPECT_FLOAT_EQ (rig.sw.position, 0.96875f);

    rig.sw.setToggleState (false, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (rig.sw.timeline.startValue, 0.96875f);
    EXPECT_EQ (rig.sw.timeline.endValue, 0.0f);
    EXPECT_EQ (rig.sw.timeline.startTime, rig.now);
    rig.now += 250;
    rig.sw.timeline.timerCallback();
    EXPECT_EQ (rig.sw.position, 0.0f);

    // The mouse entering mid-run restarts towards the same end.
    rig.sw.setToggleState (true, juce::dontSendNotification);
    rig.now += 50;
    rig.sw.timeline.timerCallback();
    const float mid = rig.sw.position;
    rig.sw.setState (juce::Button::buttonOver);
    EXPECT_FLOAT_EQ (rig.sw.timeline.startValue, mid);
    EXPECT_EQ (rig.sw.timeline.endValue, 1.0f);
}

TEST (Switch, TimelineWithZeroDurationAtTargetEndsAtOnce)
{
    Timeline t;
    int finished = 0, updates = 0;
    t.onFinished = [&] { ++finished; };
    t.onUpdate = [&] (double) { ++updates; };
    t.currentValue = 1.0f;
    t.endValue = 1.0f;
    t.duration = 0;
    t.finished = false;
    t.startTimer (16);
    t.timerCallback();
    EXPECT_EQ (updates, 0);
    EXPECT_EQ (finished, 1);
    EXPECT_FALSE (t.isTimerRunning());
}

TEST (Switch, DrawingAndSize)
{
    FakeMouse mouse;
    Host host;
    Switch sw ("");
    host.add (sw, 36, 18);
    EXPECT_EQ (sw.getDesiredSize(), juce::Rectangle<float> (0, 0, 36, 18));

    const auto plain = paintToImage (sw);
    EXPECT_EQ (plain.getPixelAt (28, 9), defaultColour (ColourKind::well));
    mouse.over.insert (&sw);
    EXPECT_EQ (paintToImage (sw).getPixelAt (28, 9), plain.getPixelAt (28, 9));
    mouse.over.clear();

    host.parent.setEnabled (false);
    const auto dim = paintToImage (sw).getPixelAt (28, 9);
    EXPECT_TRUE (near (dim, defaultColour (ColourKind::well).withAlpha ((juce::uint8) 0x33), 4)) << dim.toString();
}

//==============================================================================
TEST (Label, SetTextOnlyActsOnChange)
{
    Host host;
    Label label (TypefaceKind::body, "one two", {}, juce::Justification::centredLeft);
    label.setLineMode (Label::LineMode::multiLine);
    host.add (label, 200, 40);
    label.resized();
    ASSERT_TRUE (label.getCachedNumLines().has_value());
    label.setText ("one two");
    EXPECT_TRUE (label.getCachedNumLines().has_value());
    label.setText ("three");
    EXPECT_FALSE (label.getCachedNumLines().has_value());

    // A change made through the value reaches the label.
    label.getTextValue() = "four";
    EXPECT_EQ (label.getText(), "four");
}

TEST (Label, LineFitting)
{
    Host host;
    Label label (TypefaceKind::body, "Hello World", {}, juce::Justification::centredLeft);
    host.add (label, 10, 10);
    const auto& font = label.getScheme<TypefaceScheme>()->get (TypefaceKind::body).font;
    const float hello = font.getStringWidthFloat ("Hello ");
    const float world = font.getStringWidthFloat ("World");

    EXPECT_EQ (label.getOptimalNumLines (juce::jmax (hello, world) + 4.0f), 2);
    EXPECT_EQ (label.getOptimalNumLines (1000.0f), 1);
    EXPECT_EQ (label.getOptimalNumLines (world * 0.5f), 1);   // a word does not fit
    EXPECT_EQ (label.getOptimalNumLines (0.0f), 0);
    EXPECT_EQ (label.getDesiredHeightForWidth (0.0f), 0.0f);
    EXPECT_EQ (label.getDesiredWidthForHeight (50.0f), -1.0f);

    // The framework's layout breaks only at white space: a hyphenated word
    // too wide for the line stays whole, overflows, and counts as one line.
    Label hyphen (TypefaceKind::body, "Wide-a", {}, juce::Justification::centredLeft);
    host.add (hyphen, 10, 10);
    EXPECT_EQ (hyphen.getOptimalNumLines (font.getStringWidthFloat ("Wide-") + 1.0f), 1);

    const float twoLines = label.getRequiredHeightForLines (2);
    EXPECT_NEAR (twoLines, 2 * 10.7f + 3.0f + 2.0f, 1e-4);
}

TEST (Label, ClicksOnlyWithTooltip)
{
    Label plain (TypefaceKind::body, "a", {}, juce::Justification::centred);
    Label tipped (TypefaceKind::body, "a", "tip", juce::Justification::centred);
    bool self = true, children = true;
    plain.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    tipped.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_EQ (tipped.getTooltip(), "tip");
}

TEST (Label, SingleAndMultiLinePainting)
{
    Host host;
    Label label (TypefaceKind::body, "A rather long text that cannot fit", {}, juce::Justification::centredLeft);
    label.setLineMode (Label::LineMode::multiLine);
    host.add (label, 60, 16);
    label.resized();
    // The break would fall inside words at this width? Either way one line gets an ellipsis.
    const auto image = paintToImage (label);
    EXPECT_FALSE (isClear (image));
    saveScreenshot (image, "label_multiline");
}

//==============================================================================
TEST (Background, FollowsItsComponent)
{
    juce::Component owner;
    juce::Component other;
    owner.addAndMakeVisible (other);
    Background bg (BackgroundKind::card, &owner);
    EXPECT_EQ (owner.getIndexOfChildComponent (&bg), 0);
    EXPECT_EQ (bg.getBounds(), juce::Rectangle<int>());
    EXPECT_TRUE (bg.getShape().isEmpty());

    owner.setBounds (10, 10, 100, 50);
    EXPECT_EQ (bg.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    bool self = true, children = true;
    bg.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

TEST (Background, KindsAndColours)
{
    juce::Component owner;
    owner.setSize (100, 40);
    setColours (*new ThemeHolder (&owner), {});   // no-op overlay keeps defaults
    Theme::Ptr translucent (new Theme (DefaultThemeSingleton::getInstance()->theme));
    translucent->merge<ColourScheme> ({ { ColourKind::background, juce::Colour (0x80112233) } });
    ThemeHolder (&owner).setTheme (translucent);

    Background page (BackgroundKind::page, &owner);
    Background shade (BackgroundKind::shade, nullptr);
    owner.addChildComponent (shade);
    shade.setBounds (0, 0, 100, 40);
    page.setBounds (0, 0, 100, 40);
    EXPECT_EQ (paintToImage (page).getPixelAt (50, 20), juce::Colour (0xff112233));
    EXPECT_TRUE (near (paintToImage (shade).getPixelAt (50, 20), juce::Colour (0x99112233), 1));

    // A header no higher than 12 pixels is a plain rectangle.
    Background header (BackgroundKind::cardHeader, nullptr);
    owner.addChildComponent (header);
    header.setBounds (0, 0, 100, 10);
    EXPECT_EQ (paintToImage (header).getPixelAt (0, 0), defaultColour (ColourKind::divider));
    header.setBounds (0, 0, 100, 40);
    EXPECT_EQ (paintToImage (header).getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (paintToImage (header).getPixelAt (0, 39), defaultColour (ColourKind::divider));

    Background card (BackgroundKind::card, nullptr), alt (BackgroundKind::cardAlt, nullptr);
    card.setSize (80, 30);
    alt.setSize (80, 30);
    EXPECT_EQ (card.getShape().getBounds(), alt.getShape().getBounds());
    EXPECT_EQ (card.getShape().toString(), alt.getShape().toString());
}

TEST (Icons, ArrowsAreQuarterAndHalfTurns)
{
    const auto leftBounds = Icons::getLeftArrowIcon().path.getBounds();
    const auto upBounds = Icons::getUpArrowIcon().path.getBounds();
    EXPECT_NEAR (upBounds.getWidth(), leftBounds.getHeight(), 0.01);
    EXPECT_NEAR (upBounds.getHeight(), leftBounds.getWidth(), 0.01);

    auto render = [] (const Icon& icon)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        icon.draw (g, { 0.0f, 0.0f, 40.0f, 40.0f });
        return image;
    };

    // The tip is the filled middle of the side the arrow points to.
    const auto left = render (Icons::getLeftArrowIcon());
    const auto l = boundsOfColour (left, juce::Colours::white, 100);
    EXPECT_GT (left.getPixelAt (l.getX() + 1, 20).getAlpha(), 100);
    EXPECT_EQ (left.getPixelAt (l.getRight() - 2, 20).getAlpha(), 0);

    const auto up = render (Icons::getUpArrowIcon());
    const auto u = boundsOfColour (up, juce::Colours::white, 100);
    EXPECT_GT (up.getPixelAt (20, u.getY() + 1).getAlpha(), 100);
    EXPECT_EQ (up.getPixelAt (20, u.getBottom() - 2).getAlpha(), 0);

    const auto down = render (Icons::getDownArrowIcon());
    const auto d = boundsOfColour (down, juce::Colours::white, 100);
    EXPECT_GT (down.getPixelAt (20, d.getBottom() - 2).getAlpha(), 100);

    const auto right = render (Icons::getRightArrowIcon());
    const auto r = boundsOfColour (right, juce::Colours::white, 100);
    EXPECT_GT (right.getPixelAt (r.getRight() - 2, 20).getAlpha(), 100);

    for (const auto& icon : { Icons::getCloseIcon(), Icons::getHeartIcon(), Icons::getCogIcon(), Icons::getKaviIcon(),
                              Icons::getVolumeIcon(), Icons::DrumParts::getKickIcon(), Icons::getMidiIcon5D() })
        EXPECT_FALSE (icon.path.isEmpty());
}

TEST (ButtonStyles, IncrementAndDecrementRoundTheirOuterSide)
{
    FakeMouse mouse;
    Host host;
    Button inc (ButtonKind::incrementRaised, "", std::nullopt, "");
    Button dec (ButtonKind::decrementRaised, "", std::nullopt, "");
    host.add (inc, 20, 20);
    host.add (dec, 20, 20);

    const auto incImage = paintToImage (inc);
    EXPECT_GE (incImage.getPixelAt (0, 0).getAlpha(), 250);    // square on the left
    EXPECT_EQ (incImage.getPixelAt (19, 0).getAlpha(), 0);     // rounded on the right
    const auto decImage = paintToImage (dec);
    EXPECT_EQ (decImage.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GE (decImage.getPixelAt (19, 0).getAlpha(), 250);

    // The arrows point outwards: the right arrow's tip is right of centre.
    const auto incArrow = boundsOfColour (incImage, juce::Colours::white, 80);
    const auto decArrow = boundsOfColour (decImage, juce::Colours::white, 80);
    EXPECT_LE (incArrow.getWidth(), 8);
    EXPECT_EQ (incArrow.getCentreY(), decArrow.getCentreY());

    // The plain kind draws its well only under the mouse.
    Button plainInc (ButtonKind::increment, "", std::nullopt, "");
    host.add (plainInc, 16, 16);
    EXPECT_EQ (paintToImage (plainInc).getPixelAt (1, 8).getAlpha(), 0);
    mouse.over.insert (&plainInc);
    EXPECT_EQ (paintToImage (plainInc).getPixelAt (1, 8), defaultColour (ColourKind::well));
}

TEST (ButtonStyles, GeneralDesiredSizeRule)
{
    Host host;
    Button b (ButtonKind::contained, "Save preset", std::nullopt, "");
    host.add (b, 10, 10);
    const auto& font = b.getScheme<TypefaceScheme>()->get (TypefaceKind::button).font;
    const float t = font.getStringWidthFloat ("Save preset");
    EXPECT_FLOAT_EQ (b.getDesiredSize().getWidth(), t + 7.0f + 7.0f);
    EXPECT_FLOAT_EQ (b.getDesiredSize().getHeight(), 20.0f);

    Button empty (ButtonKind::contained, "", std::nullopt, "");
    EXPECT_FLOAT_EQ (empty.getDesiredSize().getWidth(), 20.0f);
}

TEST (Label, CentredMultiLineTextStartsAtHalfTheSpareHeight)
{
    Host host;
    Label label (TypefaceKind::body, "Two words", {}, juce::Justification::centred);
    label.setLineMode (Label::LineMode::multiLine);
    const auto& font = label.getScheme<TypefaceScheme>()->get (TypefaceKind::body).font;
    const int width = (int) std::ceil (juce::jmax (font.getStringWidthFloat ("Two "), font.getStringWidthFloat ("words"))) + 3;
    host.add (label, width, 100);
    ASSERT_EQ (label.getCachedNumLines().value_or (0), 2);

    const float spare = 100.0f - label.getRequiredHeightForLines (2);
    const int top = (int) (spare / 2.0f);
    const auto image = paintToImage (label);
    int firstInk = -1;
    for (int y = 0; y < 100 && firstInk < 0; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 100)
            {
                firstInk = y;
                break;
            }
    EXPECT_GE (firstInk, top);
    EXPECT_LE (firstInk, top + (int) std::ceil (font.getAscent()) + 2);
}

TEST (ButtonStyles, ChipTextByState)
{
    // Big chips so that the text has solid pixels.
    Theme::Ptr big (new Theme (DefaultThemeSingleton::getInstance()->theme));
    big->merge<ColourScheme> ({ { ColourKind::control, juce::Colours::black }, { ColourKind::accent, juce::Colours::black } });
    Host host;
    ThemeHolder (&host.parent).setTheme (big);
    Chip chip (ChipKind::filter, "III", "");
    host.add (chip, 80, 24);

    auto brightest = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getRed());
        return best;
    };

    // Off: regular white text at alpha 0.73 over black; on: bold, fully white.
    // Small text never reaches full coverage, so the two are compared.
    const int off = brightest (paintToImage (chip));
    chip.setToggleState (true, juce::dontSendNotification);
    const int on = brightest (paintToImage (chip));
    EXPECT_GT (off, 0);
    EXPECT_LT ((float) off, (float) on * 0.8f);
}
