#include "kavi_cubels_gui/CubelDragTarget.h"

namespace kavi
{
const juce::Identifier CubelDragTarget::dragIdentifier { "CubelDragTargetIdentifier" };

juce::var CubelDragTarget::makeDragDescription (const KHWDProtocol::Info& info)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", info.name);
    object->setProperty ("uid", (juce::int64) info.uid);
    object->setProperty ("masterUid", (juce::int64) info.masterUid);
    object->setProperty ("type", (int) info.type);
    object->setProperty ("cubelVersion", info.cubelVersion);
    object->setProperty ("area", info.area.toString());
    object->setProperty ("rotation", info.rotation);
    object->setProperty ("isCharging", info.isCharging);
    object->setProperty (dragIdentifier, true);
    return juce::var (object);
}

std::optional<KHWDProtocol::Info> CubelDragTarget::getCubelInfo (const juce::var& description)
{
    auto* object = description.getDynamicObject();
    if (object == nullptr || ! (bool) object->getProperty (dragIdentifier))
        return std::nullopt;

    KHWDProtocol::Info info;
    info.name = object->getProperty ("name").toString();
    info.uid = (unsigned long long) (juce::int64) object->getProperty ("uid");
    info.masterUid = (unsigned long long) (juce::int64) object->getProperty ("masterUid");
    const auto type = (int) object->getProperty ("type");
    info.type = juce::isPositiveAndBelow (type, 9) ? static_cast<Cubel::Type> (type) : Cubel::Type::unknown;
    info.cubelVersion = object->getProperty ("cubelVersion").toString();
    info.area = juce::Rectangle<int>::fromString (object->getProperty ("area").toString());
    info.rotation = (int) object->getProperty ("rotation");
    info.isCharging = (bool) object->getProperty ("isCharging");
    return info;
}

bool CubelDragTarget::isInterestedInDragSource (const SourceDetails& details)
{
    const auto info = getCubelInfo (details.description);
    return info.has_value() && accepts (info->type);
}

void CubelDragTarget::itemDragEnter (const SourceDetails& details)
{
    if (const auto info = getCubelInfo (details.description))
        cubelDragEntered (*this, *info);
}

void CubelDragTarget::itemDragExit (const SourceDetails& details)
{
    if (const auto info = getCubelInfo (details.description))
        cubelDragExited (*this, *info);
}

void CubelDragTarget::itemDropped (const SourceDetails& details)
{
    if (const auto info = getCubelInfo (details.description))
        cubelDragDropped (*this, *info);
}

//==============================================================================
void CubelDragBroadcaster::addDragListener (CubelDragTarget* listener)
{
    if (listener != nullptr && listener != this)
        dragListeners.addIfNotAlreadyThere (listener);
}

void CubelDragBroadcaster::removeDragListener (CubelDragTarget* listener)
{
    dragListeners.removeAllInstancesOf (listener);
}

template <typename Call>
void CubelDragBroadcaster::forward (Cubel::Type type, Call&& call)
{
    for (int i = dragListeners.size(); --i >= 0;)
        if (i < dragListeners.size())
            if (auto* listener = dragListeners.getUnchecked (i); listener->accepts (type))
                call (*listener);
}

void CubelDragBroadcaster::cubelDragDropped (CubelDragTarget& target, KHWDProtocol::Info info)
{
    forward (info.type, [&] (CubelDragTarget& l) { l.cubelDragDropped (target, info); });
}

void CubelDragBroadcaster::cubelDragEntered (CubelDragTarget& target, KHWDProtocol::Info info)
{
    forward (info.type, [&] (CubelDragTarget& l) { l.cubelDragEntered (target, info); });
}

void CubelDragBroadcaster::cubelDragExited (CubelDragTarget& target, KHWDProtocol::Info info)
{
    forward (info.type, [&] (CubelDragTarget& l) { l.cubelDragExited (target, info); });
}
} // namespace kavi
