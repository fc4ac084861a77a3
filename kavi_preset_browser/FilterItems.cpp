#include "kavi_preset_browser/FilterItems.h"

namespace kavi::PresetBrowser
{
FilterItem::FilterItem (const juce::String& itemName, const juce::String& tooltip) : name (itemName)
{
    setTooltip (tooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
}

FilterItem::~FilterItem() { cancelPendingUpdate(); }

void FilterItem::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void FilterItem::visibilityChanged() { triggerAsyncUpdate(); }

void FilterItem::handleAsyncUpdate()
{
    loadImagesIfVisible();
    repaint();
}

void FilterItem::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    juce::Path clip;
    clip.addRoundedRectangle (b, 6.0f);
    g.reduceClipRegion (clip);
    drawBackground (g, b);
    drawForeground (g, b);
}

juce::Colour FilterItem::getColour (gui::ColourKind kind) const
{
    if (auto colours = getScheme<gui::ColourScheme>())
        return colours->get (kind);
    return {};
}

juce::Colour FilterItem::getStateOverlay (juce::Colour colour) const
{
    if (! gui::isEnabledWithAncestors (*this))
        return juce::Colours::transparentBlack;
    const auto& mouse = gui::getMouseState();
    const bool pressed = mouse.isMouseButtonDown (*this, true);
    const bool over = mouse.isMouseOver (*this, true);
    return gui::getStateOverlay (colour, pressed, over);
}

void FilterItem::drawBackgroundRect (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour fill)
{
    if (! gui::isEnabledWithAncestors (*this))
        g.setColour (fill.withAlpha ((juce::uint8) 0x33));
    else
        g.setColour (fill.overlaidWith (getStateOverlay (juce::Colours::white)));
    g.fillRoundedRectangle (b, 6.0f);
}

void FilterItem::drawBackgroundPill (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour fill)
{
    if (! gui::isEnabledWithAncestors (*this))
        g.setColour (fill.withAlpha ((juce::uint8) 0x33));
    else
        g.setColour (fill.overlaidWith (getStateOverlay (juce::Colours::white)));
    g.fillRoundedRectangle (b, b.getHeight() * 0.5f);
}

void FilterItem::drawBottomGradient (juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto bottom = gui::getColourForState (juce::Colours::black.withAlpha ((juce::uint8) 0xB3), juce::Colours::black, *this, true);
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, b.getCentreX(), b.getY(), bottom, b.getCentreX(), b.getBottom(), false));
    g.fillRoundedRectangle (b, 6.0f);
}

void FilterItem::drawBackgroundImage (juce::Graphics& g, juce::Rectangle<float> b, const juce::Image& image)
{
    if (image.isValid())
    {
        g.setOpacity (getColour (gui::ColourKind::onControl).getFloatAlpha());
        g.drawImage (image, b, juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred);
        g.setColour (getStateOverlay (getColour (gui::ColourKind::onControl)));
        g.fillAll();
    }
    drawBottomGradient (g, b);
}

namespace CustomFilterItems
{
Text::Text (const juce::String& itemName, const juce::String& tooltip, std::optional<juce::Colour> colour)
    : FilterItem (itemName, tooltip), label (gui::TypefaceKind::button, itemName, juce::String(), juce::Justification::centred),
      selectedColour (colour)
{
    addAndMakeVisible (label);
}

void Text::resized() { label.setBounds (getLocalBounds()); }

void Text::drawBackground (juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto fill = ! selected ? getColour (gui::ColourKind::control) : selectedColour.value_or (getColour (gui::ColourKind::accent));
    drawBackgroundPill (g, b, fill);
}

//==============================================================================
Tag::Tag (const juce::String& itemName, const juce::String& tooltip, gui::Icon i, juce::Colour c)
    : FilterItem (itemName, tooltip), icon (std::move (i)), colour (c)
{
}

void Tag::drawBackground (juce::Graphics& g, juce::Rectangle<float> b)
{
    drawBackgroundRect (g, b, selected ? colour : getColour (gui::ColourKind::item));
}

void Tag::drawForeground (juce::Graphics& g, juce::Rectangle<float> b)
{
    gui::Typeface typeface;
    if (auto typefaces = getScheme<gui::TypefaceScheme>())
        typeface = typefaces->get (gui::TypefaceKind::body);

    g.setColour (getColour (selected ? gui::ColourKind::onControl : gui::ColourKind::placeholder));
    g.setFont (typeface.font);

    const float p = 0.1f * b.getHeight();
    auto inner = juce::Rectangle<float> (b.getX() + p, b.getY() + p, juce::jmax (0.0f, b.getWidth() - 2 * p), juce::jmax (0.0f, b.getHeight() - 2 * p));
    inner.removeFromBottom (juce::jmin (0.5f * p, inner.getHeight()));
    const float t = juce::jmin (inner.getHeight(), typeface.font.getHeight());
    const auto textArea = inner.removeFromBottom (t);
    g.drawFittedText (typeface.apply (name), textArea.toNearestInt(), juce::Justification::centred, 1, 1.0f);
    // A name too long for the tile ends in an ellipsis.
    inner.removeFromBottom (juce::jmin (0.25f * p, inner.getHeight()));
    const float s = juce::jmin (0.6f * inner.getHeight(), 24.0f);
    icon.draw (g, juce::Rectangle<float> (s, s).withCentre (inner.getCentre()));
}

//==============================================================================
Soundpack::Soundpack (const juce::String& itemName, const juce::String& tooltip, const juce::String& subtitle, const juce::File& coverArt)
    : FilterItem (itemName, tooltip),
      nameLabel (gui::TypefaceKind::label, itemName, juce::String(), juce::Justification::centred),
      subtitleLabel (gui::TypefaceKind::caption, subtitle, juce::String(), juce::Justification::centred),
      coverArtFile (coverArt)
{
    nameLabel.setLineMode (gui::Label::LineMode::multiLine);
    subtitleLabel.setAlpha (0.5f);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (subtitleLabel);
}

void Soundpack::resized()
{
    const int m = juce::roundToInt (0.05f * (float) getHeight());
    const int W = juce::jmax (0, getWidth() - 2 * m), H = juce::jmax (0, getHeight() - 2 * m);
    const int gp = (int) (0.01f * (float) H);
    const float wi = (float) (W - 2 * gp);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    box.items.add (juce::FlexItem().withFlex (1.0f, 1.0f));
    box.items.add (juce::FlexItem (nameLabel)
                       .withFlex (0.0f, 1.0f)
                       .withAlignSelf (juce::FlexItem::AlignSelf::center)
                       .withMinWidth (wi)
                       .withMinHeight (nameLabel.getRequiredHeightForLines (nameLabel.getOptimalNumLines (wi)))
                       .withMargin ((float) gp));
    const auto sub = subtitleLabel.getDesiredSize();
    box.items.add (juce::FlexItem (subtitleLabel)
                       .withFlex (0.0f, 1.0f)
                       .withAlignSelf (juce::FlexItem::AlignSelf::center)
                       .withMinWidth (juce::jmin (wi, sub.getWidth()))
                       .withMinHeight (sub.getHeight())
                       .withMargin ((float) gp));
    box.performLayout (juce::Rectangle<int> (m, m, W, H).toFloat());
}

void Soundpack::loadImagesIfVisible()
{
    if (isVisible())
        coverImage = coverArtFile.existsAsFile() ? juce::ImageCache::getFromFile (coverArtFile) : juce::Image();
    else
        coverImage = juce::Image();
}

void Soundpack::drawBackground (juce::Graphics& g, juce::Rectangle<float> b)
{
    if (coverImage.isValid())
    {
        drawBackgroundImage (g, b, coverImage);
    }
    else
    {
        drawBackgroundRect (g, b, getColour (selected ? gui::ColourKind::control : gui::ColourKind::item));
        drawBottomGradient (g, b);
    }
    if (selected)
    {
        g.setColour (getColour (gui::ColourKind::accent));
        g.drawRoundedRectangle (b.reduced (0.5f), 6.0f, 2.0f);
    }
}

//==============================================================================
PluginType::PluginType (const gui::SynthLogoData& record, const juce::String& tooltip)
    : FilterItem (record.name, tooltip),
      findOutMoreButton (gui::ButtonKind::contained, "Find out more", std::nullopt, juce::String()),
      engineRecord (record)
{
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);
    addAndMakeVisible (findOutMoreButton);
    findOutMoreButton.addMouseListener (this, false);
}

PluginType::~PluginType() { findOutMoreButton.removeMouseListener (this); }

void PluginType::setFindOutMoreHighlighted (bool highlighted)
{
    gui::setColours (findOutMoreButton, { { gui::ColourKind::accent, getColour (highlighted ? gui::ColourKind::accent : gui::ColourKind::control) } });
}

void PluginType::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == &findOutMoreButton)
        setFindOutMoreHighlighted (true);
}

void PluginType::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &findOutMoreButton)
        setFindOutMoreHighlighted (false);
}

void PluginType::resized()
{
    const int m = juce::roundToInt (0.05f * (float) getHeight());
    const int W = juce::jmax (0, getWidth() - 2 * m), H = juce::jmax (0, getHeight() - 2 * m);
    const float gp = (float) (int) (0.07f * (float) H);
    const float s = juce::jmin (logo.image.isValid() ? (float) logo.image.getHeight() : 0.0f, 0.4f * (float) H);
    const auto buttonSize = findOutMoreButton.getDesiredSize();

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    box.items.add (juce::FlexItem().withFlex (1.0f, 1.0f));
    box.items.add (juce::FlexItem (logo).withFlex (0.0f, 1.0f).withAlignSelf (juce::FlexItem::AlignSelf::center).withMinWidth (s).withMinHeight (s).withMargin (gp));
    box.items.add (juce::FlexItem (findOutMoreButton)
                       .withFlex (0.0f, 1.0f)
                       .withAlignSelf (juce::FlexItem::AlignSelf::center)
                       .withMinWidth (buttonSize.getWidth())
                       .withMinHeight (buttonSize.getHeight())
                       .withMargin (gp));
    box.items.add (juce::FlexItem().withFlex (1.0f, 1.0f));
    box.performLayout (juce::Rectangle<int> (m, m, W, H).toFloat());
}

void PluginType::loadImagesIfVisible()
{
    if (isVisible())
    {
        logo.image = engineRecord.logoData != nullptr ? juce::ImageCache::getFromMemory (engineRecord.logoData, (int) engineRecord.logoSize) : juce::Image();
        backgroundImage = engineRecord.backgroundData != nullptr
                              ? juce::ImageCache::getFromMemory (engineRecord.backgroundData, (int) engineRecord.backgroundSize)
                              : juce::Image();
        resized();
    }
    else
    {
        logo.image = juce::Image();
        backgroundImage = juce::Image();
    }
}

void PluginType::drawBackground (juce::Graphics& g, juce::Rectangle<float> b)
{
    drawBackgroundImage (g, b, backgroundImage);
    if (selected)
    {
        g.setColour (getColour (gui::ColourKind::accent));
        g.drawRoundedRectangle (b.reduced (0.5f), 6.0f, 2.0f);
    }
}

//==============================================================================
std::unique_ptr<FilterItem> makeLocationItem (const FilterData::Item& item)
{
    return std::make_unique<Text> (item.name, item.tooltip, std::nullopt);
}

std::unique_ptr<FilterItem> makeDimensionItem (const FilterData::Item& item)
{
    return std::make_unique<Text> (item.name, item.tooltip, FilterTagData::getDataForTag (item.name).colour);
}

std::unique_ptr<FilterItem> makeTagItem (const FilterData::Item& item)
{
    const auto data = FilterTagData::getDataForTag (item.name);
    return std::make_unique<Tag> (data.name, item.tooltip, data.icon, data.colour);
}

std::unique_ptr<FilterItem> makeSoundpackItem (const FilterData::Item& item)
{
    return std::make_unique<Soundpack> (item.name, item.tooltip, item.subtitle.value_or (juce::String()), item.image.value_or (juce::File()));
}
} // namespace CustomFilterItems
} // namespace kavi::PresetBrowser
