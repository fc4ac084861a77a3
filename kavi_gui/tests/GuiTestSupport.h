#pragma once

#include "kavi_gui/Theme.h"

#include <set>

namespace kavi::gui::test
{
/** A mouse that tests move by hand: which components it is over or
    pressed on, and where it is on the desktop. */
class FakeMouse : public MouseStateSource
{
public:
    FakeMouse() { setMouseStateSource (this); }
    ~FakeMouse() override { setMouseStateSource (nullptr); }

    bool isMouseOver (const juce::Component& c, bool) const override { return over.count (&c) != 0 || down.count (&c) != 0; }
    bool isMouseButtonDown (const juce::Component& c, bool) const override { return down.count (&c) != 0; }
    bool isMouseOverOrDragging (const juce::Component& c, bool b) const override { return isMouseOver (c, b); }
    juce::Point<float> getDesktopMousePosition() const override { return position; }

    std::set<const juce::Component*> over;
    std::set<const juce::Component*> down;
    juce::Point<float> position { -10000.0f, -10000.0f };
};

/** Paints a component (and its children) into a new ARGB image. */
juce::Image paintToImage (juce::Component& c, juce::Colour background = juce::Colours::transparentBlack);

/** Writes an image as PNG into the test's build folder under screenshots/. */
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

/** The colour of the default theme for a kind. */
juce::Colour defaultColour (ColourKind kind);

/** Whether two colours differ by at most a tolerance on every channel. */
bool near (juce::Colour a, juce::Colour b, int tolerance = 2);
} // namespace kavi::gui::test

namespace kavi::gui::test
{
/** A mouse event on a component, at a position relative to it, for a press
    that started at downPosition. */
juce::MouseEvent makeMouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                 int numClicks = 1);
} // namespace kavi::gui::test
