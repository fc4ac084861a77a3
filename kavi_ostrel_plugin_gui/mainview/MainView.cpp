#include "kavi_ostrel_plugin_gui/mainview/MainView.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
namespace
{
template <typename Card>
gui::ThemeHolder* themeHolderOf (Card& card)
{
    return &card;
}
} // namespace

OstrelMainView::OstrelMainView()
    : tooltipCard (gui::BackgroundKind::card)
{

    addAndMakeVisible (browserCard);
    addAndMakeVisible (effectsCard);
    addAndMakeVisible (tooltipCard);
    addAndMakeVisible (topBar);
    addAndMakeVisible (drumsCard);

    gui::setColours (*themeHolderOf (effectsCard), { { gui::ColourKind::accent, EffectColours::vodiv } });

    setWantsKeyboardFocus (true);
    resized();

    drumsCard.gridGap = gap;
    drumsCard.resized();
}

OstrelMainView::~OstrelMainView() = default;

OstrelTooltipContent& OstrelMainView::getTooltipContent()
{
    return tooltipCard.content;
}

void OstrelMainView::lookAndFeelChanged()
{
    onLookAndFeelChanged();
}

void OstrelMainView::resized()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;
    using Px = juce::Grid::Px;

    juce::Grid grid;
    grid.templateColumns = { Track (Fr (20)), Track (Fr (21)), Track (Fr (21)) };
    grid.templateRows = { Track (Px (topBar.getDesiredSize().getHeight())), Track (Fr (11)), Track (Fr (6)), Track (Fr (2)) };
    grid.rowGap = Px (gap);
    grid.columnGap = Px (gap);
    grid.autoFlow = juce::Grid::AutoFlow::column;

    auto item = [] (juce::Component& c, int columns, int rows) {
        juce::GridItem i (c);
        i.column.start = juce::GridItem::Span (columns);
        i.row.start = juce::GridItem::Span (rows);
        return i;
    };

    grid.items = { item (topBar, 3, 1), item (browserCard, 1, 2), item (tooltipCard, 1, 1),
                   item (drumsCard, 2, 1), item (effectsCard, 2, 2) };

    const int inset = (int) gap;
    grid.performLayout ({ inset, inset, juce::jmax (0, getWidth() - 2 * inset), juce::jmax (0, getHeight() - 2 * inset) });
}
} // namespace kavi
