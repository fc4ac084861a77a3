#pragma once

// The effects card: one XY pad with a preset and latch control per effect
// rack, shown either all four side by side ("Multi") or one slot at a time
// with a row of slot buttons ("Single").

#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_ostrel_gui_framework/XYPad.h"
#include "kavi_cubels_gui/CubelDragTarget.h"
#include "kavi_gui/Button.h"

#include <array>

namespace kavi
{
namespace VodivLayout
{
constexpr int numSlots = 4;
constexpr int showButtonRadioGroup = 9806;
constexpr int tabRadioGroup = 9807;
} // namespace VodivLayout

/** A slot's preset selector and its latch toggle. */
class PresetAndLatch : public gui::ThemeHoldingComponent
{
public:
    PresetAndLatch();

    void resized() override;

    gui::Button presetButton;
    gui::Button latchButton;
};

/** A slot's preset and latch controls plus the button that shows the slot. */
class PresetAndLatchAndShowButton : public PresetAndLatch
{
public:
    PresetAndLatchAndShowButton();

    void resized() override;

    gui::Button showButton;
};

/** The four slots side by side, each a pad above its controls. */
class MultiVodivView : public gui::ThemeHoldingComponent
{
public:
    MultiVodivView();

    void resized() override;

    std::array<XYPad, VodivLayout::numSlots> pads;
    std::array<PresetAndLatch, VodivLayout::numSlots> controls;
};

/** One slot at a time: the shown slot's pad above a row of the four slots'
    controls, whose show buttons pick the slot. */
class SingleVodivView : public gui::ThemeHoldingComponent
{
public:
    SingleVodivView();

    /** Shows the pad of a slot (clamped to the slots) and turns its show button on. */
    void setShownSlot (int slot);
    int getShownSlot() const noexcept { return shownSlot; }

    void resized() override;

    std::array<XYPad, VodivLayout::numSlots> pads;
    std::array<PresetAndLatchAndShowButton, VodivLayout::numSlots> controls;

private:
    int shownSlot = 0;
};

/** The multi and single views, one of them visible. */
class DualVodivView : public gui::ThemeHoldingComponent
{
public:
    enum class Mode : int
    {
        multi = 0,
        single = 1
    };

    DualVodivView();

    void setMode (Mode mode);
    Mode getMode() const noexcept { return mode; }

    void resized() override;

    MultiVodivView multi;
    SingleVodivView single;

private:
    Mode mode = Mode::multi;
};

/** The "Multi" and "Single" tabs in the card top's centre. */
class VodivCardTopCentre : public gui::ThemeHoldingComponent
{
public:
    VodivCardTopCentre();

    void resized() override;

    gui::Button multiTab;
    gui::Button singleTab;
};

/** The effects card, titled "Audio Effects"; the drop target of unit drags
    over it. */
class VodivCard : public PluginCardContainer,
                  public CubelDragBroadcaster
{
public:
    VodivCard();
    ~VodivCard() override;

    VodivCardTopCentre topCentre;
    DualVodivView dualView;
};
} // namespace kavi
