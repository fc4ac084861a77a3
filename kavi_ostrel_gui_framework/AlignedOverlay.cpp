#include "kavi_ostrel_gui_framework/AlignedOverlay.h"

namespace kavi::gui
{
namespace
{
juce::Rectangle<int> parseRectangle (const juce::String& text)
{
    return juce::Rectangle<int>::fromString (text);
}
} // namespace

juce::Rectangle<int> AlignedOverlayView::getContentBounds() const
{
    auto* content = contentSlot.getContent();
    if (content == nullptr)
        return {};

    const auto preferred = content->getDesiredSize().getSmallestIntegerContainer();
    const int cw = preferred.getWidth(), ch = preferred.getHeight();
    const int W = getWidth(), H = getHeight();

    if (anchorBounds.getWidth() <= 0 || anchorBounds.getHeight() <= 0)
        return { (W - cw) / 2, (H - ch) / 2, cw, ch };

    const int ax = anchorBounds.getX(), ay = anchorBounds.getY();
    const int aw = anchorBounds.getWidth(), ah = anchorBounds.getHeight();

    auto* top = getTopLevelComponent();
    auto local = [this, top] (int x, int y) {
        return top == this ? juce::Point<int> (x, y) : getLocalPoint (top, juce::Point<int> (x, y));
    };

    enum class Side { left, above, right, below };
    Side side = Side::below;
    switch (alignType)
    {
        case AlignType::left:  side = cw < local (ax, ay + ah).x ? Side::left : Side::right; break;
        case AlignType::above: side = ch < local (ax, ay).y ? Side::above : Side::below; break;
        case AlignType::right: side = local (ax + aw, ay + ah).x + cw < W ? Side::right : Side::left; break;
        case AlignType::below: side = local (ax, ay + ah).y + ch < H ? Side::below : Side::above; break;
        default:               side = Side::below; break;
    }

    int x = 0, y = 0;
    if (side == Side::left || side == Side::right)
    {
        x = side == Side::left ? ax - cw : ax + aw;
        y = local (ax, ay).y + ch < H ? ay : ay + ah - ch;
    }
    else
    {
        y = side == Side::above ? ay - ch : ay + ah;
        x = cw < local (ax + aw, ay + ah).x ? ax + aw - cw : ax;
    }

    auto position = local (x, y);
    return { juce::jmax (0, position.x), juce::jmax (0, position.y), cw, ch };
}

//==============================================================================
AlignedOverlayController::AlignedOverlayController (AlignedOverlayView& v, OverlayContentPair content,
                                                    juce::Value& anchor, OverlayBackgroundType backgroundType)
    : OverlayController (v, std::move (content), OverlayDismissByUserType::backgroundClick, backgroundType),
      alignedView (&v)
{
    anchorValue.referTo (anchor);
}

AlignedOverlayController::~AlignedOverlayController()
{
    anchorValue.removeListener (this);
}

void AlignedOverlayController::valueChanged (juce::Value& value)
{
    alignedView->anchorBounds = parseRectangle (value.toString());
    alignedView->resized();
}

void InPlacePairBuilder<AlignedOverlayView, AlignedOverlayController>::build (AlignedOverlayPair& pair, OverlayContentPair content,
                                                                              juce::Value& anchor,
                                                                              AlignedOverlayView::AlignType alignType,
                                                                              OverlayBackgroundType backgroundType)
{
    pair.view = std::make_unique<AlignedOverlayView>();
    pair.controller = std::make_unique<AlignedOverlayController> (*pair.view, std::move (content), anchor, backgroundType);
    pair.view->alignType = alignType;
    pair.view->resized();
    pair.controller->valueChanged (pair.controller->anchorValueForSetUp());
    pair.controller->listenToAnchor();
}
} // namespace kavi::gui
