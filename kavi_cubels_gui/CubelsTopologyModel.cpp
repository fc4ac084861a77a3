#include "kavi_cubels_gui/CubelsTopologyModel.h"

namespace kavi
{
using LockType = CubelViewState::LockType;

const juce::String CubelView::lockTooltip { "Lock cubel control to this plugin instance" };
const juce::String CubelView::unlockTooltip { "Release cubel control of this plugin instance" };
const juce::String CubelView::lockedFromOutsideTooltip { "Cubel is currently locked to another instance. Click here to remove the lock. " };
const juce::String CubelView::clearTooltip { "Clear cubel assignment" };

CubelView::CubelView (const KHWDProtocol::Info& unit) : info (unit)
{
    lockBadge.setClickingTogglesState (false);
    clearBadge.setTooltip (clearTooltip);
    addAndMakeVisible (lockBadge);
    addAndMakeVisible (clearBadge);
    setLockType (LockType::notLocked);
}

void CubelView::setLockType (LockType type)
{
    lockType = type;
    lockBadge.setToggleState (type != LockType::notLocked, juce::dontSendNotification);
    switch (type)
    {
        case LockType::notLocked: lockBadge.setTooltip (lockTooltip); break;
        case LockType::lockedHere: lockBadge.setTooltip (unlockTooltip); break;
        case LockType::lockedElsewhere: lockBadge.setTooltip (lockedFromOutsideTooltip); break;
    }
    updateCursor();
    repaint();
}

void CubelView::setAssignable (bool isAssignable)
{
    assignable = isAssignable;
    updateCursor();
}

void CubelView::setAssignment (juce::Colour colour, juce::Drawable* picture)
{
    roleColour = colour;
    rolePicture = picture;
    repaint();
}

void CubelView::updateCursor()
{
    const auto clickable = assignable && lockType != LockType::lockedElsewhere;
    setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void CubelView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (roleColour.withMultipliedAlpha (assignable ? 1.0f : 0.4f));
    g.fillRoundedRectangle (bounds, 6.0f);
    if (rolePicture != nullptr)
        rolePicture->drawWithin (g, bounds.reduced (bounds.getWidth() * 0.25f), juce::RectanglePlacement::centred, 1.0f);
}

void CubelView::resized()
{
    const auto badge = juce::jmax (8, getWidth() / 5);
    clearBadge.setBounds (0, 0, badge, badge);
    lockBadge.setBounds (getWidth() - badge, 0, badge, badge);
}

//==============================================================================
const juce::String CubelsTopologyModel::selectHint { "Select cubel to assign it to this module" };
const juce::String CubelsTopologyModel::dragHint { "Drag and drop cubel onto an assignable module" };
const juce::String CubelsTopologyModel::notAssignableHint { "This cubel type is not assignable" };

CubelsTopologyModel::CubelsTopologyModel (KHWDClient& c,
                                          juce::Array<Cubel::Type> assignable,
                                          juce::Array<Cubel::Type> lockable,
                                          InteractionType type,
                                          bool showLocks)
    : client (c), assignableTypes (std::move (assignable)), lockableTypes (std::move (lockable)), interaction (type), showLockBadges (showLocks)
{
    client.addListener (this);
    rebuild();
}

CubelsTopologyModel::~CubelsTopologyModel()
{
    client.removeListener (this);
}

LockType CubelsTopologyModel::getLockType (const KHWDClient& c, unsigned long long uid)
{
    if (! c.isCubelLocked (uid))
        return LockType::notLocked;
    return c.activeCubels.contains (uid) ? LockType::lockedHere : LockType::lockedElsewhere;
}

void CubelsTopologyModel::applyAssignment (Unit& unit) const
{
    unit.colour = {};
    unit.picture = nullptr;
    for (const auto& assignment : assignments)
        if (assignment.uid == unit.info.uid)
        {
            unit.colour = assignment.colour;
            unit.picture = assignment.picture;
            break;
        }
}

void CubelsTopologyModel::rebuild()
{
    clusters.clear();

    for (const auto& info : client.getRemoteCubelInfos (client.getDeviceList()))
    {
        const auto master = info.masterUid != 0 ? info.masterUid : info.uid;

        auto cluster = std::find_if (clusters.begin(), clusters.end(), [master] (const Cluster& c) { return c.masterUid == master; });
        if (cluster == clusters.end())
        {
            clusters.push_back ({ master, {} });
            cluster = std::prev (clusters.end());
        }

        Unit unit;
        unit.info = info;
        unit.lockType = getLockType (client, info.uid);
        unit.assignable = assignableTypes.contains (info.type);
        unit.showsLockBadge = showLockBadges && lockableTypes.contains (info.type);
        unit.hint = ! unit.assignable ? notAssignableHint : (interaction == InteractionType::select ? selectHint : dragHint);
        applyAssignment (unit);
        cluster->units.push_back (unit);
    }

    onChanged();
}

void CubelsTopologyModel::refreshLocks()
{
    for (auto& cluster : clusters)
        for (auto& unit : cluster.units)
            unit.lockType = getLockType (client, unit.info.uid);
    onChanged();
}

void CubelsTopologyModel::setCurrentAssignments (juce::Array<CubelsTopologyAssignment> newAssignments)
{
    assignments = std::move (newAssignments);
    for (auto& cluster : clusters)
        for (auto& unit : cluster.units)
            applyAssignment (unit);
    onChanged();
}

const CubelsTopologyModel::Unit* CubelsTopologyModel::findUnit (unsigned long long uid) const
{
    for (const auto& cluster : clusters)
        for (const auto& unit : cluster.units)
            if (unit.info.uid == uid)
                return &unit;
    return nullptr;
}

bool CubelsTopologyModel::canChoose (unsigned long long uid) const
{
    const auto* unit = findUnit (uid);
    return unit != nullptr && unit->assignable && unit->lockType != LockType::lockedElsewhere;
}
} // namespace kavi
