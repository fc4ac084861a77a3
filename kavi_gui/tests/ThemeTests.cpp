#include "kavi_gui/Button.h"
#include "kavi_gui/Chip.h"
#include "kavi_gui/Slider.h"
#include "kavi_gui/DefaultTheme.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace kavi::gui;
using kavi::gui::test::FakeMouse;

namespace
{
Theme::Ptr defaultTheme() { return DefaultThemeSingleton::getInstance()->theme; }

Theme::Ptr themeWithAccent (juce::Colour c)
{
    Theme::Ptr t (new Theme (defaultTheme()));
    t->merge<ColourScheme> ({ { ColourKind::accent, c } });
    return t;
}

juce::Colour accentFor (const ThemeHolder& h) { return h.getScheme<ColourScheme>()->get (ColourKind::accent); }
} // namespace

TEST (ThemeModel, DefaultThemeIsComplete)
{
    auto colours = defaultTheme()->find<ColourScheme>();
    auto typefaces = defaultTheme()->find<TypefaceScheme>();
    ASSERT_NE (colours, nullptr);
    ASSERT_NE (typefaces, nullptr);
    EXPECT_TRUE (colours->isComplete());
    EXPECT_TRUE (typefaces->isComplete());
    EXPECT_EQ (colours->getParent(), nullptr);
    EXPECT_EQ (typefaces->getParent(), nullptr);
}

TEST (ThemeModel, ThemeOnParentAppliesToChildrenUntilRemoved)
{
    ThemeHoldingComponent parent, child, grandChild;
    parent.addAndMakeVisible (child);
    child.addAndMakeVisible (grandChild);

    EXPECT_EQ (accentFor (grandChild), juce::Colour (0xff987bd3));
    parent.setTheme (themeWithAccent (juce::Colours::red));
    EXPECT_EQ (accentFor (grandChild), juce::Colours::red);

    // The nearest theme wins.
    child.setTheme (themeWithAccent (juce::Colours::green));
    EXPECT_EQ (accentFor (grandChild), juce::Colours::green);
    EXPECT_EQ (accentFor (parent), juce::Colours::red);

    child.setTheme (nullptr);
    parent.setTheme (nullptr);
    EXPECT_EQ (accentFor (grandChild), juce::Colour (0xff987bd3));
    EXPECT_FALSE (parent.getProperties().contains (ThemeHolder::componentPropertyThemeVar));
}

TEST (ThemeModel, PropertyHoldingNoThemeIsIgnored)
{
    ThemeHoldingComponent parent, child;
    parent.addAndMakeVisible (child);
    parent.setTheme (themeWithAccent (juce::Colours::blue));
    child.getProperties().set (ThemeHolder::componentPropertyThemeVar, juce::var (42));
    EXPECT_EQ (accentFor (child), juce::Colours::blue);

    child.getProperties().set (ThemeHolder::componentPropertyThemeVar, juce::var (new juce::DynamicObject()));
    EXPECT_EQ (accentFor (child), juce::Colours::blue);
}

TEST (ThemeModel, FindStopsAtAnOwnEntryEvenWhenEmpty)
{
    Theme::Ptr theme (new Theme (defaultTheme()));
    EXPECT_NE (theme->find<ColourScheme>(), nullptr);
    theme->setSchemePointer<ColourScheme> (nullptr);
    EXPECT_EQ (theme->find<ColourScheme>(), nullptr);
}

TEST (ThemeModel, MergeAndSetRules)
{
    // merge without a parent, or over an own scheme, changes nothing.
    Theme::Ptr orphan (new Theme());
    orphan->merge<ColourScheme> ({ { ColourKind::accent, juce::Colours::red } });
    EXPECT_EQ (orphan->find<ColourScheme>(), nullptr);

    auto layered = themeWithAccent (juce::Colours::red);
    layered->merge<ColourScheme> ({ { ColourKind::accent, juce::Colours::green } });
    EXPECT_EQ (layered->find<ColourScheme>()->get (ColourKind::accent), juce::Colours::red);
    EXPECT_EQ (layered->find<ColourScheme>()->get (ColourKind::card), juce::Colour (0xff2e3341));

    // set keeps the first scheme and refuses incomplete lists.
    Theme::Ptr own (new Theme());
    own->set<Scheme<ChipKind, int>> ({ { ChipKind::filter, 1 } });
    EXPECT_EQ ((own->find<Scheme<ChipKind, int>>()), nullptr);
    own->set<Scheme<ChipKind, int>> ({ { ChipKind::filter, 1 }, { ChipKind::filterAlt, 2 } });
    own->set<Scheme<ChipKind, int>> ({ { ChipKind::filter, 5 }, { ChipKind::filterAlt, 6 } });
    EXPECT_EQ ((own->find<Scheme<ChipKind, int>>()->get (ChipKind::filter)), 1);

    // A list naming one kind twice lacks another and is not stored; the later value wins inside a scheme.
    Theme::Ptr dup (new Theme());
    dup->set<Scheme<ChipKind, int>> ({ { ChipKind::filter, 1 }, { ChipKind::filter, 2 } });
    EXPECT_EQ ((dup->find<Scheme<ChipKind, int>>()), nullptr);
    Scheme<ChipKind, int> twice ({ { ChipKind::filter, 1 }, { ChipKind::filter, 2 } }, nullptr);
    EXPECT_EQ (twice.get (ChipKind::filter), 2);
}

TEST (ThemeModel, UnresolvedKindGivesDefaultValue)
{
    Scheme<ChipKind, int> partial ({ { ChipKind::filter, 7 } }, nullptr);
    EXPECT_FALSE (partial.isComplete());
    EXPECT_EQ (partial.get (ChipKind::filterAlt), 0);

    // A scheme whose parent's owner went away offers only its own values.
    std::weak_ptr<ColourScheme> weakParent;
    std::shared_ptr<ColourScheme> child;
    {
        Theme::Ptr base (new Theme (defaultTheme()));
        base->merge<ColourScheme> ({ { ColourKind::card, juce::Colours::red } });
        auto parentScheme = base->find<ColourScheme>();
        child = std::make_shared<ColourScheme> (ColourScheme::List { { ColourKind::accent, juce::Colours::blue } }, parentScheme);
        EXPECT_EQ (child->get (ColourKind::card), juce::Colours::red);
    }
    EXPECT_EQ (child->get (ColourKind::accent), juce::Colours::blue);
    EXPECT_EQ (child->get (ColourKind::card), juce::Colour());
    EXPECT_FALSE (child->isComplete());
}

TEST (ThemeModel, SetColoursLayersOverTheThemeInForce)
{
    ThemeHoldingComponent parent, child;
    parent.addAndMakeVisible (child);
    parent.setTheme (themeWithAccent (juce::Colours::red));

    setColours (child, { { ColourKind::card, juce::Colours::yellow } });
    auto colours = child.getScheme<ColourScheme>();
    EXPECT_EQ (colours->get (ColourKind::card), juce::Colours::yellow);
    EXPECT_EQ (colours->get (ColourKind::accent), juce::Colours::red);
    EXPECT_EQ (colours->get (ColourKind::well), juce::Colour (0xff252835));

    setColours (child, { { ColourKind::well, juce::Colours::black } });
    colours = child.getScheme<ColourScheme>();
    EXPECT_EQ (colours->get (ColourKind::card), juce::Colours::yellow);
    EXPECT_EQ (colours->get (ColourKind::well), juce::Colours::black);
}

TEST (ThemeModel, SetThemeOnDeletedComponentDoesNothing)
{
    auto* c = new ThemeHoldingComponent();
    ThemeHolder holder (c);
    delete c;
    holder.setTheme (themeWithAccent (juce::Colours::red));
    EXPECT_EQ (holder.getComponent(), nullptr);
    EXPECT_EQ (accentFor (holder), juce::Colour (0xff987bd3));
    EXPECT_EQ (getColourForState (juce::Colours::red, juce::Colours::white, holder, true), juce::Colours::red);
}

TEST (ThemeModel, ColourForState)
{
    FakeMouse mouse;
    juce::Component parent;
    ThemeHoldingComponent c;
    parent.addAndMakeVisible (c);
    const auto base = juce::Colour (0xff202020);

    EXPECT_EQ (getColourForState (base, juce::Colours::white, c, true), base);

    mouse.over.insert (&c);
    EXPECT_EQ (getColourForState (base, juce::Colours::white, c, true), base.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 10)));
    EXPECT_EQ (getColourForState (base, juce::Colours::black, c, true), base.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 5)));

    mouse.down.insert (&c);
    EXPECT_EQ (getColourForState (base, juce::Colours::white, c, true), base.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 51)));
    EXPECT_EQ (getColourForState (base, juce::Colours::black, c, true), base.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 25)));

    // A disabled ancestor dims, whatever the mouse does.
    parent.setEnabled (false);
    EXPECT_EQ (getColourForState (base, juce::Colours::white, c, true), base.withAlpha ((juce::uint8) 0x33));
}

TEST (ThemeModel, IconVerticalOffsetMovesTheTarget)
{
    Icon icon;
    icon.path.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon.verticalOffset = 0.5f;

    juce::Image image (juce::Image::ARGB, 20, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        icon.draw (g, { 0.0f, 0.0f, 20.0f, 20.0f });
    }
    EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 15).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (10, 25).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (10, 35).getAlpha(), 0);

    // A default icon draws nothing.
    juce::Image empty (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (empty);
    Icon().draw (g, { 0.0f, 0.0f, 10.0f, 10.0f });
    EXPECT_EQ (empty.getPixelAt (5, 5).getAlpha(), 0);
}

namespace
{
struct ConstOnlyStyle : Style<Button>
{
    mutable int calls = 0;
    void paint (juce::Graphics&, const Button&) const override { ++calls; }
};
} // namespace

TEST (ThemeModel, StyleOverridingOnlyConstPaintStillDraws)
{
    ConstOnlyStyle style;
    Button b (ButtonKind::text, "x", std::nullopt, {});
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    static_cast<Style<Button>&> (style).paint (g, b);
    EXPECT_EQ (style.calls, 1);
}

//==============================================================================
TEST (DefaultThemeColours, TableValues)
{
    const std::pair<ColourKind, juce::uint32> table[] = {
        { ColourKind::accent, 0xff987bd3 }, { ColourKind::muted, 0xff6d6e84 }, { ColourKind::background, 0xff21242e },
        { ColourKind::card, 0xff2e3341 }, { ColourKind::surface, 0xff2f323b }, { ColourKind::knob, 0xff353b49 },
        { ColourKind::divider, 0xff3a4051 }, { ColourKind::well, 0xff252835 }, { ColourKind::item, 0xff323643 },
        { ColourKind::track, 0x0affffff }, { ColourKind::control, 0xff4a5063 }, { ColourKind::alert, 0xffff3669 },
        { ColourKind::buttonText, 0xffffffff }, { ColourKind::text, 0xffffffff }, { ColourKind::onControl, 0xffffffff },
        { ColourKind::placeholder, 0xffffffff }, { ColourKind::contrast, 0xffffffff }, { ColourKind::transparent, 0x00000000 },
        { ColourKind::contrastSoft, 0xccffffff }, { ColourKind::modulation, 0xffff9c07 },
    };
    auto colours = defaultTheme()->find<ColourScheme>();
    for (const auto& [kind, argb] : table)
        EXPECT_EQ (colours->get (kind).getARGB(), argb) << "colour kind " << (int) kind;
}

TEST (DefaultThemeTypefaces, HeightsByPlatform)
{
    struct Row { TypefaceKind kind; float height, winHeight; int textCase; float yOffset, winYOffset, lineSpacing, winLineSpacing; };
    const Row rows[] = {
        { TypefaceKind::title, 13.7f, 15.0f, 0, 1, 0, 0, 0 },      { TypefaceKind::headingCaps, 10.7f, 13.7f, 1, 2, 0, 0, 0 },
        { TypefaceKind::label, 10.7f, 13.7f, 0, 1, 0, 2, 0 },      { TypefaceKind::body, 10.7f, 13.7f, 0, 1, 0, 3, 0 },
        { TypefaceKind::button, 9.7f, 12.9f, 0, 1, 0, 0, 0 },      { TypefaceKind::value, 10.7f, 13.7f, 0, 2, 0, 0, 0 },
        { TypefaceKind::display, 26.0f, 30.0f, 0, 1, 0, 0, 0 },    { TypefaceKind::caption, 7.7f, 9.0f, 0, 1, 0, 0, 0 },
        { TypefaceKind::bodyCaps, 10.7f, 13.7f, 1, 2, 0, 0, 0 },   { TypefaceKind::largeBody, 15.7f, 16.3f, 0, 1, -1, 4, 4 },
        { TypefaceKind::largeTitle, 15.7f, 16.3f, 0, 1, 0, 4, 4 },
    };

    Theme::Ptr linux (new DefaultTheme (juce::SystemStats::Linux));
    Theme::Ptr windows (new DefaultTheme (juce::SystemStats::Windows10));
    auto lt = linux->find<TypefaceScheme>();
    auto wt = windows->find<TypefaceScheme>();
    ASSERT_NE (lt, nullptr);
    ASSERT_NE (wt, nullptr);

    for (const auto& r : rows)
    {
        const auto& l = lt->get (r.kind);
        const auto& w = wt->get (r.kind);
        EXPECT_FLOAT_EQ (l.font.getHeight(), r.height) << (int) r.kind;
        EXPECT_FLOAT_EQ (w.font.getHeight(), r.winHeight) << (int) r.kind;
        EXPECT_EQ (l.textCase, r.textCase);
        EXPECT_FLOAT_EQ (l.yOffset, r.yOffset);
        EXPECT_FLOAT_EQ (w.yOffset, r.winYOffset);
        EXPECT_FLOAT_EQ (l.extraHeight, 2.0f);
        EXPECT_FLOAT_EQ (w.extraHeight, 0.0f);
        EXPECT_FLOAT_EQ (l.lineSpacing, r.lineSpacing);
        EXPECT_FLOAT_EQ (w.lineSpacing, r.winLineSpacing);
    }

    // The three embedded faces are real faces, not the fallback.
    EXPECT_EQ (lt->get (TypefaceKind::label).font.getTypefaceName(), "Inter");
    EXPECT_EQ (lt->get (TypefaceKind::body).font.getTypefaceName(), "Inter");
    EXPECT_NE (lt->get (TypefaceKind::label).font.getTypefaceStyle(), lt->get (TypefaceKind::body).font.getTypefaceStyle());
    EXPECT_NE (lt->get (TypefaceKind::display).font.getTypefaceStyle(), lt->get (TypefaceKind::body).font.getTypefaceStyle());
}

TEST (DefaultThemeTypefaces, SecondSetKeepsTheFirst)
{
    Theme::Ptr theme (new DefaultTheme (juce::SystemStats::Linux));
    Typeface t;
    t.font = juce::Font (40.0f);
    theme->set<TypefaceScheme> ({ { TypefaceKind::title, t }, { TypefaceKind::headingCaps, t }, { TypefaceKind::label, t },
                                  { TypefaceKind::body, t }, { TypefaceKind::button, t }, { TypefaceKind::value, t },
                                  { TypefaceKind::display, t }, { TypefaceKind::caption, t }, { TypefaceKind::bodyCaps, t },
                                  { TypefaceKind::largeBody, t }, { TypefaceKind::largeTitle, t } });
    EXPECT_FLOAT_EQ (theme->find<TypefaceScheme>()->get (TypefaceKind::title).font.getHeight(), 13.7f);
}

TEST (DefaultThemeTypefaces, UnreadableFaceFallsBackToDefaultSans)
{
    const char garbage[] = "this is not a font file at all";
    const auto font = DefaultTheme::makeFaceFont (garbage, sizeof (garbage));
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_GT (font.getStringWidthFloat ("abc"), 0.0f);

    const auto none = DefaultTheme::makeFaceFont (nullptr, 0);
    EXPECT_EQ (none.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST (DefaultThemeTypefaces, LabelHeightsAndCapitals)
{
    juce::Component parent;
    Theme::Ptr linux (new DefaultTheme (juce::SystemStats::Linux));
    Label label (TypefaceKind::label, "Name", {}, juce::Justification::centredLeft);
    parent.addAndMakeVisible (label);
    ThemeHolder (&parent).setTheme (linux);
    EXPECT_NEAR (label.getDesiredSize().getHeight(), 12.7f, 1e-4);

    Label body (TypefaceKind::body, "x", {}, juce::Justification::centredLeft);
    parent.addAndMakeVisible (body);
    EXPECT_NEAR (body.getRequiredHeightForLines (3), 40.1f, 1e-4);

    Label caps (TypefaceKind::headingCaps, "abc", {}, juce::Justification::centredLeft);
    Label upper (TypefaceKind::headingCaps, "ABC", {}, juce::Justification::centredLeft);
    parent.addAndMakeVisible (caps);
    parent.addAndMakeVisible (upper);
    EXPECT_EQ (caps.getDesiredSize().getWidth(), upper.getDesiredSize().getWidth());
}

TEST (DefaultThemeStyles, EveryKindHasItsOwnStyle)
{
    Button b (ButtonKind::contained, "", std::nullopt, "");
    Chip chip (ChipKind::filter, "", "");
    Fader fader (FaderKind::vertical, "");
    Dial dial (DialKind::small, "");

    std::set<const void*> seen;
    for (int k = 0; k < KindCount<ButtonKind>::value; ++k)
        seen.insert (b.getStyle ((ButtonKind) k).get());
    for (int k = 0; k < KindCount<ChipKind>::value; ++k)
        seen.insert (chip.getStyle ((ChipKind) k).get());
    for (int k = 0; k < KindCount<FaderKind>::value; ++k)
        seen.insert (fader.getStyle ((FaderKind) k).get());
    for (int k = 0; k < KindCount<DialKind>::value; ++k)
        seen.insert (dial.getStyle ((DialKind) k).get());

    EXPECT_EQ (seen.count (nullptr), 0u);
    EXPECT_EQ (seen.size(), (size_t) (17 + 2 + 7 + 6));

    // Faders install their style's look-and-feel.
    EXPECT_EQ (&fader.getLookAndFeel(), fader.getStyle (FaderKind::vertical)->getLAF());
}
