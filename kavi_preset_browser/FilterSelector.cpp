#include "kavi_preset_browser/FilterSelector.h"

#include <cmath>

namespace kavi
{
namespace
{
juce::Colour colourOf (const gui::ThemeHolder& holder, gui::ColourKind kind)
{
    if (auto colours = holder.getScheme<gui::ColourScheme>())
        return colours->get (kind);
    return {};
}
} // namespace

//==============================================================================
FilterSelectorView::FilterGroup::Item::Item (const juce::String& itemName) : name (itemName)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FilterSelectorView::FilterGroup::Item::mouseUp (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.getDistanceFromDragStart()) > 14)
        return;
    selected = ! selected;
    repaint();
    if (onToggle)
        onToggle (name, selected);
}

void FilterSelectorView::FilterGroup::Item::paint (juce::Graphics& g)
{
    const bool enabled = gui::isEnabledWithAncestors (*this);
    auto content = colourOf (*this, gui::ColourKind::text);
    if (! enabled)
        content = content.withAlpha ((juce::uint8) 0x33);

    const auto b = getLocalBounds().toFloat();
    if (selected)
    {
        g.setColour (selectedColour);
        g.fillRoundedRectangle (b, 6.0f);
    }
    else if (unselectedColourKind.has_value())
    {
        g.setColour (colourOf (*this, *unselectedColourKind));
        g.fillRoundedRectangle (b, 6.0f);
    }

    const auto& mouse = gui::getMouseState();
    if (! enabled)
    {
        if (mouse.isMouseOver (*this, true) || mouse.isMouseButtonDown (*this, true))
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
            g.fillRoundedRectangle (b, 6.0f);
        }
    }
    else
    {
        const auto overlay = gui::getStateOverlay (content, mouse.isMouseButtonDown (*this, true), mouse.isMouseOver (*this, true));
        if (! overlay.isTransparent())
        {
            g.setColour (overlay);
            g.fillRoundedRectangle (b, 6.0f);
        }
    }

    g.setColour (content);
    g.setOpacity (selected ? 1.0f : 0.3f);
    drawContents (g, { 5.0f, 5.0f, juce::jmax (0.0f, b.getWidth() - 10.0f), juce::jmax (0.0f, b.getHeight() - 10.0f) });
}

FilterSelectorView::FilterGroup::TextAndIconItem::TextAndIconItem (const juce::String& itemName, gui::Icon itemIcon)
    : Item (itemName), icon (std::move (itemIcon))
{
    if (auto typefaces = getScheme<gui::TypefaceScheme>())
        typeface = typefaces->get (gui::TypefaceKind::button);
}

void FilterSelectorView::FilterGroup::TextAndIconItem::drawContents (juce::Graphics& g, const juce::Rectangle<float>& r)
{
    const auto text = typeface.apply (name);
    const float t = juce::jmin (0.08f * r.getHeight(), 5.0f);
    const float u = juce::jmax (r.getHeight() - 2.0f * t, 0.0f);
    const float h = juce::jmin (u, typeface.font.getHeight());
    g.setFont (typeface.font);
    g.drawText (text, juce::Rectangle<float> (r.getX(), r.getY() + t + u - h + typeface.yOffset, juce::jmax (r.getWidth(), 0.0f), h),
                juce::Justification::centred, false);
    const float side = 0.6f * juce::jmin (r.getWidth(), u - h);
    if (side > 0.0f)
        icon.draw (g, juce::Rectangle<float> (side, side).withCentre (juce::Rectangle<float> (r.getX(), r.getY() + t, r.getWidth(), u - h).getCentre()));
}

//==============================================================================
FilterSelectorView::FilterGroup::FilterGroup (const juce::String& title, LayoutKind kind, int columns)
    : titleLabel (gui::TypefaceKind::headingCaps, title, juce::String(), juce::Justification::centred), layoutKind (kind), maxColumns (columns)
{
    addAndMakeVisible (titleLabel);
}

int FilterSelectorView::FilterGroup::getNumColumns() const
{
    const int n = juce::jmin ((int) items.size(), maxColumns);
    return n < 6 ? n : 5;
}

int FilterSelectorView::FilterGroup::getNumRows() const
{
    const int columns = getNumColumns();
    return columns == 0 ? 0 : ((int) items.size() + columns - 1) / columns;
}

void FilterSelectorView::FilterGroup::resized()
{
    const float s = spacing.value_or (8.0f);
    const int p = (int) s / 2;
    const int g = gap.value_or (gridGap);
    int R = juce::jmax (0, getHeight());
    R = juce::jmax (0, R - p - g);
    const int t = juce::jmin ((int) std::ceil (titleLabel.getDesiredSize().getHeight()), R);
    titleLabel.setBounds (p, g, getWidth() - 2 * p, t);
    R -= t;
    const int g2 = juce::jmin (g, R);

    juce::Grid grid;
    const int columns = getNumColumns();
    const int rows = getNumRows();
    for (int i = 0; i < columns; ++i)
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    for (int i = 0; i < rows; ++i)
        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    const int gapPx = spacing.has_value() ? (int) *spacing : 4;
    grid.columnGap = juce::Grid::Px (gapPx);
    grid.rowGap = juce::Grid::Px (gapPx);
    if (columns > 0)
        for (auto& item : items)
            grid.items.add (juce::GridItem (*item));
    grid.performLayout (juce::Rectangle<int> (p, t + g + g2, getWidth() - 2 * p, R - g2));
}

juce::Rectangle<float> FilterSelectorView::FilterGroup::getDesiredSize() const
{
    const int columns = getNumColumns();
    if (columns == 0)
        return {};
    const float W = width.has_value() ? *width - 8.0f : 152.0f;
    const float itemHeight = layoutKind == LayoutKind::itemDesiredHeight ? items.front()->getDesiredSize().getHeight()
                                                                         : (W - (4.0f * (float) columns + 8.0f)) / (float) columns;
    const int g = gap.value_or (gridGap);
    const float height = (itemHeight + 4.0f) * (float) getNumRows() + 2.0f * (float) g + titleLabel.getDesiredSize().getHeight();
    return { 0.0f, 0.0f, W, height };
}

//==============================================================================
FilterSelectorView::FilterSelectorView()
    : background (gui::BackgroundKind::card, this),
      clearButton (gui::ButtonKind::text, "Clear Filters", std::nullopt, "Clear selected filters")
{
    background.setVisible (false);
    addAndMakeVisible (clearButton);
}

void FilterSelectorView::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    juce::Path clip;
    clip.addRoundedRectangle (b, 12.0f);
    g.reduceClipRegion (clip);
    g.fillAll (colourOf (*this, gui::ColourKind::divider));
    const float band = juce::jmin (b.getHeight(), clearButton.getDesiredSize().getHeight());
    g.setColour (colourOf (*this, gui::ColourKind::control));
    g.fillRect (b.withTop (b.getBottom() - band));
}

void FilterSelectorView::resized()
{
    const int W = juce::jmax (0, getWidth() - 8), H = juce::jmax (0, getHeight() - 4);
    const int b = juce::jmin ((int) std::ceil (clearButton.getDesiredSize().getHeight()), H);
    clearButton.setBounds (4, getHeight() - b, W, b);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    for (auto& group : groups)
    {
        const auto d = group->getDesiredSize();
        box.items.add (juce::FlexItem (*group)
                           .withWidth (d.getWidth())
                           .withHeight (d.getHeight())
                           .withMinWidth (d.getWidth())
                           .withMinHeight (d.getHeight())
                           .withFlex (0.0f, 1.0f)
                           .withAlignSelf (juce::FlexItem::AlignSelf::center));
    }
    box.performLayout (juce::Rectangle<int> (4, 4, W, H - b).toFloat());
}

juce::Rectangle<float> FilterSelectorView::getDesiredSize() const
{
    float width = 0.0f, height = 0.0f;
    for (auto& group : groups)
    {
        const auto d = group->getDesiredSize();
        width = juce::jmax (width, d.getWidth());
        height += d.getHeight();
    }
    return { 0.0f, 0.0f, width + 8.0f, height + clearButton.getDesiredSize().getHeight() + 4.0f };
}

//==============================================================================
FilterSelectorController::FilterSelectorController (FilterSelectorView& v,
                                                    SoundLibrary& library,
                                                    Analytics& analytics,
                                                    PresetList::DataSource& dataSource,
                                                    std::optional<float> width,
                                                    const juce::String& prefix)
    : view (v), synchroniser (library, dataSource, filterData), analyticsPrefix (prefix)
{
    addBigTagGroup (analytics, filterData.instrument, "Filter by specific instrument types", 3);

    for (auto& group : view.groups)
        group->width = width;
    view.resized();

    view.clearButton.onClick = [this, &analytics] {
        filterData.engine.clearSelection();
        filterData.instrument.clearSelection();
        filterData.source.clearSelection();
        filterData.soundType.clearSelection();
        analytics.logEvent (analyticsPrefix + "_browser_clear_all_clicked", { PresetBrowser::Tracking::makePair ("browser_view_type", "minimised") }, {});
    };
}

FilterSelectorController::~FilterSelectorController()
{
    view.groups.clear();
    view.clearButton.onClick = nullptr;
    connections.clear();
}

template <typename Factory>
FilterSelectorView::FilterGroup* FilterSelectorController::addGroup (Analytics& analytics, PresetBrowser::FilterData::Group& group,
                                                                     const juce::String& tooltip, Factory factory,
                                                                     FilterSelectorView::FilterGroup::LayoutKind layoutKind, int maxColumns)
{
    if (group.getItems().size() < 2)
        return nullptr;

    const auto selected = group.getSelected();
    auto newGroup = std::make_unique<FilterSelectorView::FilterGroup> (group.getName(), layoutKind, maxColumns);
    auto* groupView = newGroup.get();
    groupView->setTooltip (tooltip);
    groupView->onItemClicked = [this, &group, &analytics] (juce::StringRef name) {
        group.toggleItem (name);
        const auto g = group.getName().toLowerCase();
        juce::StringArray names;
        for (auto& n : group.getSelected())
            names.add (n);
        analytics.logEvent (analyticsPrefix + "_browser_" + g + "_filtered",
                            { PresetBrowser::Tracking::makePair ("preset_browser_" + g + "_selected",
                                                                 names.isEmpty() ? juce::String ("none") : names.joinIntoString ("|")),
                              PresetBrowser::Tracking::makePair ("browser_view_type", "minimised") },
                            {});
    };
    view.addAndMakeVisible (*groupView);
    view.groups.push_back (std::move (newGroup));

    for (auto& item : group.getItems())
        factory (*groupView, item);

    auto mark = [groupView] (const std::vector<juce::String>& names) {
        for (auto& item : groupView->items)
        {
            const bool shouldBeSelected = std::find (names.begin(), names.end(), item->name) != names.end();
            if (item->selected != shouldBeSelected)
            {
                item->selected = shouldBeSelected;
                item->repaint();
            }
        }
    };
    mark (selected);
    connections.emplace_back (group.selectionChanged.connect (mark));
    return groupView;
}

void FilterSelectorController::addBigTagGroup (Analytics& analytics, PresetBrowser::FilterData::Group& group, juce::String tooltip, int maxColumns)
{
    auto* added = addGroup (
        analytics, group, tooltip,
        [] (FilterSelectorView::FilterGroup& groupView, const PresetBrowser::FilterData::Item& item) {
            const auto tag = PresetBrowser::FilterTagData::getDataForTag (item.name);
            groupView.addItem<FilterSelectorView::FilterGroup::TextAndIconItem> (item.name, tag.icon, tag.colour, item.tooltip);
        },
        FilterSelectorView::FilterGroup::LayoutKind::squareItems, maxColumns);
    if (added != nullptr)
    {
        added->spacing = 10.0f;
        added->gap = 8;
    }
}
} // namespace kavi
