#pragma once

// Binds a topology view to the driver client: fills it from the topology
// model, marks each picture (lock, assignability, role mark, hint, activity,
// touches), turns a click on a picture into a choice (select mode) or a
// press-and-drag into a unit drag (drag-and-drop mode), and handles the lock
// and clear badges. Message thread only.

#include "kavi_cubels_gui/CubelsTopologyView.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace kavi
{
using CubelsTopologyInteractionType = CubelsTopologyModel::InteractionType;

class CubelsTopologyController : public juce::MouseListener,
                                 public KHWDClient::Listener
{
public:
    using UnitChosen = std::function<void (std::optional<unsigned long long>)>;
    using ClearRequested = std::function<void (unsigned long long)>;
    /** Starts a drag in a container: description, source picture and image. */
    using DragStarter = std::function<void (juce::DragAndDropContainer&, const juce::var&, juce::Component&, const juce::Image&)>;

    /** A click chooses a unit only when the mouse moved at most this far. */
    static constexpr int maxClickDistance = 14;
    /** A drag starts only after the button has been held longer than this. */
    static constexpr juce::int64 dragHoldMs = 150;
    /** The drag image's size relative to the picture. */
    static constexpr float dragImageScale = 0.25f;

    CubelsTopologyController (KHWDClient& client,
                              CubelsTopologyView& view,
                              UnitChosen onUnitChosen,
                              ClearRequested onClear,
                              juce::Array<Cubel::Type> assignableTypes,
                              juce::Array<Cubel::Type> lockableTypes,
                              juce::Array<CubelsTopologyAssignment> assignments,
                              CubelsTopologyInteractionType interaction,
                              juce::Colour highlightColour,
                              bool showLockBadges);
    ~CubelsTopologyController() override;

    /** Builds the pictures again from the client's device list. */
    void rebuildTopologyView();
    /** Every picture's lock type from the client, then laid out and repainted. */
    void refreshLocks();
    /** New role marks; pictures without one lose theirs. */
    void setCurrentAssignments (juce::Array<CubelsTopologyAssignment> assignments);

    const CubelsTopologyModel& getModel() const noexcept { return model; }
    CubelsTopologyView& getView() const noexcept { return view; }

    /** How a drag is started; the container's own drag by default. */
    DragStarter dragStarter;

    // juce::MouseListener
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    // KHWDClient::Listener
    void deviceActivated (KHWDProtocol::Info unit) override;
    void deviceDeactivated (KHWDProtocol::Info unit) override;
    void touchChanged (const CubelSurface::Touch& touch) override;

private:
    /** Shows the model in the view. */
    void updateView();
    void applyUnit (TopologyCubelView& picture, const CubelsTopologyModel::Unit& unit);
    void lockBadgeClicked (unsigned long long uid);
    /** The picture a mouse event is about; none for its badges. */
    TopologyCubelView* findPicture (const juce::MouseEvent& e) const;

    KHWDClient& client;
    CubelsTopologyView& view;
    UnitChosen onUnitChosen;
    ClearRequested onClear;
    CubelsTopologyInteractionType interaction;
    juce::Colour highlightColour;
    CubelsTopologyModel model;
    ScopedConnection modelConnection;
    std::map<unsigned long long, std::set<int>> touches;
    bool dragStartedForThisPress = false;

    JUCE_DECLARE_NON_COPYABLE (CubelsTopologyController)
};
} // namespace kavi
