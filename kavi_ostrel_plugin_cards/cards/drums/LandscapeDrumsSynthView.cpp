#include "kavi_ostrel_plugin_cards/LandscapeDrumsSynthView.h"

namespace kavi
{
MacroCard::MacroCard() : PluginCardContainer ("Macros", std::nullopt)
{
    for (auto& slider : macroSliders)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        sliderArea.addAndMakeVisible (slider);
    }
    setContent (&sliderArea);
}

void MacroCard::SliderArea::resized()
{
    auto area = getLocalBounds();
    const int w = area.getWidth() / numMacros;
    for (auto& slider : card.macroSliders)
        slider.setBounds (area.removeFromLeft (w));
}

SelectedBackground::SelectedBackground (juce::Component& c)
    : content (c), background (gui::BackgroundKind::panel, &c)
{
    addAndMakeVisible (background);
    addAndMakeVisible (content);
}

juce::Rectangle<int> SelectedBackground::getSquare() const
{
    const int side = juce::jmin (getWidth(), getHeight());
    return getLocalBounds().withSizeKeepingCentre (side, side);
}

void SelectedBackground::resized()
{
    content.setBounds (getSquare());
}

DrumpadCard::DrumpadCard() : PluginCardContainer ("Drum Pads", std::nullopt)
{
    setContent (&frame);
}

PartEditorView::Header::Header()
    : partName (gui::TypefaceKind::label, juce::String(), juce::String(), juce::Justification::centredLeft)
{
    addAndMakeVisible (background);
    addAndMakeVisible (drumpad);
    addAndMakeVisible (partName);
}

void PartEditorView::Header::resized()
{
    auto area = getLocalBounds().reduced (6);
    drumpad.setBounds (area.removeFromLeft (area.getHeight()));
    area.removeFromLeft (6);
    partName.setBounds (area);
}

PartEditorView::PartEditorView()
{
    addAndMakeVisible (background);
    addAndMakeVisible (header);
}

void PartEditorView::resized()
{
    header.setBounds (getLocalBounds().removeFromTop (juce::jmin (getHeight(), 48)));
}

LandscapeDrumsSynthView::LandscapeDrumsSynthView()
{
    setName ("drums card");
    addAndMakeVisible (kitPresetToggler);
    addAndMakeVisible (partPresetToggler);
    addAndMakeVisible (drumpadCard);
    addAndMakeVisible (partEditor);
    addAndMakeVisible (macroCard);
}

void LandscapeDrumsSynthView::resized()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;
    using Px = juce::Grid::Px;

    const float togglerHeight = juce::jmax (kitPresetToggler.getDesiredSize().getHeight(),
                                            partPresetToggler.getDesiredSize().getHeight());

    juce::Grid grid;
    grid.templateColumns = { Track (Fr (1)), Track (Fr (1)) };
    grid.templateRows = { Track (Px (togglerHeight)), Track (Fr (3)), Track (Fr (2)) };
    grid.rowGap = Px (gridGap);
    grid.columnGap = Px (gridGap);

    using Item = juce::GridItem;
    using Line = juce::GridItem::Property;
    grid.items = {
        Item (kitPresetToggler).withArea (Line (1), Line (1)),
        Item (partPresetToggler).withArea (Line (1), Line (2)),
        Item (drumpadCard).withArea (Line (2), Line (1), Line (4), Line (2)),
        Item (partEditor).withArea (Line (2), Line (2)),
        Item (macroCard).withArea (Line (3), Line (2)),
    };
    grid.performLayout (getLocalBounds());
}
} // namespace kavi
