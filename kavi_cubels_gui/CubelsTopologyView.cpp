#include "kavi_cubels_gui/CubelsTopologyView.h"

#include <cmath>

namespace kavi
{
namespace
{
bool sameUnit (const KHWDProtocol::Info& a, const KHWDProtocol::Info& b)
{
    return a.uid == b.uid && a.masterUid == b.masterUid && a.type == b.type && a.area == b.area
           && a.rotation == b.rotation && a.name == b.name && a.cubelVersion == b.cubelVersion && a.isCharging == b.isCharging;
}
} // namespace

TopologyCubelView::TopologyCubelView (const KHWDProtocol::Info& unit) : CubelView (unit) {}

void TopologyCubelView::setHighlight (juce::Colour colour)
{
    if (colour != highlight)
    {
        highlight = colour;
        repaint();
    }
}

void TopologyCubelView::setActive (bool isActive)
{
    if (isActive != active)
    {
        active = isActive;
        repaint();
    }
}

void TopologyCubelView::setTouched (bool isTouched)
{
    if (isTouched != touched)
    {
        touched = isTouched;
        repaint();
    }
}

void TopologyCubelView::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (2.0f);
    const bool assignable = ! highlight.isTransparent();

    // The unit's body, then its role mark (colour and picture) over it.
    g.setColour (juce::Colour (0xff2a2d38).withMultipliedAlpha (assignable ? 1.0f : 0.5f));
    g.fillRoundedRectangle (body, 6.0f);
    CubelView::paint (g);

    if (assignable)
    {
        g.setColour (highlight);
        g.drawRoundedRectangle (body.reduced (0.75f), 6.0f, 1.5f);
    }

    if (touched)
    {
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawRoundedRectangle (body.reduced (3.0f), 5.0f, 2.0f);
    }

    if (active)
    {
        const float d = juce::jmax (3.0f, body.getWidth() * 0.08f);
        g.setColour (juce::Colours::white.withAlpha (0.7f));
        g.fillEllipse (body.getRight() - 2.0f * d, body.getBottom() - 2.0f * d, d, d);
    }
}

//==============================================================================
void CubelsTopologyView::ClusterView::resized()
{
    if (units.isEmpty())
        return;

    // Every unit at its area in the cluster's grid; a cluster in which some
    // unit has no usable area shows its units side by side instead.
    std::vector<juce::Rectangle<float>> cells;
    const bool allPlaced = std::all_of (units.begin(), units.end(), [] (const TopologyCubelView* u) { return ! u->getInfo().area.isEmpty(); });
    for (int i = 0; i < units.size(); ++i)
        cells.push_back (allPlaced ? units[i]->getInfo().area.toFloat() : juce::Rectangle<float> ((float) i, 0.0f, 1.0f, 1.0f));

    auto grid = cells.front();
    float largest = 0.0f;
    for (const auto& cell : cells)
    {
        grid = grid.getUnion (cell);
        largest = juce::jmax (largest, cell.getWidth(), cell.getHeight());
    }

    const auto area = getLocalBounds().toFloat();
    const float scale = juce::jmax (0.0f, juce::jmin (area.getWidth() / grid.getWidth(), area.getHeight() / grid.getHeight(),
                                                      maxUnitSide / largest));
    const float x0 = area.getCentreX() - 0.5f * grid.getWidth() * scale - grid.getX() * scale;
    const float y0 = area.getCentreY() - 0.5f * grid.getHeight() * scale - grid.getY() * scale;

    for (int i = 0; i < units.size(); ++i)
    {
        const auto& c = cells[(size_t) i];
        units[i]->setBounds (juce::Rectangle<float> (x0 + c.getX() * scale, y0 + c.getY() * scale, c.getWidth() * scale, c.getHeight() * scale)
                                 .toNearestInt());
    }
}

//==============================================================================
CubelsTopologyView::CubelsTopologyView() = default;
CubelsTopologyView::~CubelsTopologyView() = default;

bool CubelsTopologyView::showClusters (const std::vector<CubelsTopologyModel::Cluster>& clusters)
{
    bool same = (size_t) clusterViews.size() == clusters.size();
    for (size_t c = 0; same && c < clusters.size(); ++c)
    {
        const auto& units = clusters[c].units;
        const auto* view = clusterViews[(int) c];
        same = view->getMasterUid() == clusters[c].masterUid && (size_t) view->units.size() == units.size();
        for (size_t u = 0; same && u < units.size(); ++u)
            same = sameUnit (view->units[(int) u]->getInfo(), units[u].info);
    }

    if (! same)
    {
        clusterViews.clear();
        for (const auto& cluster : clusters)
        {
            auto* view = clusterViews.add (new ClusterView (cluster.masterUid));
            // Hidden until the controller has marked them, so that a new
            // picture never changes its cursor while shown.
            for (const auto& unit : cluster.units)
                view->addChildComponent (view->units.add (new TopologyCubelView (unit.info)));
            addAndMakeVisible (view);
        }
    }

    resized();
    return ! same;
}

TopologyCubelView* CubelsTopologyView::findCubelView (unsigned long long uid) const
{
    for (auto* cluster : clusterViews)
        for (auto* unit : cluster->units)
            if (unit->getInfo().uid == uid)
                return unit;
    return nullptr;
}

juce::Array<TopologyCubelView*> CubelsTopologyView::getCubelViews() const
{
    juce::Array<TopologyCubelView*> all;
    for (auto* cluster : clusterViews)
        for (auto* unit : cluster->units)
            all.add (unit);
    return all;
}

void CubelsTopologyView::resized()
{
    const int n = clusterViews.size();
    if (n == 0)
        return;

    // The clusters in a grid of nearly square cells.
    const int columns = (int) std::ceil (std::sqrt ((double) n));
    const int rows = (n + columns - 1) / columns;
    const auto bounds = getLocalBounds().reduced (4);
    const float w = (float) bounds.getWidth() / (float) columns;
    const float h = (float) bounds.getHeight() / (float) rows;

    for (int i = 0; i < n; ++i)
    {
        const auto cell = juce::Rectangle<float> ((float) bounds.getX() + (float) (i % columns) * w,
                                                  (float) bounds.getY() + (float) (i / columns) * h, w, h);
        clusterViews[i]->setBounds (cell.reduced (4.0f).toNearestInt());
        clusterViews[i]->resized(); // also when the bounds stayed: the units may be new
    }
}
} // namespace kavi
