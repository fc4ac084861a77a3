#include "kavi_ostrel_plugin_gui/settings/AdvancedSettingsView.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <cmath>

namespace kavi
{
namespace
{
const juce::String analyticsCaption { "SHARE USAGE DATA" };
const juce::String analyticsDescription { "Send anonymous usage data to help us improve the plug-in" };
} // namespace

AdvancedSettingsView::Item::Item (juce::String caption, juce::String descriptionText)
    : title (gui::TypefaceKind (2), caption, {}, juce::Justification::centredLeft),
      description (gui::TypefaceKind (3), descriptionText, {}, juce::Justification::centredLeft)
{
    title.setEnabled (false);
    description.setLineMode (gui::Label::LineMode::multiLine);
    addAndMakeVisible (title);
    addAndMakeVisible (description);
    addAndMakeVisible (toggle);
}

void AdvancedSettingsView::Item::resized()
{
    auto area = getLocalBounds().reduced (12);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    const auto captionHeight = juce::jmin ((int) std::ceil (title.getDesiredSize().getHeight()), area.getHeight());
    title.setBounds (area.removeFromTop (captionHeight));
    area.removeFromTop (juce::jmin (6, area.getHeight()));

    const auto switchSize = toggle.getDesiredSize().getSmallestIntegerContainer();
    auto column = area.removeFromRight (juce::jmin (switchSize.getWidth(), area.getWidth()));
    toggle.setBounds (juce::Rectangle<int> (switchSize.getWidth(), switchSize.getHeight()).withCentre (column.getCentre()));
    area.removeFromRight (juce::jmin (6, area.getWidth()));

    description.setBounds (area);
}

juce::Rectangle<float> AdvancedSettingsView::Item::getDesiredSize() const
{
    const auto descriptionWidth = 230.0f - toggle.getDesiredSize().getWidth();
    const auto lines = description.getOptimalNumLines (descriptionWidth);
    const auto height = title.getDesiredSize().getHeight() + description.getRequiredHeightForLines (lines) + 30.0f;
    return { 0.0f, 0.0f, width, height };
}

void AdvancedSettingsView::Divider::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x0cffffffu));
}

AdvancedSettingsView::AdvancedSettingsView()
    : synthEnabledItem ("AUDIO ENGINE", OstrelTooltipCopy::synthToggle),
      hostSyncItem ("HOST SYNC", OstrelTooltipCopy::bpmToggle),
      autoFilterItem ("AUTO FILTER PRESETS", OstrelTooltipCopy::autoFilterToggle),
      analyticsItem (analyticsCaption, analyticsDescription)
{
    for (auto* item : getItems())
        addAndMakeVisible (*item);
    for (auto& divider : dividers)
        addAndMakeVisible (divider);
}

void AdvancedSettingsView::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    box.alignItems = juce::FlexBox::AlignItems::stretch;

    const auto items = getItems();
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (! items[i]->isVisible())
            continue;
        box.items.add (juce::FlexItem ((float) getWidth(), 1.0f, dividers[i]));
        const auto size = items[i]->getDesiredSize();
        box.items.add (juce::FlexItem (size.getWidth(), size.getHeight(), *items[i]));
    }
    box.performLayout (getLocalBounds());
}

juce::Rectangle<float> AdvancedSettingsView::getDesiredSize() const
{
    float width = 0.0f, height = 0.0f;
    for (const auto* item : getItems())
    {
        if (! item->isVisible())
            continue;
        const auto size = item->getDesiredSize();
        width = juce::jmax (width, size.getWidth());
        height += size.getHeight() + 1.0f;
    }
    return { 0.0f, 0.0f, width, height };
}
} // namespace kavi
