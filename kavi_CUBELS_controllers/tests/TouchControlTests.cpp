#include "kavi_CUBELS_controllers/programs/CubelTouchControls.h"
#include "kavi_CUBELS_controllers/tests/ControllerTestFixture.h"

using namespace kavi;

namespace
{
CubelSurface::Touch makeTouch (int index, float x, float y, bool start = false, bool end = false, float z = 0.0f,
                               std::optional<juce::Point<float>> origin = {})
{
    CubelSurface::Touch t;
    t.index = index;
    t.x = x;
    t.y = y;
    t.z = z;
    t.isTouchStart = start;
    t.isTouchEnd = end;
    t.startX = origin ? origin->x : x;
    t.startY = origin ? origin->y : y;
    return t;
}

struct ThreeParameters : testing::Test
{
    ThreeParameters()
    {
        for (auto* p : { &x, &y, &z })
        {
            processor.addParameter (p);
            gestures.watch (*p);
        }
    }

    test::BareProcessor processor;
    juce::AudioParameterFloat& x = *new juce::AudioParameterFloat ("x", "x", 0.0f, 1.0f, 0.0f);
    juce::AudioParameterFloat& y = *new juce::AudioParameterFloat ("y", "y", 0.0f, 1.0f, 0.0f);
    juce::AudioParameterFloat& z = *new juce::AudioParameterFloat ("z", "z", 0.0f, 1.0f, 0.0f);
    test::GestureRecorder gestures;
};

//==============================================================================
struct SliderFixture : ThreeParameters
{
    int interactions = 0;
    CubelParameterSlider slider { { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 5.0f / 3.0f },
                                  CubelSliderInteraction::Direction::vertical,
                                  CubelSliderInteraction::DragMode::absolute,
                                  [this]() -> juce::RangedAudioParameter& { return x; },
                                  [this] { ++interactions; },
                                  &CubelParameterSlider::DefaultSetParam };
};

TEST_F (SliderFixture, VerticalPositionsMapBetweenTheMargins)
{
    const float margin = 2.0f / 15.0f, bottom = 2.0f;
    const struct { float y, expected; } cases[] = {
        { bottom - margin, 0.0f }, { 1.0f / 3.0f + margin, 1.0f }, { 1.99f, 0.0f }, { 0.34f, 1.0f },
        { (bottom - margin + 1.0f / 3.0f + margin) / 2.0f, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (slider.getValueFor (makeTouch (0, 0.3f, c.y)), c.expected, 1.0e-5f) << c.y;
}

TEST_F (SliderFixture, OneGesturePerHoldAndTheNewestTouchLeads)
{
    slider.touchChanged (makeTouch (1, 0.3f, 1.0f, true));
    slider.touchChanged (makeTouch (2, 0.3f, 1.8f, true));
    EXPECT_EQ (interactions, 1);
    EXPECT_TRUE (gestures.isOpen (x));

    slider.touchChanged (makeTouch (1, 0.3f, 0.5f)); // the older touch no longer moves it
    EXPECT_NEAR (x.get(), slider.getValueFor (makeTouch (2, 0.3f, 1.8f)), 0.01f); // the range snaps to 0.01

    slider.touchChanged (makeTouch (2, 0.3f, 1.8f, false, true));
    EXPECT_TRUE (gestures.isOpen (x));
    slider.touchChanged (makeTouch (1, 0.3f, 0.5f, false, true));
    EXPECT_FALSE (gestures.isOpen (x));
    EXPECT_EQ (gestures.unbalanced, 0);
}

TEST_F (SliderFixture, TouchesThatStartedElsewhereAreIgnored)
{
    slider.touchChanged (makeTouch (1, 0.3f, 1.0f, false, false, 0.0f, juce::Point<float> (1.5f, 1.0f)));
    slider.touchChanged (makeTouch (2, 0.3f, 0.1f, true)); // in the tab strip above
    slider.touchChanged (makeTouch (3, 0.3f, 1.0f, false, true)); // an end never started here
    EXPECT_FALSE (slider.isHeld());
    EXPECT_EQ (gestures.begins.size(), 0u);

    slider.touchChanged (makeTouch (4, 0.3f, 1.0f, true));
    slider.endHeldTouches();
    EXPECT_FALSE (gestures.isOpen (x));
    EXPECT_EQ (gestures.unbalanced, 0);
}

//==============================================================================
struct PadFixture : ThreeParameters
{
    int starts = 0, ends = 0;
    CubelParameterXYPad pad { { 1.05f, 1.05f, 0.9f, 0.9f },
                              [this] { return CubelParameterXYPad::Parameters { x, y, z }; },
                              [this] { ++starts; },
                              [this] { ++ends; } };
};

TEST_F (PadFixture, MapsXRightwardsYUpwardsAndZFromPressure)
{
    const float m = 2.0f / 15.0f;
    const struct { float tx, ty, ex, ey; } cases[] = {
        { 1.05f + m, 1.95f - m, 0.0f, 0.0f }, // bottom-left inner corner
        { 1.95f - m, 1.05f + m, 1.0f, 1.0f }, // top-right inner corner
        { 1.06f, 1.94f, 0.0f, 0.0f },         // inside the margin: clamped
        { 1.5f, 1.5f, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        pad.touchChanged (makeTouch (1, c.tx, c.ty, true, false, 0.25f, juce::Point<float> (1.5f, 1.5f)));
        EXPECT_NEAR (x.get(), c.ex, 0.01f) << c.tx;
        EXPECT_NEAR (y.get(), c.ey, 0.01f) << c.ty;
        EXPECT_NEAR (z.get(), 0.25f, 0.01f);
        pad.touchChanged (makeTouch (1, c.tx, c.ty, false, true));
    }
    EXPECT_EQ (gestures.unbalanced, 0);
}

TEST_F (PadFixture, EdgesAndHolds)
{
    pad.touchChanged (makeTouch (1, 1.05f, 1.05f, true)); // left and top edges belong to the pad
    EXPECT_TRUE (pad.isHeld());
    pad.touchChanged (makeTouch (2, 1.95f, 1.5f, true)); // the right edge does not
    pad.touchChanged (makeTouch (3, 1.5f, 1.5f, true));
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (gestures.allOpen(), 3);

    pad.touchChanged (makeTouch (1, 1.5f, 1.5f, false, true));
    EXPECT_EQ (ends, 0);
    pad.touchChanged (makeTouch (3, 1.5f, 1.5f, false, true));
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (gestures.allOpen(), 0);
    EXPECT_EQ (gestures.unbalanced, 0);
}

TEST_F (PadFixture, ClearingClosesGesturesOnce)
{
    pad.clear(); // nothing held: nothing happens
    EXPECT_EQ (ends, 0);

    pad.touchChanged (makeTouch (1, 1.5f, 1.5f, true));
    pad.clear();
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (gestures.allOpen(), 0);

    // The resting finger is taken up again at its next movement.
    pad.touchChanged (makeTouch (1, 1.6f, 1.6f, false, false, 0.0f, juce::Point<float> (1.5f, 1.5f)));
    EXPECT_EQ (starts, 2);
    EXPECT_EQ (gestures.allOpen(), 3);
    pad.touchChanged (makeTouch (1, 1.6f, 1.6f, false, true));
    EXPECT_EQ (gestures.unbalanced, 0);
}
} // namespace
