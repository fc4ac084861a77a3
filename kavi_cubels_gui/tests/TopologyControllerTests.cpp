#include <gtest/gtest.h>

#include "kavi_cubels_gui/CubelDragTarget.h"
#include "kavi_cubels_gui/CubelsTopologyController.h"
#include "kavi_gui/Theme.h"

namespace juce
{
JUCE_API bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace kavi;
using LockType = CubelViewState::LockType;
using Interaction = CubelsTopologyInteractionType;

namespace
{
void pumpMessages (int milliseconds = 20)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

/** A client whose messages to the service are recorded, not sent. */
struct RecordingClient : KHWDClient
{
    void addUnit (unsigned long long uid, const juce::String& type, unsigned long long master, bool locked, const juce::String& area = "0 0 1 1")
    {
        juce::ValueTree unit (KHWDProtocol::IDs::cubel);
        unit.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr);
        unit.setProperty (KHWDProtocol::IDs::type, type, nullptr);
        unit.setProperty (KHWDProtocol::IDs::masterUid, (juce::int64) master, nullptr);
        unit.setProperty (KHWDProtocol::IDs::locked, locked, nullptr);
        unit.setProperty ("area", area, nullptr);
        topology.appendChild (unit, nullptr);
    }

    juce::StringArray requests() const
    {
        juce::StringArray lines;
        for (const auto& m : sent)
            lines.add (m.getType().toString() + " " + juce::String ((juce::int64) KHWDProtocol::readUid (m))
                       + (m.hasProperty (KHWDProtocol::IDs::locked) ? " locked" : ""));
        return lines;
    }

    std::vector<juce::ValueTree> sent;

protected:
    void sendToService (const juce::ValueTree& message) override { sent.push_back (message.createCopy()); }
};

struct DragHost : juce::Component, juce::DragAndDropContainer
{
};

/** A mouse event on a component: where it is now, where it was pressed and
    how long ago. */
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, int heldMs)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pressedAt,
                             now - juce::RelativeTime::milliseconds (heldMs), 1, at != pressedAt);
}

struct TopologyControllerFixture : testing::Test
{
    static constexpr unsigned long long freePad = 1, heldPad = 2, keys = 3, lockedPad = 4;

    TopologyControllerFixture()
    {
        client.addUnit (freePad, "pelloran", 1, false, "0 0 1 1");
        client.addUnit (heldPad, "pelloran", 1, true, "1 0 1 1");
        client.addUnit (keys, "granvell", 0, true, "0 0 2 1");
        client.addUnit (lockedPad, "pelloran", 0, true, "");
        client.activeCubels.add (heldPad);
        host.addAndMakeVisible (view);
        host.setBounds (0, 0, 400, 300);
        view.setBounds (host.getLocalBounds());
    }

    std::unique_ptr<CubelsTopologyController> make (Interaction interaction, juce::Array<CubelsTopologyAssignment> marks = {})
    {
        return std::make_unique<CubelsTopologyController> (
            client, view, [this] (std::optional<unsigned long long> uid) { chosen.push_back (uid); },
            [this] (unsigned long long uid) { cleared.push_back (uid); }, juce::Array<Cubel::Type> { Cubel::Type::pelloran },
            juce::Array<Cubel::Type> { Cubel::Type::pelloran, Cubel::Type::brisant, Cubel::Type::liveCubel }, marks, interaction,
            highlight, true);
    }

    TopologyCubelView& picture (unsigned long long uid)
    {
        auto* p = view.findCubelView (uid);
        EXPECT_NE (p, nullptr);
        return *p;
    }

    RecordingClient client;
    DragHost host;
    CubelsTopologyView view;
    const juce::Colour highlight { 0xff11aa33 };
    std::vector<std::optional<unsigned long long>> chosen;
    std::vector<unsigned long long> cleared;
};
} // namespace

TEST_F (TopologyControllerFixture, ClustersAndMarksFollowTheTopology)
{
    auto controller = make (Interaction::select);

    // Grouped by master: 1 and 2 share master 1; 3 and 4 stand alone.
    ASSERT_EQ (view.getClusterViews().size(), 3);
    EXPECT_EQ (view.getClusterViews()[0]->units.size(), 2);
    EXPECT_NEAR (view.getClusterViews()[0]->units[1]->getX(), view.getClusterViews()[0]->units[0]->getRight(), 1) << "placed by area";

    const struct { unsigned long long uid; LockType lock; juce::String tooltip; bool badge; juce::String hint; bool highlighted; } cases[] = {
        { freePad, LockType::notLocked, CubelView::lockTooltip, true, CubelsTopologyModel::selectHint, true },
        { heldPad, LockType::lockedHere, CubelView::unlockTooltip, true, CubelsTopologyModel::selectHint, true },
        { keys, LockType::lockedElsewhere, CubelView::lockedFromOutsideTooltip, false, CubelsTopologyModel::notAssignableHint, false },
        { lockedPad, LockType::lockedElsewhere, CubelView::lockedFromOutsideTooltip, true, CubelsTopologyModel::selectHint, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((juce::int64) c.uid).toStdString());
        auto& p = picture (c.uid);
        EXPECT_EQ (p.getLockType(), c.lock);
        EXPECT_EQ (p.lockBadge.getTooltip(), c.tooltip);
        EXPECT_EQ (p.lockBadge.isVisible(), c.badge);
        EXPECT_EQ (p.getTooltip(), c.hint);
        EXPECT_EQ (p.getHighlight() == highlight, c.highlighted);
        EXPECT_FALSE (p.clearBadge.isVisible()) << "no marks yet";
        EXPECT_GT (p.getWidth(), 0);
    }
    EXPECT_TRUE (picture (heldPad).isActive());
    EXPECT_FALSE (picture (freePad).isActive());
    EXPECT_EQ (picture (lockedPad).lockBadge.findColour (juce::ToggleButton::tickColourId),
               gui::ThemeHolder::findThemeFor (&view)->find<gui::ColourScheme>()->get (gui::ColourKind::alert));
    EXPECT_EQ (picture (freePad).lockBadge.findColour (juce::ToggleButton::tickColourId), highlight);

    // Marks keep the pictures and show the clear badge.
    auto* before = &picture (freePad);
    controller->setCurrentAssignments ({ { freePad, juce::Colour (0xffff673c), nullptr } });
    EXPECT_EQ (&picture (freePad), before);
    EXPECT_TRUE (picture (freePad).clearBadge.isVisible());
    EXPECT_FALSE (picture (heldPad).clearBadge.isVisible());
    EXPECT_EQ (picture (freePad).lockBadge.findColour (juce::ToggleButton::tickColourId), juce::Colour (0xffff673c));

    // A lock taken elsewhere shows at the next refresh.
    client.topology.getChild (0).setProperty (KHWDProtocol::IDs::locked, true, nullptr);
    controller->refreshLocks();
    EXPECT_EQ (picture (freePad).getLockType(), LockType::lockedElsewhere);
    EXPECT_TRUE (picture (freePad).lockBadge.getToggleState());

    // A new device list rebuilds the pictures; the marks stay with their units.
    auto devices = KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::devices, 0);
    for (auto uid : { freePad, keys })
    {
        auto unit = client.topology.getChildWithProperty (KHWDProtocol::IDs::uid, (juce::int64) uid).createCopy();
        devices.appendChild (unit, nullptr);
    }
    client.packageReceived (devices);
    EXPECT_EQ (view.getCubelViews().size(), 2);
    EXPECT_EQ (view.findCubelView (heldPad), nullptr);
    EXPECT_TRUE (picture (freePad).clearBadge.isVisible());

    // Touches and activity marks.
    auto touch = KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::touch, freePad);
    client.packageReceived (touch);
    EXPECT_TRUE (picture (freePad).isTouched());
    touch.setProperty (KHWDProtocol::IDs::touchEnd, true, nullptr);
    client.packageReceived (touch);
    EXPECT_FALSE (picture (freePad).isTouched());
    client.packageReceived (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::activate, freePad));
    EXPECT_TRUE (picture (freePad).isActive());
    EXPECT_EQ (picture (freePad).getLockType(), LockType::notLocked) << "granted without lock";
}

TEST_F (TopologyControllerFixture, SelectModeChoosesOnAClickOnly)
{
    auto controller = make (Interaction::select);

    const struct { unsigned long long uid; float moved; bool onBadge; bool chosen; } cases[] = {
        { freePad, 0.0f, false, true },
        { freePad, 14.4f, false, true }, // rounds to 14
        { freePad, 20.0f, false, false },
        { heldPad, 3.0f, false, true },
        { lockedPad, 0.0f, false, false }, // locked to another instance
        { keys, 0.0f, false, false },      // not assignable
        { freePad, 0.0f, true, false },    // a click on the lock badge
    };
    for (const auto& c : cases)
    {
        chosen.clear();
        auto& p = picture (c.uid);
        juce::Component& target = c.onBadge ? static_cast<juce::Component&> (p.lockBadge) : p;
        controller->mouseDown (mouseEvent (target, { 5.0f, 5.0f }, { 5.0f, 5.0f }, 0));
        controller->mouseUp (mouseEvent (target, { 5.0f + c.moved, 5.0f }, { 5.0f, 5.0f }, 100));
        EXPECT_EQ (chosen.size(), c.chosen ? 1u : 0u) << (juce::int64) c.uid << " moved " << c.moved;
        if (c.chosen && ! chosen.empty())
        {
            EXPECT_EQ (chosen[0], std::optional<unsigned long long> (c.uid));
        }
    }

    // Dragging does nothing in select mode.
    controller->mouseDrag (mouseEvent (picture (freePad), { 40.0f, 5.0f }, { 5.0f, 5.0f }, 500));
    EXPECT_TRUE (client.sent.empty());
}

TEST_F (TopologyControllerFixture, DragModeStartsATaggedDragAfterTheHold)
{
    auto controller = make (Interaction::dragAndDrop);
    struct Started { juce::var description; juce::Component* source; juce::Image image; };
    std::vector<Started> started;
    controller->dragStarter = [&] (juce::DragAndDropContainer& container, const juce::var& d, juce::Component& s, const juce::Image& i) {
        EXPECT_EQ (&container, static_cast<juce::DragAndDropContainer*> (&host));
        started.push_back ({ d, &s, i });
    };

    auto& p = picture (freePad);
    controller->mouseDown (mouseEvent (p, { 5.0f, 5.0f }, { 5.0f, 5.0f }, 0));
    controller->mouseDrag (mouseEvent (p, { 30.0f, 5.0f }, { 5.0f, 5.0f }, 100));
    EXPECT_TRUE (started.empty()) << "held too briefly";
    controller->mouseUp (mouseEvent (p, { 5.0f, 5.0f }, { 5.0f, 5.0f }, 100));
    EXPECT_TRUE (chosen.empty()) << "a click chooses nothing in drag mode";

    controller->mouseDown (mouseEvent (p, { 5.0f, 5.0f }, { 5.0f, 5.0f }, 0));
    controller->mouseDrag (mouseEvent (p, { 30.0f, 5.0f }, { 5.0f, 5.0f }, 200));
    controller->mouseDrag (mouseEvent (p, { 40.0f, 5.0f }, { 5.0f, 5.0f }, 220));
    ASSERT_EQ (started.size(), 1u) << "one drag per press";
    EXPECT_EQ (started[0].source, &p);
    const auto info = CubelDragTarget::getCubelInfo (started[0].description);
    ASSERT_TRUE (info.has_value()) << "tagged as a unit drag";
    EXPECT_EQ (info->uid, freePad);
    EXPECT_EQ (info->type, Cubel::Type::pelloran);
    EXPECT_EQ (started[0].image.getWidth(), juce::roundToInt (p.getWidth() * 0.25f));
    EXPECT_EQ (client.requests(), juce::StringArray { "RequestCubel 1" }) << "asked for without lock or config";
    EXPECT_EQ (chosen, (std::vector<std::optional<unsigned long long>> { std::nullopt })) << "the overview closes";

    // A unit this instance holds is not asked for again; one that cannot
    // take the role does not drag.
    client.sent.clear();
    controller->mouseDown (mouseEvent (picture (heldPad), { 5.0f, 5.0f }, { 5.0f, 5.0f }, 0));
    controller->mouseDrag (mouseEvent (picture (heldPad), { 30.0f, 5.0f }, { 5.0f, 5.0f }, 200));
    EXPECT_EQ (started.size(), 2u);
    EXPECT_TRUE (client.sent.empty());
    controller->mouseDown (mouseEvent (picture (keys), { 5.0f, 5.0f }, { 5.0f, 5.0f }, 0));
    controller->mouseDrag (mouseEvent (picture (keys), { 30.0f, 5.0f }, { 5.0f, 5.0f }, 200));
    EXPECT_EQ (started.size(), 2u);

    // Outside a drag container nothing starts.
    host.removeChildComponent (&view);
    controller->mouseDown (mouseEvent (p, { 5.0f, 5.0f }, { 5.0f, 5.0f }, 0));
    controller->mouseDrag (mouseEvent (p, { 30.0f, 5.0f }, { 5.0f, 5.0f }, 200));
    EXPECT_EQ (started.size(), 2u);
}

TEST_F (TopologyControllerFixture, BadgesRequestTheLockAndClearTheMark)
{
    auto controller = make (Interaction::select, { { heldPad, juce::Colours::orange, nullptr } });

    picture (freePad).lockBadge.triggerClick(); // off to on: take the lock
    pumpMessages();
    EXPECT_EQ (client.requests(), juce::StringArray { "RequestCubel 1 locked" });

    client.sent.clear();
    picture (heldPad).lockBadge.triggerClick(); // on to off: take the unit and give the lock up
    pumpMessages();
    EXPECT_EQ (client.requests(), juce::StringArray ({ "RequestCubel 2 locked", "RequestCubel 2" }));

    ASSERT_TRUE (picture (heldPad).clearBadge.isVisible());
    picture (heldPad).clearBadge.triggerClick();
    pumpMessages();
    EXPECT_EQ (cleared, std::vector<unsigned long long> { heldPad });
    EXPECT_TRUE (chosen.empty()) << "a badge click is no choice";
}

TEST_F (TopologyControllerFixture, DestroyingLeavesTheClientAndTheReusedViewAlone)
{
    auto controller = make (Interaction::select);
    auto* p = &picture (freePad);
    controller.reset();

    EXPECT_FALSE ((bool) p->lockBadge.onClick);
    EXPECT_FALSE ((bool) p->clearBadge.onClick);

    // The client keeps firing: nothing reaches the destroyed controller.
    client.packageReceived (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::activate, freePad));
    client.packageReceived (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::touch, freePad));
    client.packageReceived (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::deactivate, freePad));
    auto devices = KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::devices, 0);
    devices.appendChild (client.topology.getChild (0).createCopy(), nullptr);
    client.packageReceived (devices);
    EXPECT_EQ (view.getCubelViews().size(), 4) << "the view is left as it was";

    // The next controller takes the same view over.
    auto next = make (Interaction::dragAndDrop);
    EXPECT_EQ (view.getCubelViews().size(), 1);
    EXPECT_EQ (picture (freePad).getTooltip(), CubelsTopologyModel::dragHint);
    EXPECT_TRUE (chosen.empty());
}
