#pragma once

// The picture of the connected controller units: one cluster view per group
// of units that share a master, each unit drawn by a CubelView at its place
// in the cluster. The view is passive: the topology controller fills it and
// marks its pictures.

#include "kavi_cubels_gui/CubelsTopologyModel.h"

#include <memory>

namespace kavi
{
/** A unit picture of the topology view: a CubelView that also shows the
    unit's hint as its tooltip, a ring in the highlight colour while the unit
    can be chosen, a dot while this instance holds the unit and a white ring
    while the unit is touched. */
class TopologyCubelView : public CubelView,
                          public juce::SettableTooltipClient
{
public:
    explicit TopologyCubelView (const KHWDProtocol::Info& info);

    /** Transparent: no ring. */
    void setHighlight (juce::Colour colour);
    void setActive (bool isActive);
    void setTouched (bool isTouched);

    juce::Colour getHighlight() const noexcept { return highlight; }
    bool isActive() const noexcept { return active; }
    bool isTouched() const noexcept { return touched; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour highlight;
    bool active = false;
    bool touched = false;
};

class CubelsTopologyView : public juce::Component
{
public:
    /** The units of one master, placed by their areas. */
    class ClusterView : public juce::Component
    {
    public:
        explicit ClusterView (unsigned long long masterUid) : master (masterUid) {}

        void resized() override;

        unsigned long long getMasterUid() const noexcept { return master; }
        juce::OwnedArray<TopologyCubelView> units;

    private:
        unsigned long long master;
    };

    /** The largest side a unit picture is drawn at, in pixels. */
    static constexpr float maxUnitSide = 96.0f;

    CubelsTopologyView();
    ~CubelsTopologyView() override;

    /** Shows the clusters. When the same units stand in the same clusters as
        before, the pictures are kept (only laid out again); otherwise they
        are built anew, hidden until the controller has marked them. Returns
        whether they were built anew. */
    bool showClusters (const std::vector<CubelsTopologyModel::Cluster>& clusters);

    TopologyCubelView* findCubelView (unsigned long long uid) const;
    juce::Array<TopologyCubelView*> getCubelViews() const;
    const juce::OwnedArray<ClusterView>& getClusterViews() const noexcept { return clusterViews; }

    void resized() override;

private:
    juce::OwnedArray<ClusterView> clusterViews;

    JUCE_DECLARE_NON_COPYABLE (CubelsTopologyView)
};
} // namespace kavi
