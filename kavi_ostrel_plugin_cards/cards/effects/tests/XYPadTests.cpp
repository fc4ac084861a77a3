#include <gtest/gtest.h>

#include "kavi_ostrel_gui_framework/XYPad.h"

#include <vector>

namespace
{
using kavi::XYPad;
using Kind = XYPad::InteractionKind;

struct Event
{
    Kind kind;
    juce::Point<float> point;
};

juce::MouseEvent makeEvent (juce::Component& c, juce::Point<float> position)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    return juce::MouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST (XYPad, NormalisesInsideTheTwelvePixelInset)
{
    XYPad pad;
    pad.setBounds (0, 0, 124, 224); // value area 100 x 200 from (12, 12)

    struct Case { juce::Point<float> local, expected; };
    const Case cases[] = {
        { { 12.0f, 12.0f }, { 0.0f, 0.0f } },
        { { 112.0f, 212.0f }, { 1.0f, 1.0f } },
        { { 62.0f, 62.0f }, { 0.5f, 0.25f } },
        { { 0.0f, 300.0f }, { 0.0f, 1.0f } },  // outside: clamped
        { { 200.0f, -5.0f }, { 1.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        const auto p = pad.normalise (c.local);
        EXPECT_FLOAT_EQ (p.x, c.expected.x) << c.local.toString();
        EXPECT_FLOAT_EQ (p.y, c.expected.y) << c.local.toString();
    }

    pad.setBounds (0, 0, 10, 10); // smaller than the inset: no division by zero
    const auto p = pad.normalise ({ 5.0f, 5.0f });
    EXPECT_FLOAT_EQ (p.x, 0.5f);
    EXPECT_FLOAT_EQ (p.y, 0.5f);
}

TEST (XYPad, FiresDownDragUpWithNormalisedPoints)
{
    XYPad pad;
    pad.setBounds (0, 0, 124, 124);
    std::vector<Event> events;
    auto connection = pad.onInteraction.connect ([&] (XYPad& p, Kind kind, juce::Point<float> point) {
        EXPECT_EQ (&p, &pad);
        events.push_back ({ kind, point });
    });

    pad.mouseDrag (makeEvent (pad, { 50.0f, 50.0f })); // no drag before a press
    pad.mouseDown (makeEvent (pad, { 12.0f, 112.0f }));
    pad.mouseDrag (makeEvent (pad, { 62.0f, 37.0f }));
    pad.mouseUp (makeEvent (pad, { 112.0f, 12.0f }));
    pad.mouseUp (makeEvent (pad, { 112.0f, 12.0f })); // a second release fires nothing

    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].kind, Kind::down);
    EXPECT_EQ (events[0].point, juce::Point<float> (0.0f, 1.0f));
    EXPECT_EQ (events[1].kind, Kind::drag);
    EXPECT_EQ (events[1].point, juce::Point<float> (0.5f, 0.25f));
    EXPECT_EQ (events[2].kind, Kind::up);
    EXPECT_EQ (events[2].point, juce::Point<float> (1.0f, 0.0f));
    EXPECT_EQ (static_cast<int> (Kind::drag), 0);
    EXPECT_EQ (static_cast<int> (Kind::down), 1);
    EXPECT_EQ (static_cast<int> (Kind::up), 2);

    events.clear();
    pad.setEnabled (false);
    pad.mouseDown (makeEvent (pad, { 50.0f, 50.0f }));
    pad.mouseUp (makeEvent (pad, { 50.0f, 50.0f }));
    EXPECT_TRUE (events.empty());
}

TEST (XYPad, MarkerIsClampedAndDrawnInsideTheInset)
{
    XYPad pad;
    pad.setBounds (0, 0, 124, 124);
    pad.setMarkerPosition ({ 1.5f, -0.5f });
    EXPECT_EQ (pad.getMarkerPosition(), juce::Point<float> (1.0f, 0.0f));
    EXPECT_EQ (pad.getMarkerCentre(), juce::Point<float> (112.0f, 12.0f));
}
