#include "kavi_gui/ListPanelLAF.h"

namespace kavi::gui
{
ListPanelLAF::ListPanelLAF (std::function<int()> inset) : scrollbarInset (std::move (inset)) {}

void ListPanelLAF::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                                  int thumbStart, int thumbSize, bool, bool)
{
    const int p = scrollbarInset ? scrollbarInset() : 0;
    const auto track = vertical ? juce::Rectangle<int> (x, y + p, width - p, height - 2 * p)
                                : juce::Rectangle<int> (x + p, y, width - 2 * p, height - p);

    auto fill = [&g] (juce::Rectangle<int> r, juce::uint8 alpha)
    {
        g.setColour (juce::Colours::white.withAlpha (alpha));
        const auto f = r.toFloat();
        g.fillRoundedRectangle (f, juce::jmin (f.getWidth(), f.getHeight()) / 2.0f);
    };

    fill (track, (juce::uint8) 12);

    if (thumbSize == 0)
        return;

    const auto thumb = vertical ? juce::Rectangle<int> (x, thumbStart, width, thumbSize)
                                : juce::Rectangle<int> (thumbStart, y, thumbSize, height);
    auto clipped = thumb.getIntersection (track);
    if (clipped.isEmpty())
        clipped = {};

    fill (clipped, (juce::uint8) 127);
}
} // namespace kavi::gui
