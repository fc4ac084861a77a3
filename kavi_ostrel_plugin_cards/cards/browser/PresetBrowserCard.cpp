#include "kavi_ostrel_plugin_cards/PresetBrowserCard.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
namespace
{
constexpr int tabRadioGroup = 9808;
constexpr int headerPadding = 6;
constexpr int cardGap = 6;
} // namespace

BrowserHeader::BrowserHeader()
    : kitsButton (gui::ButtonKind::tab, "Kits", std::nullopt, OstrelTooltipCopy::kitsBrowser),
      partsButton (gui::ButtonKind::tab, "Parts", std::nullopt, OstrelTooltipCopy::partsBrowser),
      clearAllFiltersButton (gui::ButtonKind::contained, "Clear All Filters", std::nullopt, OstrelTooltipCopy::browserClearAllFilters)
{
    for (auto* tab : { &kitsButton, &partsButton })
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (tabRadioGroup, juce::dontSendNotification);
    }
    kitsButton.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (kitsButton);
    addAndMakeVisible (partsButton);
    addAndMakeVisible (clearAllFiltersButton);
}

void BrowserHeader::resized()
{
    auto area = getLocalBounds().reduced (headerPadding, 0);
    const auto place = [&area] (gui::Button& b, bool fromLeft)
    {
        const auto size = b.getDesiredSize();
        const int w = juce::jmin (area.getWidth(), (int) std::ceil (size.getWidth()));
        const int h = juce::jmin (area.getHeight(), (int) std::ceil (size.getHeight()));
        auto slot = fromLeft ? area.removeFromLeft (w) : area.removeFromRight (w);
        b.setBounds (slot.withSizeKeepingCentre (w, h));
    };
    place (kitsButton, true);
    place (partsButton, true);
    place (clearAllFiltersButton, false);
}

juce::Rectangle<float> BrowserHeader::getDesiredSize() const
{
    float width = 2.0f * headerPadding, height = 0.0f;
    for (auto* b : { &kitsButton, &partsButton, &clearAllFiltersButton })
    {
        const auto size = b->getDesiredSize();
        width += size.getWidth();
        height = juce::jmax (height, size.getHeight());
    }
    return { width, height + 2.0f * headerPadding };
}

//==============================================================================
PresetBrowserCard::PresetBrowserCard()
{
    auto& panel = browserView.filtersPanel;
    panel.engineView.setTooltip (OstrelTooltipCopy::browserFilterEngine);
    panel.instrumentView.setTooltip (OstrelTooltipCopy::browserFilterInstrument);
    panel.scrollableInstrumentView.setTooltip (OstrelTooltipCopy::browserFilterInstrument);
    panel.sourceView.setTooltip (OstrelTooltipCopy::browserFilterSource);
    panel.soundpackView.setTooltip (OstrelTooltipCopy::browserFilterSoundpack);
    panel.scrollableInstrumentView.setVisible (true);
    panel.instrumentView.setVisible (false);

    addAndMakeVisible (header);
    addAndMakeVisible (browserView);
}

void PresetBrowserCard::resized()
{
    auto area = getLocalBounds();
    const int headerHeight = juce::jmin (area.getHeight(), (int) std::ceil (header.getDesiredSize().getHeight()));
    header.setBounds (area.removeFromTop (headerHeight));
    area = area.reduced (cardGap);
    browserView.setBounds (area.getWidth() < 0 || area.getHeight() < 0 ? juce::Rectangle<int>() : area);
}
} // namespace kavi
