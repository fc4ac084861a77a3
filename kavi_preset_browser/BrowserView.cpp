#include "kavi_preset_browser/BrowserView.h"

#include "kavi_gui/Icons.h"

#include <cmath>

namespace kavi::PresetBrowser
{
namespace
{
juce::FlexBox makeRow()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    return box;
}

juce::Colour schemeColour (const gui::ThemeHolder& holder, gui::ColourKind kind)
{
    if (auto colours = holder.getScheme<gui::ColourScheme>())
        return colours->get (kind);
    return {};
}

const char* const noPresetsPicture = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="82" height="48" viewBox="0 0 82 48">
  <path fill="#4A5063" fill-rule="evenodd" d="M42 2a23 23 0 1 0 0.001 0z M34 18a3 3 0 1 0 0.001 0z M50 18a3 3 0 1 0 0.001 0z M42 29a5 5 0 1 0 0.001 0z"/>
  <g fill="#FFFFFF">
    <circle cx="8" cy="14" r="2.5"/><rect x="9.6" y="5" width="1.4" height="9"/>
    <circle cx="14" cy="36" r="2.5"/><rect x="15.6" y="27" width="1.4" height="9"/>
    <circle cx="70" cy="10" r="2.5"/><rect x="71.6" y="1" width="1.4" height="9"/>
    <circle cx="74" cy="34" r="2.5"/><rect x="75.6" y="25" width="1.4" height="9"/>
  </g>
</svg>)SVG";
} // namespace

//==============================================================================
Panel::Panel (juce::Component* c) : content (c, false, false, false)
{
    addAndMakeVisible (content);
}

void Panel::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float radius = getHeight() > 40 ? 6.0f : b.getHeight() * 0.5f;
    juce::Path clip;
    clip.addRoundedRectangle (b, radius);
    g.reduceClipRegion (clip);
    g.setColour (schemeColour (*this, colourKind));
    g.fillRect (b);
}

void Panel::resized()
{
    const int p = padding;
    content.setBounds (2 * p, p, juce::jmax (0, getWidth() - 4 * p), juce::jmax (0, getHeight() - 3 * p));
}

juce::Rectangle<float> Panel::getDesiredSize() const
{
    const auto inner = content.getDesiredSize();
    return { 0.0f, 0.0f, inner.getWidth() + 2.0f * (float) padding, inner.getHeight() + 2.0f * (float) padding };
}

//==============================================================================
PresetListHeaderContent::FilterSelector::FilterSelector()
    : juce::Button (juce::String()), gui::ThemeHolder (this),
      label (gui::TypefaceKind::button, "Filter", juce::String(), juce::Justification::centredLeft)
{
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    icon = gui::Icons::getDownArrowIcon();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Add or remove filters quickly");
    setWantsKeyboardFocus (false);
}

void PresetListHeaderContent::FilterSelector::setMode (Mode newMode)
{
    mode = newMode;
    icon = mode == Mode::open ? gui::Icons::getUpArrowIcon() : gui::Icons::getDownArrowIcon();
    repaint();
}

juce::Rectangle<float> PresetListHeaderContent::FilterSelector::getDesiredSize() const
{
    const auto l = label.getDesiredSize();
    return { 0.0f, 0.0f, l.getWidth() + 15.0f, l.getHeight() };
}

void PresetListHeaderContent::FilterSelector::resized()
{
    auto box = makeRow();
    box.items.add (juce::FlexItem (label)
                       .withWidth (label.getDesiredSize().getWidth())
                       .withMinHeight ((float) getHeight() - 6.0f)
                       .withAlignSelf (juce::FlexItem::AlignSelf::center)
                       .withMargin (3.0f));
    box.items.add (juce::FlexItem().withFlex (1.0f));
    box.performLayout (juce::Rectangle<int> (6, 0, getWidth() - 6, getHeight()).toFloat());
}

juce::Rectangle<float> PresetListHeaderContent::FilterSelector::getIconArea() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float m = juce::jmax (0.0f, juce::jmin (w - 2.0f, h));
    const float s = juce::jmax (0.0f, juce::jmin (8.0f, w - 2.0f, h));
    const juce::Rectangle<float> outer (w - 2.0f - m, (h - m) * 0.5f, m, m);
    return juce::Rectangle<float> (s, s).withCentre (outer.getCentre());
}

void PresetListHeaderContent::FilterSelector::paint (juce::Graphics& g)
{
    const auto base = schemeColour (*this, gui::ColourKind::control);
    const auto highlight = schemeColour (*this, gui::ColourKind::onControl);
    juce::Colour fill;
    if (! gui::isEnabledWithAncestors (*this))
    {
        fill = base.withAlpha ((juce::uint8) 0x33);
    }
    else
    {
        const auto& mouse = gui::getMouseState();
        fill = base.overlaidWith (gui::getStateOverlay (highlight, mouse.isMouseButtonDown (*this, true), mouse.isMouseOver (*this, true)));
    }
    const auto b = getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) * 0.5f);
    g.setColour (highlight);
    icon.draw (g, getIconArea());
}

//==============================================================================
PresetListHeaderContent::PresetListHeaderContent()
    : randomiseButton (gui::ButtonKind::iconToolbar, gui::Icons::getDiceIcon(), juce::String()),
      searchEditor (juce::String()),
      favouritesButton (gui::ButtonKind::iconToolbar, gui::Icons::getHeartIcon(), "Filter by your favourite sounds")
{
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (true);

    favouritesButton.setClickingTogglesState (true);
    gui::setColours (favouritesButton, { { gui::ColourKind::buttonText, schemeColour (*this, gui::ColourKind::alert) },
                                         { gui::ColourKind::accent, schemeColour (*this, gui::ColourKind::control) } });

    locationFilterView.setTooltip ("Filter by preset location");
    dimensionsFilterView.setTooltip ("Filter by presets designed for" + juce::String::repeatedString (" ", 75)
                                     + "either MPE or Standard MIDI controllers");
    for (auto* v : { &locationFilterView, &dimensionsFilterView })
    {
        v->showsHeader = false;
        v->titleLabel.setVisible (false);
        v->summaryChip.setVisible (false);
        v->headerButton.setVisible (false);
        v->padding = 0;
        v->margin = 0.0f;
        v->gap = 6;
    }

    addAndMakeVisible (randomiseButton);
    addAndMakeVisible (searchEditor);
    addAndMakeVisible (favouritesButton);
    addChildComponent (locationFilterView);
    addAndMakeVisible (dimensionsFilterView);
    addAndMakeVisible (filterSelector);
}

void PresetListHeaderContent::resized()
{
    const float h = std::ceil (randomiseButton.getDesiredSize().getHeight());
    juce::Grid grid;
    grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    grid.rowGap = juce::Grid::Px (6);

    auto addRow = [&] (juce::GridItem item) {
        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Px (h)));
        grid.items.add (item);
    };
    addRow (juce::GridItem());
    const bool rowB = filterSelector.isVisible();
    if (rowB)
        addRow (juce::GridItem());
    if (dimensionsFilterView.isVisible())
        addRow (juce::GridItem (dimensionsFilterView).withMargin (juce::GridItem::Margin (0.0f, 3.0f, 0.0f, 3.0f)));
    if (locationFilterView.isVisible())
        addRow (juce::GridItem (locationFilterView).withMargin (juce::GridItem::Margin (0.0f, 3.0f, 0.0f, 3.0f)));

    const juce::Rectangle<int> area (3, 6, juce::jmax (0, getWidth() - 6), juce::jmax (0, getHeight() - 12));
    grid.performLayout (area);

    const auto rowA = juce::Rectangle<float> ((float) area.getX(), (float) area.getY(), (float) area.getWidth(), h);
    auto box = makeRow();
    const auto dice = randomiseButton.getDesiredSize(), heart = favouritesButton.getDesiredSize();
    const auto centre = juce::FlexItem::AlignSelf::center;
    const juce::FlexItem::Margin sides (0.0f, 3.0f, 0.0f, 3.0f);
    box.items.add (juce::FlexItem (randomiseButton).withWidth (dice.getWidth()).withHeight (h).withMinWidth (dice.getWidth()).withMinHeight (h).withAlignSelf (centre).withMargin (sides));
    box.items.add (juce::FlexItem (searchEditor).withFlex (1.0f).withMinWidth (searchEditor.getDesiredSize().getWidth()).withMinHeight (h).withAlignSelf (centre).withMargin (sides));
    box.items.add (juce::FlexItem (favouritesButton).withWidth (heart.getWidth()).withHeight (h).withMinWidth (heart.getWidth()).withMinHeight (h).withAlignSelf (centre).withMargin (sides));
    box.performLayout (rowA);

    if (rowB)
    {
        auto selectorBox = makeRow();
        selectorBox.items.add (juce::FlexItem (filterSelector).withFlex (1.0f).withMinWidth (filterSelector.getDesiredSize().getWidth()).withMinHeight (h).withAlignSelf (centre).withMargin (sides));
        selectorBox.performLayout (rowA.translated (0.0f, h + 6.0f));
    }
}

juce::Rectangle<float> PresetListHeaderContent::getDesiredSize() const
{
    const float h = std::ceil (randomiseButton.getDesiredSize().getHeight());
    float height = 6.0f;
    for (auto* c : { (const juce::Component*) &randomiseButton, (const juce::Component*) &filterSelector,
                     (const juce::Component*) &dimensionsFilterView, (const juce::Component*) &locationFilterView })
        if (c->isVisible())
            height += h + 6.0f;
    return { 0.0f, 0.0f, -1.0f, height };
}

//==============================================================================
NoPresetsView::NoPresetsView()
    : titleLabel (gui::TypefaceKind::title, "No matching presets", juce::String(), juce::Justification::centred),
      messageLabel (gui::TypefaceKind::body, "Remove search filters to display presets", juce::String(), juce::Justification::centred),
      clearAllButton (gui::ButtonKind::contained, "Clear all filters", std::nullopt, juce::String())
{
    if (auto xml = juce::parseXML (noPresetsPicture))
        picture = juce::Drawable::createFromSVG (*xml);
    titleLabel.setLineMode (gui::Label::LineMode::multiLine);
    messageLabel.setLineMode (gui::Label::LineMode::multiLine);
    if (picture != nullptr)
        addAndMakeVisible (*picture);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (clearAllButton);
}

void NoPresetsView::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::center;
    const auto centre = juce::FlexItem::AlignSelf::center;
    if (picture != nullptr)
    {
        const auto b = picture->getDrawableBounds();
        box.items.add (juce::FlexItem (*picture).withWidth (b.getWidth()).withHeight (b.getHeight()).withAlignSelf (centre).withMargin (5.0f));
    }
    for (auto* l : { &titleLabel, &messageLabel })
        box.items.add (juce::FlexItem (*l).withWidth (160.0f).withHeight (l->getDesiredHeightForWidth (160.0f)).withAlignSelf (centre).withMargin (5.0f));
    const auto button = clearAllButton.getDesiredSize();
    box.items.add (juce::FlexItem (clearAllButton).withWidth (button.getWidth()).withHeight (button.getHeight()).withAlignSelf (centre).withMargin (10.0f));
    box.performLayout (juce::Rectangle<int> ((getWidth() - 160) / 2, 0, 160, getHeight()).toFloat());
    if (picture != nullptr)
        picture->setTransformToFit (picture->getBounds().toFloat(), juce::RectanglePlacement::centred);
}

//==============================================================================
PresetListWithHeader::PresetListWithHeader()
{
    for (auto* p : { &headerPanel, &soundpackPanel, &listPanel })
        p->padding = 0;
    headerPanel.colourKind = gui::ColourKind::divider;
    soundpackPanel.colourKind = gui::ColourKind::well;
    listPanel.colourKind = gui::ColourKind::well;
    addAndMakeVisible (headerPanel);
    addChildComponent (soundpackPanel);
    addAndMakeVisible (listPanel);
}

void PresetListWithHeader::resized()
{
    juce::Grid grid;
    grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    grid.rowGap = juce::Grid::Px (6);
    grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Px (std::ceil (headerPanel.getDesiredSize().getHeight()))));
    grid.items.add (juce::GridItem (headerPanel));
    if (soundpackPanel.isVisible())
    {
        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Px (std::ceil (soundpackPanel.getDesiredSize().getHeight()))));
        grid.items.add (juce::GridItem (soundpackPanel));
    }
    grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    grid.items.add (juce::GridItem (listPanel));
    grid.performLayout (getLocalBounds());
    header.resized();
}

//==============================================================================
BrowserView::BrowserView()
    : controls { listWithHeader.header.randomiseButton,
                 listWithHeader.header.favouritesButton,
                 listWithHeader.noPresetsView.clearAllButton,
                 listWithHeader.header.searchEditor,
                 listWithHeader.header.filterSelector,
                 listWithHeader.soundpackFilterView,
                 filtersPanel.engineView,
                 listWithHeader.header.locationFilterView,
                 listWithHeader.header.dimensionsFilterView,
                 listWithHeader.listView,
                 filtersPanel.getMoreSoundsButton }
{
    filtersPanelFrame.padding = 0;
    addChildComponent (filtersPanelFrame);
    addAndMakeVisible (listWithHeader);
}

void BrowserView::setKind (Kind newKind)
{
    kind = newKind;
    applyVisibility();
}

void BrowserView::applyVisibility()
{
    auto& header = listWithHeader.header;
    filtersPanelFrame.setVisible (kind == Kind::listAndFilters);
    listWithHeader.soundpackPanel.setVisible (showSoundpacks && kind == Kind::listOnly);
    header.filterSelector.setVisible (kind != Kind::listAndFilters && showFilterSelector);
    header.locationFilterView.setVisible ((kind == Kind::listAndFilters && showLocations) || alwaysShowLocations);
    listWithHeader.resized();
    resized();
}

void BrowserView::resized()
{
    juce::Grid grid;
    grid.rowGap = juce::Grid::Px (6);
    grid.columnGap = juce::Grid::Px (6);
    grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    if (kind == Kind::listOnly)
    {
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
        grid.items.add (juce::GridItem (listWithHeader));
    }
    else
    {
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (7)));
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (4)));
        grid.items.add (juce::GridItem (filtersPanelFrame));
        grid.items.add (juce::GridItem (listWithHeader));
    }
    grid.performLayout (getLocalBounds());
}

//==============================================================================
PresetTogglerView::PresetTogglerView()
    : nameLabel (gui::TypefaceKind::label, juce::String(), juce::String(), juce::Justification::centredLeft),
      previousButton (gui::ButtonKind::decrement, juce::String(), std::nullopt, juce::String()),
      nextButton (gui::ButtonKind::increment, juce::String(), std::nullopt, juce::String())
{
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
}

void PresetTogglerView::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (schemeColour (*this, gui::ColourKind::well));
    g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) * 0.5f);
}

void PresetTogglerView::resized()
{
    auto box = makeRow();
    box.items.add (juce::FlexItem().withWidth (6.0f));
    if (tagIcon != nullptr)
    {
        box.items.add (juce::FlexItem (*tagIcon).withWidth (16.0f).withHeight (16.0f).withAlignSelf (juce::FlexItem::AlignSelf::center));
        box.items.add (juce::FlexItem().withWidth (6.0f));
    }
    else
    {
        box.items.add (juce::FlexItem());
        box.items.add (juce::FlexItem());
    }
    box.items.add (juce::FlexItem (nameLabel).withFlex (1.0f).withAlignSelf (juce::FlexItem::AlignSelf::stretch));
    box.items.add (juce::FlexItem().withWidth (6.0f));
    for (auto* b : { &previousButton, &nextButton })
    {
        const auto d = b->getDesiredSize();
        box.items.add (juce::FlexItem (*b).withWidth (d.getWidth()).withHeight (d.getHeight()).withAlignSelf (juce::FlexItem::AlignSelf::center));
    }
    box.performLayout (juce::Rectangle<int> (3, 0, juce::jmax (0, getWidth() - 6), getHeight()).toFloat());
}

juce::Rectangle<float> PresetTogglerView::getDesiredSize() const
{
    return { 0.0f, 0.0f, 300.0f, juce::jmax (nameLabel.getDesiredSize().getHeight(), previousButton.getDesiredSize().getHeight()) + 6.0f };
}
} // namespace kavi::PresetBrowser
