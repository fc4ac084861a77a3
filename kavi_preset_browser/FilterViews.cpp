#include "kavi_preset_browser/FilterViews.h"

#include "kavi_gui/Icons.h"

#include <cmath>

namespace kavi::PresetBrowser
{
SummaryChip::DiscardButton::DiscardButton() : gui::ThemeHolder (this)
{
    icon.path = gui::Icons::getCloseIcon().path;
    icon.stroke = false;
    icon.placement = juce::RectanglePlacement::centred;
    icon.verticalOffset = 0.0f;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
}

void SummaryChip::DiscardButton::paint (juce::Graphics& g)
{
    auto colours = getScheme<gui::ColourScheme>();
    if (colours == nullptr)
        return;
    const auto base = colours->get (gui::ColourKind::control);
    const auto text = colours->get (gui::ColourKind::text);
    juce::Colour fill;
    if (! gui::isEnabledWithAncestors (*this))
    {
        fill = base.withAlpha ((juce::uint8) 0x33);
    }
    else
    {
        const auto& mouse = gui::getMouseState();
        fill = base.overlaidWith (gui::getStateOverlay (text, mouse.isMouseButtonDown (*this, false), mouse.isMouseOver (*this, false)));
    }
    const auto b = getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) / 2.0f);
    const float c = 0.35f * b.getHeight();
    g.setColour (text);
    icon.draw (g, { c, c, juce::jmax (0.0f, b.getWidth() - 2 * c), juce::jmax (0.0f, b.getHeight() - 2 * c) });
}

SummaryChip::SummaryChip() : countLabel (gui::TypefaceKind::button, juce::String(), juce::String(), juce::Justification::centred)
{
    countLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (countLabel);
    addAndMakeVisible (discardButton);
    discardButton.addMouseListener (this, false);
}

SummaryChip::~SummaryChip() { discardButton.removeMouseListener (this); }

void SummaryChip::setTooltip (const juce::String& newTooltip)
{
    gui::ThemeHoldingComponent::setTooltip (newTooltip);
    discardButton.setTooltip (newTooltip);
}

void SummaryChip::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &discardButton && juce::roundToInt (e.getDistanceFromDragStart()) <= 14)
        discardButton.clicked();
}

void SummaryChip::paint (juce::Graphics& g)
{
    auto colours = getScheme<gui::ColourScheme>();
    const auto b = getLocalBounds().toFloat();
    g.setColour (fillColour.has_value() ? *fillColour : (colours != nullptr ? colours->get (gui::ColourKind::item) : juce::Colour()));
    g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) / 2.0f);
}

void SummaryChip::resized()
{
    const int s = juce::jmin (getWidth(), getHeight());
    discardButton.setBounds (getWidth() - s, 0, s, getHeight());
    countLabel.setBounds (4, 0, juce::jmax (0, getWidth() - s - 4), getHeight());
}

juce::Rectangle<float> SummaryChip::getDesiredSize() const
{
    const auto l = countLabel.getDesiredSize();
    return { 0.0f, 0.0f, l.getWidth() + l.getHeight() + 24.0f, l.getHeight() + 8.0f };
}

//==============================================================================
FilterView::FilterView (const juce::String& title)
    : titleLabel (gui::TypefaceKind::body, title, juce::String(), juce::Justification::centredLeft)
{
    summaryChip.setTooltip ("Clear filter selection");
    discardConnection = summaryChip.discardButton.clicked.connect ([this] { clearClicked(); });
    if (title.isNotEmpty())
        addAndMakeVisible (titleLabel);
    addAndMakeVisible (headerButton);
    addChildComponent (summaryChip);
}

FilterView::~FilterView() = default;

void FilterView::setSelected (const std::vector<juce::String>& names)
{
    // Names that no item carries (a filter value the list cannot show) are not counted.
    const auto count = (int) std::count_if (names.begin(), names.end(), [this] (const juce::String& n) { return carriesItem (n); });
    summaryChip.countLabel.setText (juce::String (count));
    summaryChip.setVisible (count > 0 && showsHeader);
    resized();
    updateSelectedItems (names);
}

float FilterView::getHeaderElementsHeight() const
{
    return juce::jmax (titleLabel.getDesiredSize().getHeight(), summaryChip.getDesiredSize().getHeight(), headerButton.getDesiredSize().getHeight());
}

void FilterView::prepareItem (FilterItem& item)
{
    const auto itemName = item.name;
    item.onClick = [this, itemName] { itemClicked (itemName); };
}

void FilterView::applySelection (FilterItem& item, const std::vector<juce::String>& names)
{
    const bool shouldBeSelected = std::find (names.begin(), names.end(), item.name) != names.end();
    if (shouldBeSelected == item.selected)
        return;
    item.selected = shouldBeSelected;
    item.selectionChanged();
    if (item.isShowing())
        item.repaint();
}

namespace
{
juce::FlexBox makeHeaderBox (FilterView& view, float m, bool withTitle)
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    const auto stretch = juce::FlexItem::AlignSelf::stretch;
    if (withTitle)
        box.items.add (juce::FlexItem (view.titleLabel).withWidth (view.titleLabel.getDesiredSize().getWidth()).withFlex (0.0f, 1.0f).withMargin (m).withAlignSelf (stretch));
    box.items.add (juce::FlexItem (view.summaryChip)
                       .withWidth (view.summaryChip.getDesiredSize().getWidth())
                       .withFlex (0.0f, 1.0f)
                       .withMargin (juce::FlexItem::Margin (2.0f, m, 2.0f, m))
                       .withAlignSelf (stretch));
    if (withTitle)
    {
        box.items.add (juce::FlexItem().withFlex (1.0f, 1.0f));
        box.items.add (juce::FlexItem (view.headerButton).withWidth (view.headerButton.getDesiredSize().getWidth()).withFlex (0.0f, 1.0f).withMargin (m).withAlignSelf (stretch));
    }
    return box;
}
} // namespace

//==============================================================================
SimpleFilterView::SimpleFilterView (const juce::String& title, int rows) : FilterView (title), numRows (juce::jmax (1, rows)) {}

SimpleFilterView::~SimpleFilterView() { items.clear(); }

void SimpleFilterView::addItem (std::unique_ptr<FilterItem> item)
{
    jassert (item != nullptr);
    if (item == nullptr)
        return;
    prepareItem (*item);
    addAndMakeVisible (*item);
    items.push_back (std::move (item));
}

void SimpleFilterView::clearItemComponents() { items.clear(); }

void SimpleFilterView::updateSelectedItems (const std::vector<juce::String>& names)
{
    for (auto& item : items)
        applySelection (*item, names);
}

bool SimpleFilterView::carriesItem (const juce::String& itemName) const
{
    return std::any_of (items.begin(), items.end(), [&itemName] (auto& item) { return item->name == itemName; });
}

juce::Rectangle<float> SimpleFilterView::getDesiredSize() const
{
    const float header = showsHeader ? (float) (int) (2 * margin + getHeaderElementsHeight()) : 0.0f;
    const float itemHeight = items.empty() ? 0.0f : items.front()->getDesiredHeight();
    return { 0.0f, 0.0f, -1.0f, 2.0f * (float) padding + 2.0f * margin + header + itemHeight };
}

void SimpleFilterView::resized()
{
    const float m = margin;
    const int M = (int) m, P = padding;
    int y = P;
    const int W = juce::jmax (0, getWidth() - 2 * P);
    int H = juce::jmax (0, getHeight() - 2 * P);

    if (titleLabel.isVisible() || summaryChip.isVisible() || headerButton.isVisible())
    {
        int h0 = showsHeader ? (int) (2 * m + getHeaderElementsHeight()) : 0;
        h0 = juce::jmin (h0, H);
        makeHeaderBox (*this, m, true).performLayout (juce::Rectangle<int> (P + M, P, juce::jmax (0, W - M), h0).toFloat());
        y += h0;
        H -= h0;
    }

    juce::Grid grid;
    const int count = (int) items.size();
    const int columns = (count + numRows - 1) / numRows;
    for (int r = 0; r < numRows && columns > 0; ++r)
        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    for (int c = 0; c < columns; ++c)
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    grid.rowGap = juce::Grid::Px (gap);
    grid.columnGap = juce::Grid::Px (gap);
    for (auto& item : items)
        grid.items.add (juce::GridItem (*item).withMargin (juce::GridItem::Margin (m)));
    grid.performLayout (juce::Rectangle<int> (P, y, W, H));
}

//==============================================================================
ScrollableFilterView::FlexFilterItem::FlexFilterItem (ScrollableFilterView& ownerView, std::unique_ptr<FilterItem> itemToWrap)
    : owner (ownerView), item (std::move (itemToWrap))
{
    if (item != nullptr)
        addAndMakeVisible (*item);
}

void ScrollableFilterView::FlexFilterItem::resized()
{
    if (item != nullptr)
        item->setBounds (getLocalBounds());
}

juce::FlexItem ScrollableFilterView::FlexFilterItem::getFlexItem() const
{
    const float aspect = item != nullptr ? item->getDesiredAspectRatio() : 1.0f;
    juce::FlexItem f;
    f.width = aspect * itemHeight;
    f.flexGrow = 0.0f;
    f.flexShrink = 1.0f;
    f.alignSelf = juce::FlexItem::AlignSelf::stretch;
    f.margin = juce::FlexItem::Margin (owner.margin);
    return f;
}

ScrollableFilterView::ScrollableFilterView (const juce::String& title, FilterViewType t) : FilterView (title), type (t)
{
    addAndMakeVisible (listPanel);
    summaryChip.setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
}

ScrollableFilterView::~ScrollableFilterView() { listPanel.clearItems(); }

void ScrollableFilterView::addItem (std::unique_ptr<FilterItem> item)
{
    jassert (item != nullptr);
    if (item == nullptr)
        return;
    prepareItem (*item);
    listPanel.addItem (new FlexFilterItem (*this, std::move (item)));
    listPanel.resized();
}

void ScrollableFilterView::clearItemComponents()
{
    listPanel.clearItems();
    listPanel.getContent().items.clear();
    listPanel.resized();
}

void ScrollableFilterView::refreshLayout() { listPanel.resized(); }

void ScrollableFilterView::updateSelectedItems (const std::vector<juce::String>& names)
{
    for (auto* wrapper : listPanel.getContent().items)
        if (wrapper->item != nullptr)
            applySelection (*wrapper->item, names);
}

bool ScrollableFilterView::carriesItem (const juce::String& itemName) const
{
    for (auto* wrapper : listPanel.getContent().items)
        if (wrapper->item != nullptr && wrapper->item->name == itemName)
            return true;
    return false;
}

juce::Rectangle<float> ScrollableFilterView::getDesiredSize() const
{
    const float m = margin;
    const float header = (type == FilterViewType::chipOnly || ! showsHeader) ? 0.0f : (float) (int) (2 * m + getHeaderElementsHeight());
    const auto& wrappers = listPanel.getContent().items;
    const float itemHeight = (wrappers.isEmpty() || wrappers.getFirst()->item == nullptr) ? 0.0f : wrappers.getFirst()->item->getDesiredHeight();
    return { 0.0f, 0.0f, -1.0f, header + 2 * m + 2.0f * (float) listPanel.getPadding() + itemHeight };
}

void ScrollableFilterView::resized()
{
    const float m = margin;
    const int M = (int) m, P = listPanel.getPadding();
    const int h0 = showsHeader ? (int) (2 * m + getHeaderElementsHeight()) : 0;
    int T = 0;

    if (type == FilterViewType::chipOnly)
    {
        makeHeaderBox (*this, m, false)
            .performLayout (juce::Rectangle<int> (3 * M, 3 * M, juce::jmax (0, getWidth() - 6 * M), juce::jmin (h0, juce::jmax (0, getHeight() - 6 * M))).toFloat());
    }
    else
    {
        T = juce::jmin (h0 + P, getHeight());
        makeHeaderBox (*this, m, true).performLayout (juce::Rectangle<int> (M + P, P, juce::jmax (0, getWidth() - 2 * (M + P)), juce::jmax (0, T - P)).toFloat());
    }

    const int R = getHeight() - T;
    const float itemHeight = (float) (R - listPanel.getViewport().getScrollBarThickness() - 2 * P);
    for (auto* wrapper : listPanel.getContent().items)
        wrapper->itemHeight = itemHeight;
    listPanel.setBounds (0, T, getWidth(), R);
}

//==============================================================================
FiltersPanelView::FiltersPanelView()
{
    addAndMakeVisible (engineView);
    addAndMakeVisible (scrollableInstrumentView);
    addAndMakeVisible (instrumentView);
    addAndMakeVisible (sourceView);
    addAndMakeVisible (soundpackView);

    for (auto* v : { &engineView, &sourceView, &instrumentView })
    {
        v->padding = 3;
        v->resized();
    }
    for (auto* v : { &scrollableInstrumentView, &soundpackView })
    {
        v->listPanel.setPadding (3);
        v->resized();
    }

    soundpackView.headerButton.setContent (&getMoreSoundsButton, false, true, true);
    soundpackView.resized();

    soundpackView.setVisible (true);
    scrollableInstrumentView.setVisible (true);
    instrumentView.setVisible (false);
    resized();
}

void FiltersPanelView::resized()
{
    juce::Grid grid;
    grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
    auto addRow = [&grid] (juce::Component& c, juce::Grid::TrackInfo track) {
        grid.templateRows.add (track);
        grid.items.add (juce::GridItem (c));
    };
    auto px = [] (const gui::DesiredSize& d) { return juce::Grid::TrackInfo (juce::Grid::Px (d.getDesiredSize().getHeight())); };

    addRow (engineView, px (engineView));
    addRow (sourceView, px (sourceView));
    if (soundpackView.isVisible())
    {
        addRow (scrollableInstrumentView, px (scrollableInstrumentView));
        addRow (soundpackView, juce::Grid::TrackInfo (juce::Grid::Fr (10)));
    }
    else
    {
        addRow (instrumentView, juce::Grid::TrackInfo (juce::Grid::Fr (17)));
    }
    grid.performLayout (getLocalBounds());
}
} // namespace kavi::PresetBrowser
