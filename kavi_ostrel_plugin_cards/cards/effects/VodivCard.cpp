#include "kavi_ostrel_plugin_cards/VodivCard.h"

#include "kavi_gui/Icons.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
namespace
{
constexpr int gap = 8;
constexpr int controlsHeight = 32;
} // namespace

//==============================================================================
PresetAndLatch::PresetAndLatch()
    : presetButton (gui::ButtonKind::contained, {}, std::nullopt, OstrelTooltipCopy::vodivPresetSelector),
      latchButton (gui::ButtonKind::containedSecondary, "Latch", std::nullopt, OstrelTooltipCopy::vodivLatch)
{
    latchButton.setClickingTogglesState (true);
    addAndMakeVisible (presetButton);
    addAndMakeVisible (latchButton);
}

void PresetAndLatch::resized()
{
    auto area = getLocalBounds();
    latchButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth() / 3, 64)));
    area.removeFromRight (juce::jmin (gap / 2, area.getWidth()));
    presetButton.setBounds (area);
}

PresetAndLatchAndShowButton::PresetAndLatchAndShowButton()
    : showButton (gui::ButtonKind::containedSecondary, "Show", std::nullopt, OstrelTooltipCopy::vodivShow)
{
    showButton.setClickingTogglesState (true);
    showButton.setRadioGroupId (VodivLayout::showButtonRadioGroup);
    addAndMakeVisible (showButton);
}

void PresetAndLatchAndShowButton::resized()
{
    auto area = getLocalBounds();
    showButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth() / 4, 56)));
    area.removeFromLeft (juce::jmin (gap / 2, area.getWidth()));
    latchButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth() / 3, 64)));
    area.removeFromRight (juce::jmin (gap / 2, area.getWidth()));
    presetButton.setBounds (area);
}

//==============================================================================
MultiVodivView::MultiVodivView()
{
    for (int i = 0; i < VodivLayout::numSlots; ++i)
    {
        pads[(size_t) i].setTooltip (OstrelTooltipCopy::vodivXYPad);
        addAndMakeVisible (pads[(size_t) i]);
        addAndMakeVisible (controls[(size_t) i]);
    }
}

void MultiVodivView::resized()
{
    const auto area = getLocalBounds();
    const int columnWidth = juce::jmax (0, (area.getWidth() - gap * (VodivLayout::numSlots - 1)) / VodivLayout::numSlots);
    for (int i = 0; i < VodivLayout::numSlots; ++i)
    {
        juce::Rectangle<int> column (area.getX() + i * (columnWidth + gap), area.getY(), columnWidth, area.getHeight());
        controls[(size_t) i].setBounds (column.removeFromBottom (juce::jmin (controlsHeight, column.getHeight())));
        column.removeFromBottom (juce::jmin (gap, column.getHeight()));
        pads[(size_t) i].setBounds (column);
    }
}

//==============================================================================
SingleVodivView::SingleVodivView()
{
    for (int i = 0; i < VodivLayout::numSlots; ++i)
    {
        pads[(size_t) i].setTooltip (OstrelTooltipCopy::vodivXYPad);
        addChildComponent (pads[(size_t) i]);
        addAndMakeVisible (controls[(size_t) i]);
    }
    setShownSlot (0);
}

void SingleVodivView::setShownSlot (int slot)
{
    shownSlot = juce::jlimit (0, VodivLayout::numSlots - 1, slot);
    for (int i = 0; i < VodivLayout::numSlots; ++i)
        pads[(size_t) i].setVisible (i == shownSlot);
    // The show buttons sit in different parents, so their radio group cannot
    // switch the others off by itself.
    for (int i = 0; i < VodivLayout::numSlots; ++i)
        controls[(size_t) i].showButton.setToggleState (i == shownSlot, juce::dontSendNotification);
}

void SingleVodivView::resized()
{
    auto area = getLocalBounds();
    auto row = area.removeFromBottom (juce::jmin (controlsHeight, area.getHeight()));
    area.removeFromBottom (juce::jmin (gap, area.getHeight()));
    for (auto& pad : pads)
        pad.setBounds (area);

    const int cellWidth = juce::jmax (0, (row.getWidth() - gap * (VodivLayout::numSlots - 1)) / VodivLayout::numSlots);
    for (int i = 0; i < VodivLayout::numSlots; ++i)
        controls[(size_t) i].setBounds (row.getX() + i * (cellWidth + gap), row.getY(), cellWidth, row.getHeight());
}

//==============================================================================
DualVodivView::DualVodivView()
{
    addAndMakeVisible (multi);
    addChildComponent (single);
}

void DualVodivView::setMode (Mode newMode)
{
    mode = newMode;
    multi.setVisible (mode == Mode::multi);
    single.setVisible (mode == Mode::single);
}

void DualVodivView::resized()
{
    multi.setBounds (getLocalBounds());
    single.setBounds (getLocalBounds());
}

//==============================================================================
VodivCardTopCentre::VodivCardTopCentre()
    : multiTab (gui::ButtonKind::tab, "Multi", std::nullopt, OstrelTooltipCopy::vodivViewTabs),
      singleTab (gui::ButtonKind::tab, "Single", std::nullopt, OstrelTooltipCopy::vodivViewTabs)
{
    for (auto* tab : { &multiTab, &singleTab })
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (VodivLayout::tabRadioGroup);
        addAndMakeVisible (*tab);
    }
    multiTab.setToggleState (true, juce::dontSendNotification);
}

void VodivCardTopCentre::resized()
{
    auto area = getLocalBounds();
    multiTab.setBounds (area.removeFromLeft (area.getWidth() / 2));
    singleTab.setBounds (area);
}

//==============================================================================
VodivCard::VodivCard() : PluginCardContainer ("Audio Effects", gui::Icons::getVodivIcon())
{
    onOffButton.setTooltip (OstrelTooltipCopy::vodivToggle);
    assignButton.setTooltip (OstrelTooltipCopy::vodivAssign);
    cardTop.setCentre (&topCentre);
    setContent (&dualView);
}

VodivCard::~VodivCard()
{
    cardTop.setCentre (nullptr);
    setContent (nullptr);
}
} // namespace kavi
