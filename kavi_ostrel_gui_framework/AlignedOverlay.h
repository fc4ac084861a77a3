#pragma once

// Overlays placed beside the control that opened them (their anchor). The
// anchor's bounds come from a juce::Value holding a rectangle as text (the
// GUI state's "activeOverlayAdjacentBounds", which the navigator keeps equal
// to the anchor's bounds), so the overlay follows the anchor; without an
// anchor it is centred.

#include "kavi_ostrel_gui_framework/PageFrame.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"

namespace kavi::gui
{
class AlignedOverlayView : public OverlayView
{
public:
    /** The preferred side of the anchor. */
    enum class AlignType : std::int32_t
    {
        left = 0,
        above = 1,
        right = 2,
        below = 3
    };

    AlignedOverlayView() = default;

    /** The content's place: beside the anchor on the preferred side when it
        fits there, else on the opposite side; centred without an anchor. */
    juce::Rectangle<int> getContentBounds() const override;

    /** The anchor's bounds in the coordinates of the view's top-level ancestor. */
    juce::Rectangle<int> anchorBounds;
    AlignType alignType = AlignType::below;
};

class AlignedOverlayController : public OverlayController,
                                 private juce::Value::Listener
{
public:
    AlignedOverlayController (AlignedOverlayView& view, OverlayContentPair content,
                              juce::Value& anchor, OverlayBackgroundType backgroundType);
    ~AlignedOverlayController() override;

    void valueChanged (juce::Value& value) override;

    /** The set-up steps of the pair's construction. */
    juce::Value& anchorValueForSetUp() noexcept { return anchorValue; }
    void listenToAnchor() { anchorValue.addListener (this); }

private:
    AlignedOverlayView* alignedView;
    juce::Value anchorValue;

    JUCE_DECLARE_NON_COPYABLE (AlignedOverlayController)
};

using AlignedOverlayPair = ViewControllerPair<AlignedOverlayView, AlignedOverlayController>;

/** `AlignedOverlayPair (std::in_place, content, anchorValue, alignType,
    backgroundType)`. */
template <>
struct InPlacePairBuilder<AlignedOverlayView, AlignedOverlayController>
{
    static void build (AlignedOverlayPair& pair, OverlayContentPair content, juce::Value& anchor,
                       AlignedOverlayView::AlignType alignType, OverlayBackgroundType backgroundType);
};
} // namespace kavi::gui
