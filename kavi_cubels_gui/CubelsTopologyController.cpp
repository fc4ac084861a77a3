#include "kavi_cubels_gui/CubelsTopologyController.h"

#include "kavi_cubels_gui/CubelDragTarget.h"
#include "kavi_gui/Theme.h"

namespace kavi
{
namespace
{
using LockType = CubelViewState::LockType;

juce::Colour lockedElsewhereColour (const juce::Component& component)
{
    if (auto theme = gui::ThemeHolder::findThemeFor (&component))
        if (auto colours = theme->find<gui::ColourScheme>())
            return colours->get (gui::ColourKind::alert);
    return juce::Colour (0xffe5484d);
}
} // namespace

CubelsTopologyController::CubelsTopologyController (KHWDClient& c,
                                                    CubelsTopologyView& v,
                                                    UnitChosen chosen,
                                                    ClearRequested clear,
                                                    juce::Array<Cubel::Type> assignableTypes,
                                                    juce::Array<Cubel::Type> lockableTypes,
                                                    juce::Array<CubelsTopologyAssignment> assignments,
                                                    CubelsTopologyInteractionType type,
                                                    juce::Colour highlight,
                                                    bool showLockBadges)
    : dragStarter ([] (juce::DragAndDropContainer& container, const juce::var& description, juce::Component& source, const juce::Image& image) {
          container.startDragging (description, &source, juce::ScaledImage (image), false);
      }),
      client (c),
      view (v),
      onUnitChosen (std::move (chosen)),
      onClear (std::move (clear)),
      interaction (type),
      highlightColour (highlight),
      model (client, std::move (assignableTypes), std::move (lockableTypes), type, showLockBadges)
{
    model.setCurrentAssignments (std::move (assignments));
    modelConnection = model.onChanged.connect ([this] { updateView(); });

    view.addMouseListener (this, true);
    client.addListener (this);
    updateView();
}

CubelsTopologyController::~CubelsTopologyController()
{
    modelConnection = Connection {};

    // The view outlives this controller (it is shown again by the next one):
    // nothing in it may call back here.
    for (auto* picture : view.getCubelViews())
    {
        picture->lockBadge.onClick = nullptr;
        picture->clearBadge.onClick = nullptr;
        picture->setTouched (false);
    }

    client.removeListener (this);
    view.removeMouseListener (this);
}

void CubelsTopologyController::rebuildTopologyView()
{
    model.rebuild();
}

void CubelsTopologyController::refreshLocks()
{
    model.refreshLocks();
}

void CubelsTopologyController::setCurrentAssignments (juce::Array<CubelsTopologyAssignment> assignments)
{
    model.setCurrentAssignments (std::move (assignments));
}

void CubelsTopologyController::updateView()
{
    view.showClusters (model.getClusters());

    std::set<unsigned long long> shown;
    for (const auto& cluster : model.getClusters())
        for (const auto& unit : cluster.units)
        {
            shown.insert (unit.info.uid);
            if (auto* picture = view.findCubelView (unit.info.uid))
                applyUnit (*picture, unit);
        }

    for (auto it = touches.begin(); it != touches.end();)
        it = shown.count (it->first) != 0 ? std::next (it) : touches.erase (it);
}

void CubelsTopologyController::applyUnit (TopologyCubelView& picture, const CubelsTopologyModel::Unit& unit)
{
    const auto uid = unit.info.uid;
    const bool marked = ! unit.colour.isTransparent() || unit.picture != nullptr;

    picture.setLockType (unit.lockType);
    picture.setAssignable (unit.assignable);
    picture.setAssignment (unit.colour, unit.picture);
    picture.setHighlight (unit.assignable ? highlightColour : juce::Colour());
    picture.setTooltip (unit.hint);
    picture.setActive (client.isActive (uid));
    picture.setTouched (touches.count (uid) != 0 && ! touches[uid].empty());

    picture.lockBadge.setClickingTogglesState (true);
    picture.lockBadge.setVisible (unit.showsLockBadge);
    const auto badgeColour = unit.lockType == LockType::lockedElsewhere ? lockedElsewhereColour (picture)
                                                                        : (marked ? unit.colour : highlightColour);
    picture.lockBadge.setColour (juce::ToggleButton::tickColourId, badgeColour);
    picture.lockBadge.setColour (juce::ToggleButton::tickDisabledColourId, badgeColour);
    // Set once per picture: a handler may run while the view is updated.
    if (! picture.lockBadge.onClick)
        picture.lockBadge.onClick = [this, uid] { lockBadgeClicked (uid); };

    picture.clearBadge.setVisible (marked);
    if (! picture.clearBadge.onClick)
        picture.clearBadge.onClick = [this, uid] {
            if (onClear)
                onClear (uid);
        };

    picture.resized();
    picture.repaint();
    picture.setVisible (true);
}

void CubelsTopologyController::lockBadgeClicked (unsigned long long uid)
{
    auto* picture = view.findCubelView (uid);
    if (picture == nullptr)
        return;

    // The badge has toggled already: on takes the lock, off takes the unit
    // and gives the lock up again.
    client.requestCubel (uid, true, true);
    if (! picture->lockBadge.getToggleState())
        client.requestCubel (uid, true, false);
}

TopologyCubelView* CubelsTopologyController::findPicture (const juce::MouseEvent& e) const
{
    for (auto* c = e.eventComponent; c != nullptr && c != &view; c = c->getParentComponent())
    {
        if (dynamic_cast<juce::Button*> (c) != nullptr)
            return nullptr;
        if (auto* picture = dynamic_cast<TopologyCubelView*> (c))
            return picture;
    }
    return nullptr;
}

void CubelsTopologyController::mouseDown (const juce::MouseEvent&)
{
    dragStartedForThisPress = false;
}

void CubelsTopologyController::mouseUp (const juce::MouseEvent& e)
{
    if (interaction != CubelsTopologyInteractionType::select)
        return;

    auto* picture = findPicture (e);
    if (picture == nullptr || e.getDistanceFromDragStart() > maxClickDistance)
        return;

    const auto uid = picture->getInfo().uid;
    if (model.canChoose (uid) && onUnitChosen)
        onUnitChosen (uid);
}

void CubelsTopologyController::mouseDrag (const juce::MouseEvent& e)
{
    if (interaction != CubelsTopologyInteractionType::dragAndDrop || dragStartedForThisPress)
        return;

    auto* picture = findPicture (e);
    if (picture == nullptr)
        return;

    const auto* unit = model.findUnit (picture->getInfo().uid);
    if (unit == nullptr || ! unit->assignable || e.getLengthOfMousePress() <= dragHoldMs)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (picture);
    if (container == nullptr)
        return;

    dragStartedForThisPress = true;
    const auto info = unit->info;
    if (! client.isActive (info.uid))
        client.requestCubel (info.uid, false, false);

    const auto description = CubelDragTarget::makeDragDescription (info);
    const auto image = picture->createComponentSnapshot (picture->getLocalBounds(), true, dragImageScale);
    if (dragStarter)
        dragStarter (*container, description, *picture, image);

    if (onUnitChosen)
        onUnitChosen (std::nullopt);
}

void CubelsTopologyController::deviceActivated (KHWDProtocol::Info unit)
{
    if (auto* picture = view.findCubelView (unit.uid))
        picture->setActive (client.isActive (unit.uid));
}

void CubelsTopologyController::deviceDeactivated (KHWDProtocol::Info unit)
{
    deviceActivated (unit);
}

void CubelsTopologyController::touchChanged (const CubelSurface::Touch& touch)
{
    auto* picture = view.findCubelView (touch.cubelUID);
    if (picture == nullptr)
        return;

    auto& held = touches[touch.cubelUID];
    if (touch.isTouchEnd)
        held.erase (touch.index);
    else
        held.insert (touch.index);
    picture->setTouched (! held.empty());
}
} // namespace kavi
