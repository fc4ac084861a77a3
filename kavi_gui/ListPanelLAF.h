#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kavi::gui
{
/** The look of the scrolling list panels: a slim translucent scroll bar. */
class ListPanelLAF : public juce::LookAndFeel_V3
{
public:
    explicit ListPanelLAF (std::function<int()> inset);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }

    std::function<int()> scrollbarInset;
};
} // namespace kavi::gui
