#include "kavi_gui/FaderStyles.h"
#include "kavi_gui/FaderWithLabel.h"
#include "kavi_gui/Icons.h"
#include "kavi_gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kavi::gui;
using namespace kavi::gui::test;

namespace
{
struct FaderRig
{
    juce::Component parent;
    Fader fader;

    explicit FaderRig (FaderKind kind, int w = 18, int h = 150) : fader (kind, "Macro")
    {
        parent.setBounds (0, 0, 400, 400);
        parent.addAndMakeVisible (fader);
        fader.setBounds (0, 0, w, h);
    }

    juce::Rectangle<float> thumbAt (double v)
    {
        fader.setValue (v, juce::dontSendNotification);
        return getTrackBoundsForValues (fader, { v, v });
    }
};

juce::Colour colourOf (ColourKind k) { return defaultColour (k); }
} // namespace

TEST (FaderGeometry, ThumbAndTrackBounds)
{
    FaderRig rig (FaderKind::vertical);
    EXPECT_EQ (rig.thumbAt (0.0), juce::Rectangle<float> (4, 136, 10, 10));
    EXPECT_EQ (rig.thumbAt (0.5), juce::Rectangle<float> (4, 70, 10, 10));
    EXPECT_EQ (rig.thumbAt (1.0), juce::Rectangle<float> (4, 4, 10, 10));
    EXPECT_EQ (getTrackBoundsForValues (rig.fader, { -1.0, 3.0 }), juce::Rectangle<float> (4, 4, 10, 142));
    EXPECT_EQ (getTrackBoundsForValues (rig.fader, { 0.8, 1.2 }), getTrackBoundsForValues (rig.fader, { 0.6, 1.0 }));

    FaderRig wide (FaderKind::vertical, 60, 150);
    EXPECT_EQ (wide.thumbAt (0.0), juce::Rectangle<float> (24, 134, 12, 12));

    FaderRig horizontal (FaderKind::horizontal, 150, 18);
    EXPECT_EQ (horizontal.thumbAt (0.0), juce::Rectangle<float> (4, 4, 10, 10));
    EXPECT_EQ (horizontal.thumbAt (1.0), juce::Rectangle<float> (136, 4, 10, 10));
}

TEST (FaderGeometry, KindsAnswerTheirQueries)
{
    struct Row { int kind; bool vertical, bipolar, modulation, discrete; };
    const Row rows[] = { { 0, true, false, false, false }, { 1, true, true, false, false }, { 2, true, false, true, false },
                         { 3, false, false, false, false }, { 4, false, true, false, false }, { 5, false, false, true, false },
                         { 6, true, false, false, true }, { 9, false, false, false, false } };
    for (const auto& r : rows)
    {
        Fader f ((FaderKind) r.kind, "");
        EXPECT_EQ (f.isVerticalSlider(), r.vertical) << r.kind;
        EXPECT_EQ (f.isBipolar(), r.bipolar) << r.kind;
        EXPECT_EQ (f.hasModulation(), r.modulation) << r.kind;
        EXPECT_EQ (f.isDiscrete(), r.discrete) << r.kind;
        EXPECT_EQ (f.getSliderStyle(), r.vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    }
}

TEST (FaderGeometry, ThumbHitAreaReachesTenPixels)
{
    FakeMouse mouse;
    FaderRig rig (FaderKind::vertical);
    rig.fader.setValue (0.5, juce::dontSendNotification);   // thumb (4, 70, 10, 10)
    mouse.position = { 14.0f + 9.0f, 75.0f };
    EXPECT_TRUE (rig.fader.isMouseInThumb());
    mouse.position = { 14.0f + 11.0f, 75.0f };
    EXPECT_FALSE (rig.fader.isMouseInThumb());
}

TEST (FaderMouse, RangeDragOnModulatedFader)
{
    FakeMouse mouse;
    FaderRig rig (FaderKind::verticalModulated);
    rig.fader.setValue (0.5, juce::dontSendNotification);
    rig.fader.modulationEditable = true;
    rig.fader.modulationRange = { 0.1, 0.3 };

    int starts = 0, ends = 0;
    std::vector<std::pair<juce::Range<double>, float>> drags;
    auto c1 = rig.fader.rangeDragStart.connect ([&] { ++starts; });
    auto c2 = rig.fader.rangeDragEnd.connect ([&] { ++ends; });
    auto c3 = rig.fader.rangeDrag.connect ([&] (SliderBase&, juce::Range<double> r, float d) { drags.emplace_back (r, d); });

    mouse.position = { 9.0f, 105.0f + 30.0f };   // 30 pixels from the thumb
    const juce::Point<float> press (9.0f, 135.0f);
    rig.fader.mouseDown (makeMouseEvent (rig.fader, press, press));
    EXPECT_EQ (starts, 1);
    EXPECT_TRUE (rig.fader.rangeDragActive);
    EXPECT_DOUBLE_EQ (rig.fader.getValue(), 0.5);

    rig.fader.mouseDrag (makeMouseEvent (rig.fader, press.translated (0.0f, -12.0f), press));
    ASSERT_EQ (drags.size(), 1u);
    EXPECT_FLOAT_EQ (drags[0].second, 12.0f);
    EXPECT_EQ (drags[0].first, juce::Range<double> (0.1, 0.3));

    rig.fader.mouseUp (makeMouseEvent (rig.fader, press.translated (0.0f, -12.0f), press));
    EXPECT_EQ (ends, 1);
    EXPECT_DOUBLE_EQ (rig.fader.getValue(), 0.5);
}

TEST (FaderMouse, PlainFaderDragsItsValue)
{
    FakeMouse mouse;
    FaderRig rig (FaderKind::vertical);
    rig.fader.modulationEditable = true;
    rig.fader.setValue (0.2, juce::dontSendNotification);
    mouse.position = { 9.0f, 20.0f };   // away from the thumb: a plain fader moves its value anyway

    const juce::Point<float> press (9.0f, 20.0f);
    rig.fader.mouseDown (makeMouseEvent (rig.fader, press, press));
    EXPECT_FALSE (rig.fader.rangeDragActive);
    rig.fader.mouseDrag (makeMouseEvent (rig.fader, press.translated (0.0f, -75.0f), press));
    rig.fader.mouseUp (makeMouseEvent (rig.fader, press.translated (0.0f, -75.0f), press));
    EXPECT_NEAR (rig.fader.getValue(), 0.7, 1e-9);
}

TEST (FaderValue, ValueTextFollowsAnnouncedChanges)
{
    FaderRig rig (FaderKind::vertical);
    EXPECT_EQ (rig.fader.valueText.toString(), "");

    std::vector<juce::String> textSeenBySignal;
    auto c = rig.fader.valueChange.connect ([&] (SliderBase& s, double) { textSeenBySignal.push_back (s.valueText.toString()); });
    rig.fader.setNumDecimalPlacesToDisplay (2);
    rig.fader.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (rig.fader.valueText.toString(), "0.50");
    ASSERT_EQ (textSeenBySignal.size(), 1u);
    EXPECT_EQ (textSeenBySignal[0], "");

    rig.fader.textValueOverride = 0.25;
    rig.fader.setValue (0.75, juce::sendNotificationSync);
    EXPECT_EQ (rig.fader.valueText.toString(), "0.25");
}

TEST (FaderValue, CursorByState)
{
    FaderRig rig (FaderKind::vertical);
    EXPECT_EQ (rig.fader.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    rig.parent.setEnabled (false);
    EXPECT_EQ (rig.fader.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    FaderRig h (FaderKind::horizontal, 150, 18);
    EXPECT_EQ (h.fader.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
}

//==============================================================================
TEST (FaderStyle, ValueFillTrackAndThumb)
{
    FaderRig rig (FaderKind::vertical);
    rig.fader.setValue (0.5, juce::dontSendNotification);
    auto image = paintToImage (rig.fader);
    EXPECT_EQ (image.getPixelAt (9, 100), colourOf (ColourKind::accent));
    EXPECT_EQ (image.getPixelAt (9, 50), colourOf (ColourKind::control));
    EXPECT_EQ (image.getPixelAt (1, 75), colourOf (ColourKind::control));
    EXPECT_EQ (image.getPixelAt (9, 75), juce::Colours::white);
    saveScreenshot (image, "fader_vertical");

    FaderRig bipolar (FaderKind::verticalBipolar);
    bipolar.fader.setValue (0.75, juce::dontSendNotification);
    image = paintToImage (bipolar.fader);
    EXPECT_EQ (image.getPixelAt (9, 60), colourOf (ColourKind::accent));
    EXPECT_EQ (image.getPixelAt (9, 100), colourOf (ColourKind::control));

    EXPECT_EQ (rig.fader.getDesiredSize(), juce::Rectangle<float> (0, 0, 18, 150));
    FaderRig h (FaderKind::horizontal, 150, 18);
    EXPECT_EQ (h.fader.getDesiredSize(), juce::Rectangle<float> (0, 0, 150, 18));
}

TEST (FaderStyle, DisabledColours)
{
    FaderRig rig (FaderKind::vertical);
    rig.fader.setValue (0.5, juce::dontSendNotification);
    rig.parent.setEnabled (false);
    const auto image = paintToImage (rig.fader);
    EXPECT_TRUE (near (image.getPixelAt (9, 30), colourOf (ColourKind::control).withAlpha ((juce::uint8) 0x33), 4));
    EXPECT_EQ (image.getPixelAt (9, 100), colourOf (ColourKind::muted));
    EXPECT_EQ (image.getPixelAt (9, 75), colourOf (ColourKind::muted).overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x33)));
}

TEST (FaderStyle, DiscreteSteps)
{
    FaderRig rig (FaderKind::verticalDiscrete);
    rig.fader.setNormalisableRange ({ 0.0, 4.0, 1.0 });
    rig.fader.setValue (2.0, juce::dontSendNotification);
    const auto image = paintToImage (rig.fader);
    const auto accent = colourOf (ColourKind::accent);
    EXPECT_EQ (image.getPixelAt (9, 140), accent);   // the circle at the bottom
    EXPECT_EQ (image.getPixelAt (9, 125), accent);   // step 0
    EXPECT_EQ (image.getPixelAt (9, 95), accent);    // step 1
    EXPECT_NE (image.getPixelAt (9, 72), accent);    // above the value
    saveScreenshot (image, "fader_discrete");

    rig.fader.setValue (0.0, juce::dontSendNotification);
    EXPECT_NE (paintToImage (rig.fader).getPixelAt (9, 125), accent);
}

TEST (FaderStyle, ModulationBarRangeAndHoverDot)
{
    FakeMouse mouse;
    FaderRig rig (FaderKind::verticalModulated);
    rig.fader.setValue (0.5, juce::dontSendNotification);
    rig.fader.modulatedValue = 0.8;
    rig.fader.modulationRange = { 0.1, 0.3 };

    auto image = paintToImage (rig.fader);
    EXPECT_EQ (image.getPixelAt (9, 50), juce::Colours::white);          // bar from the value to the modulated value
    EXPECT_NE (image.getPixelAt (3, 115), colourOf (ColourKind::modulation));   // no range while not editable

    rig.fader.modulationEditable = true;
    mouse.over.insert (&rig.fader);
    mouse.position = { 9.0f, 140.0f };   // over the track, away from the thumb
    image = paintToImage (rig.fader);
    EXPECT_TRUE (near (image.getPixelAt (3, 115), colourOf (ColourKind::modulation), 6)) << image.getPixelAt (3, 115).toString();

    // Hovering the thumb shows the dot; a range drag does not.
    mouse.position = { 9.0f, 75.0f };
    image = paintToImage (rig.fader);
    EXPECT_TRUE (near (image.getPixelAt (9, 75), colourOf (ColourKind::accent), 6)) << image.getPixelAt (9, 75).toString();
    mouse.down.insert (&rig.fader);
    rig.fader.rangeDragActive = true;
    EXPECT_EQ (paintToImage (rig.fader).getPixelAt (9, 75), juce::Colours::white);
    rig.fader.rangeDragActive = false;
    EXPECT_TRUE (near (paintToImage (rig.fader).getPixelAt (9, 75), colourOf (ColourKind::accent), 6));
}

TEST (FaderStyle, TextBoxFonts)
{
    Styles::FaderStyle::FaderLAF laf;
    juce::Slider plain;
    std::unique_ptr<juce::Label> box (laf.createSliderTextBox (plain));
    EXPECT_EQ (box->getFont().getTypefaceName(), juce::Font().getTypefaceName());

    Fader fader (FaderKind::vertical, "");
    std::unique_ptr<juce::Label> faderBox (laf.createSliderTextBox (fader));
    EXPECT_EQ (faderBox->getFont().getTypefaceName(), "Inter");
    EXPECT_FLOAT_EQ (faderBox->getFont().getHeight(), 10.7f);
}

//==============================================================================
namespace
{
float maxRadiusOf (const juce::Image& image, juce::Colour c, juce::Point<float> centre, int tolerance)
{
    float r = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), c, tolerance))
                r = juce::jmax (r, centre.getDistanceFrom ({ x + 0.5f, y + 0.5f }));
    return r;
}
} // namespace

TEST (DialStyle, SmallAndLargeDials)
{
    juce::Component parent;
    Dial small (DialKind::small, "");
    parent.addAndMakeVisible (small);
    small.setBounds (0, 0, 60, 60);
    auto image = paintToImage (small);
    EXPECT_EQ (image.getPixelAt (30, 30), colourOf (ColourKind::knob));
    EXPECT_NEAR (maxRadiusOf (image, colourOf (ColourKind::knob), { 30, 30 }, 3), 13.0f, 1.5f);
    saveScreenshot (image, "dial_small");

    Dial large (DialKind::large, "");
    parent.addAndMakeVisible (large);
    large.setBounds (0, 0, 60, 60);
    large.setValue (1.0, juce::dontSendNotification);
    image = paintToImage (large);
    EXPECT_NEAR (maxRadiusOf (image, colourOf (ColourKind::accent), { 30, 30 }, 60), 25.0f, 1.5f);
    saveScreenshot (image, "dial_large");

    Dial heavy (DialKind::extraLarge, "");
    parent.addAndMakeVisible (heavy);
    heavy.setBounds (0, 0, 80, 80);
    heavy.setValue (1.0, juce::dontSendNotification);
    image = paintToImage (heavy);
    // Desired diameter 80: ticks end at R - 6 = 34.
    EXPECT_NEAR (maxRadiusOf (image, colourOf (ColourKind::accent), { 40, 40 }, 60), 34.0f, 1.5f);
}

TEST (DialStyle, BipolarMiddleTickTakesTheValueColour)
{
    juce::Component parent;
    Dial dial (DialKind::large, "", true);
    parent.addAndMakeVisible (dial);
    dial.setBounds (0, 0, 60, 60);
    dial.setValue (0.5, juce::dontSendNotification);
    const auto image = paintToImage (dial);
    // The tick at twelve o'clock, radius 23 to 25 above the centre.
    const auto tick = image.getPixelAt (30, 30 - 24);
    EXPECT_TRUE (near (tick.withAlpha ((juce::uint8) 255), colourOf (ColourKind::accent), 3)) << tick.toString();
    EXPECT_GT (tick.getAlpha(), 60);
}

//==============================================================================
TEST (FaderWithLabel, LayoutByMode)
{
    FaderWithLabel f (FaderKind::vertical, "Cutoff", "tip");
    f.setBounds (0, 0, 40, 200);
    EXPECT_EQ (f.nameLabel.getBounds(), juce::Rectangle<int> (0, 187, 40, 13));
    EXPECT_EQ (f.valueLabel.getBounds(), juce::Rectangle<int> (0, 187, 40, 13));
    EXPECT_EQ (f.fader.getBounds(), juce::Rectangle<int> (11, 0, 18, 181));
    EXPECT_FLOAT_EQ (f.getDesiredSize().getHeight(), 150.0f + 6.0f + 12.7f);

    f.setLabelMode (FaderWithLabel::LabelMode::both);
    EXPECT_EQ (f.nameLabel.getBounds(), juce::Rectangle<int> (0, 0, 40, 13));
    EXPECT_EQ (f.valueLabel.getBounds(), juce::Rectangle<int> (0, 187, 40, 13));
    EXPECT_EQ (f.fader.getBounds(), juce::Rectangle<int> (11, 19, 18, 162));
    EXPECT_FLOAT_EQ (f.getDesiredSize().getHeight(), 150.0f + 2.0f * (6.0f + 12.7f));
}

TEST (FaderWithLabel, HoverSwapsNameForValue)
{
    juce::Component parent;
    FaderWithLabel f (FaderKind::vertical, "Cutoff", "");
    parent.addAndMakeVisible (f);
    f.setBounds (0, 0, 40, 200);
    f.fader.setNumDecimalPlacesToDisplay (1);
    f.fader.setValue (0.3, juce::sendNotificationSync);
    f.fader.valueText.getValueSource().sendChangeMessage (true);   // value listeners hear of changes asynchronously
    EXPECT_EQ (f.valueLabel.getText(), "0.3");

    EXPECT_TRUE (f.nameLabel.isVisible());
    EXPECT_FALSE (f.valueLabel.isVisible());
    const auto e = makeMouseEvent (f.fader, { 5, 5 }, { 5, 5 });
    f.mouseEnter (e);
    EXPECT_FALSE (f.nameLabel.isVisible());
    EXPECT_TRUE (f.valueLabel.isVisible());
    f.mouseExit (e);
    EXPECT_TRUE (f.nameLabel.isVisible());

    parent.setEnabled (false);
    f.mouseEnter (e);
    EXPECT_TRUE (f.nameLabel.isVisible());
}

TEST (FaderVU, LayoutAndDesiredSize)
{
    juce::Component parent;
    FaderVU vu (Icons::getVolumeIcon(), "Volume");
    parent.addAndMakeVisible (vu);
    vu.setBounds (0, 0, 200, 24);
    EXPECT_EQ (vu.fader.getBounds(), juce::Rectangle<int> (46, 2, 150, 20));
    EXPECT_EQ (vu.label.getBounds(), juce::Rectangle<int> (38, 2, 8, 20));
    EXPECT_EQ (vu.meter.getBounds(), juce::Rectangle<int> (52, 2, 138, 20));
    EXPECT_EQ (vu.getDesiredSize(), juce::Rectangle<float> (0, 0, 238, 20));
    EXPECT_EQ (parent.getIndexOfChildComponent (&vu), 0);
    EXPECT_EQ (vu.getIndexOfChildComponent (&vu.meter), 0);
}

TEST (FaderVU, MeterLevelsAndDecay)
{
    FaderVU::VUMeter meter;
    meter.setBounds (0, 0, 138, 20);
    meter.addLevels (1.0f, 0.5f);
    EXPECT_TRUE (meter.isDecaying());

    auto image = paintToImage (meter);
    const auto accent = colourOf (ColourKind::accent), control = colourOf (ColourKind::control);
    EXPECT_EQ (image.getPixelAt (137, 7), accent);
    EXPECT_EQ (image.getPixelAt (68, 11), accent);
    EXPECT_EQ (image.getPixelAt (70, 11), control);
    EXPECT_EQ (image.getPixelAt (70, 9), colourOf (ColourKind::well));
    saveScreenshot (image, "vu_meter");

    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.levels[0], 0.98f);
    EXPECT_FLOAT_EQ (meter.levels[1], 0.49f);

    // A lower pair changes nothing.
    meter.levels[0] = meter.levels[1] = 0.5f;
    meter.stopDecay();
    meter.addLevels (0.2f, 0.1f);
    EXPECT_FALSE (meter.isDecaying());
    EXPECT_FLOAT_EQ (meter.levels[0], 0.5f);

    meter.startDecay();
    meter.levels[0] = 0.0101f;
    meter.levels[1] = 0.005f;
    meter.timerCallback();
    EXPECT_FALSE (meter.isDecaying());
    EXPECT_EQ (meter.levels[0], 0.0f);
    image = paintToImage (meter);
    EXPECT_EQ (image.getPixelAt (0, 7), control);
    EXPECT_EQ (image.getPixelAt (0, 11), control);
}

TEST (FaderVU, RestylingReplacesTheTrackOverlay)
{
    ThemeHoldingComponent view;
    FaderVU vu (Icons::getVolumeIcon(), "Volume");
    view.addAndMakeVisible (vu);

    auto depth = [] (Theme::Ptr t)
    {
        int n = 0;
        for (; t != nullptr; t = t->getParent())
            ++n;
        return n;
    };

    for (int i = 0; i < 5; ++i)
    {
        Theme::Ptr engine (new Theme (DefaultThemeSingleton::getInstance()->theme));
        engine->merge<ColourScheme> ({ { ColourKind::accent, juce::Colour (0xff000000 | (juce::uint32) (i * 40)) } });
        view.setTheme (engine);
        auto faderTheme = ThemeHolder::findThemeFor (&vu.fader);
        EXPECT_EQ (faderTheme->getParent(), engine);
        EXPECT_EQ (depth (faderTheme), 3);
        EXPECT_EQ (faderTheme->find<ColourScheme>()->get (ColourKind::accent), juce::Colours::transparentBlack);
        EXPECT_EQ (faderTheme->find<ColourScheme>()->get (ColourKind::onControl), juce::Colours::white);
    }

    view.setTheme (nullptr);
    EXPECT_EQ (ThemeHolder::findThemeFor (&vu.fader)->getParent(), DefaultThemeSingleton::getInstance()->theme);
    vu.setBounds (0, 0, 220, 24);
    vu.fader.setValue (0.6, juce::dontSendNotification);
    vu.meter.addLevels (0.8f, 0.6f);
    saveScreenshot (paintToImage (vu, defaultColour (ColourKind::card)), "fader_vu");
}
