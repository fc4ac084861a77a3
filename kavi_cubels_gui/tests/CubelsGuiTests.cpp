#include <gtest/gtest.h>

#include "kavi_cubels_gui/CubelDragTarget.h"
#include "kavi_cubels_gui/CubelsTopologyModel.h"
#include "kavi_cubels_gui/VirtualPadCubel.h"

using namespace kavi;

namespace
{
KHWDProtocol::Info makeInfo (unsigned long long uid, Cubel::Type type)
{
    KHWDProtocol::Info info;
    info.name = "unit";
    info.uid = uid;
    info.masterUid = 7;
    info.type = type;
    info.cubelVersion = "1.2";
    info.area = { 1, 2, 3, 4 };
    info.rotation = 90;
    info.isCharging = true;
    return info;
}

juce::DragAndDropTarget::SourceDetails detailsOf (const juce::var& description)
{
    return { description, nullptr, {} };
}

struct RecordingTarget : CubelDragTarget
{
    RecordingTarget (std::vector<juce::String>& l, juce::String n) : log (l), name (std::move (n)) {}
    void cubelDragDropped (CubelDragTarget&, KHWDProtocol::Info info) override { log.push_back (name + " dropped " + juce::String (info.uid)); }
    void cubelDragEntered (CubelDragTarget&, KHWDProtocol::Info) override { log.push_back (name + " entered"); }
    std::vector<juce::String>& log;
    juce::String name;
};

TEST (CubelDrag, DescriptionsCarryTheWholeUnitAndOnlyTaggedOnesCount)
{
    const auto info = makeInfo (0x1234567890ull, Cubel::Type::pelloran);
    const auto decoded = CubelDragTarget::getCubelInfo (CubelDragTarget::makeDragDescription (info));
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (decoded->uid, info.uid);
    EXPECT_EQ (decoded->masterUid, 7u);
    EXPECT_EQ (decoded->type, Cubel::Type::pelloran);
    EXPECT_EQ (decoded->area, info.area);
    EXPECT_EQ (decoded->rotation, 90);
    EXPECT_TRUE (decoded->isCharging);

    auto* untagged = new juce::DynamicObject();
    untagged->setProperty ("uid", 5);
    EXPECT_FALSE (CubelDragTarget::getCubelInfo (juce::var (untagged)).has_value());
    EXPECT_FALSE (CubelDragTarget::getCubelInfo ("some text").has_value());
}

TEST (CubelDrag, TargetsAcceptByTypeAndEnablement)
{
    std::vector<juce::String> log;
    RecordingTarget target (log, "t");
    const auto pad = detailsOf (CubelDragTarget::makeDragDescription (makeInfo (1, Cubel::Type::pelloran)));
    const auto keys = detailsOf (CubelDragTarget::makeDragDescription (makeInfo (2, Cubel::Type::granvell)));

    EXPECT_TRUE (target.isInterestedInDragSource (keys)); // empty list: every type
    target.acceptedTypes = { Cubel::Type::pelloran };
    EXPECT_TRUE (target.isInterestedInDragSource (pad));
    EXPECT_FALSE (target.isInterestedInDragSource (keys));
    target.enabled = false;
    EXPECT_FALSE (target.isInterestedInDragSource (pad));
    EXPECT_FALSE (target.isInterestedInDragSource (detailsOf ("not a unit")));
}

TEST (CubelDrag, BroadcasterForwardsNewestFirstToListenersThatAccept)
{
    std::vector<juce::String> log;
    CubelDragBroadcaster card;
    RecordingTarget first (log, "first"), second (log, "second"), picky (log, "picky"), off (log, "off");
    picky.acceptedTypes = { Cubel::Type::granvell };
    off.enabled = false;

    for (auto* t : { &first, &second, &picky, &off, &second, static_cast<RecordingTarget*> (nullptr) })
        card.addDragListener (t);
    EXPECT_EQ (card.getNumDragListeners(), 4);

    card.itemDragEnter (detailsOf (CubelDragTarget::makeDragDescription (makeInfo (9, Cubel::Type::pelloran))));
    card.itemDropped (detailsOf (CubelDragTarget::makeDragDescription (makeInfo (9, Cubel::Type::pelloran))));
    EXPECT_EQ (log, (std::vector<juce::String> { "second entered", "first entered", "second dropped 9", "first dropped 9" }));

    card.removeDragListener (&second);
    log.clear();
    card.itemDropped (detailsOf (CubelDragTarget::makeDragDescription (makeInfo (3, Cubel::Type::pelloran))));
    EXPECT_EQ (log, (std::vector<juce::String> { "first dropped 3" }));
}

//==============================================================================
TEST (VirtualPadCubel, FingersPlayTheNoteOfTheirPadUntilLifted)
{
    auto map = std::make_shared<OmbrelithNoteMap>();
    map->setSize (200.0f, 200.0f);
    std::vector<juce::MidiMessage> out;
    VirtualPadCubel pad (map, [&] (const juce::MidiMessage& m) { out.push_back (m); }, 10);

    pad.touchStarted (0, { 10.0f, 190.0f }, 1.0f);  // bottom-left pad
    pad.touchStarted (1, { 190.0f, 10.0f }, 0.5f);  // top-right pad
    pad.touchStarted (2, { 250.0f, 10.0f }, 0.5f);  // off the pads: nothing
    pad.touchStarted (0, { 190.0f, 10.0f }, 0.5f);  // already held: nothing
    pad.touchMoved (1, { 10.0f, 10.0f }, 1.0f);     // a moving finger keeps its note
    ASSERT_EQ (out.size(), 3u);
    EXPECT_TRUE (out[0].isNoteOn() && out[0].getNoteNumber() == 36 && out[0].getChannel() == 10);
    EXPECT_EQ (out[1].getNoteNumber(), 51);
    EXPECT_TRUE (out[2].isAftertouch() && out[2].getNoteNumber() == 51 && out[2].getAfterTouchValue() == 127);

    pad.touchEnded (0);
    EXPECT_TRUE (out.back().isNoteOff() && out.back().getNoteNumber() == 36);
    EXPECT_EQ (pad.getNumHeldTouches(), 1);
}

TEST (VirtualPadCubel, DestructionEndsHeldNotes)
{
    auto map = std::make_shared<OmbrelithNoteMap>();
    map->setSize (100.0f, 100.0f);
    std::vector<juce::MidiMessage> out;
    {
        VirtualPadCubel pad (map, [&] (const juce::MidiMessage& m) { out.push_back (m); });
        pad.touchStarted (3, { 50.0f, 50.0f }, 0.8f);
    }
    ASSERT_EQ (out.size(), 2u);
    EXPECT_TRUE (out[1].isNoteOff());
    EXPECT_EQ (out[0].getNoteNumber(), out[1].getNoteNumber());
}

//==============================================================================
struct TopologyFixture : testing::Test
{
    void addUnit (unsigned long long uid, const juce::String& type, unsigned long long master, bool locked)
    {
        juce::ValueTree unit (KHWDProtocol::IDs::cubel);
        unit.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr);
        unit.setProperty (KHWDProtocol::IDs::type, type, nullptr);
        unit.setProperty (KHWDProtocol::IDs::masterUid, (juce::int64) master, nullptr);
        unit.setProperty (KHWDProtocol::IDs::locked, locked, nullptr);
        client.topology.appendChild (unit, nullptr);
    }

    KHWDClient client;
};

TEST_F (TopologyFixture, UnitsAreGroupedAndMarked)
{
    addUnit (1, "pelloran", 1, false);
    addUnit (2, "pelloran", 1, true);
    addUnit (3, "granvell", 0, true);
    client.activeCubels.add (2);

    CubelsTopologyModel model (client, { Cubel::Type::pelloran }, { Cubel::Type::pelloran }, CubelsTopologyModel::InteractionType::select, true);
    ASSERT_EQ (model.getClusters().size(), 2u);
    EXPECT_EQ (model.getClusters()[0].units.size(), 2u);

    using LockType = CubelViewState::LockType;
    EXPECT_EQ (model.findUnit (1)->lockType, LockType::notLocked);
    EXPECT_EQ (model.findUnit (2)->lockType, LockType::lockedHere);
    EXPECT_EQ (model.findUnit (3)->lockType, LockType::lockedElsewhere);
    EXPECT_EQ (model.findUnit (1)->hint, CubelsTopologyModel::selectHint);
    EXPECT_EQ (model.findUnit (3)->hint, CubelsTopologyModel::notAssignableHint);
    EXPECT_FALSE (model.findUnit (3)->showsLockBadge);
    EXPECT_TRUE (model.canChoose (1));
    EXPECT_FALSE (model.canChoose (3));

    model.setCurrentAssignments ({ { 1, juce::Colours::red, nullptr } });
    EXPECT_EQ (model.findUnit (1)->colour, juce::Colours::red);
    EXPECT_EQ (model.findUnit (2)->colour, juce::Colour());

    // A lock taken by another instance shows at the next refresh.
    client.topology.getChild (0).setProperty (KHWDProtocol::IDs::locked, true, nullptr);
    model.refreshLocks();
    EXPECT_EQ (model.findUnit (1)->lockType, LockType::lockedElsewhere);
    EXPECT_FALSE (model.canChoose (1));
}

TEST (CubelView, LockTypesChooseTooltipAndToggle)
{
    CubelView view (makeInfo (1, Cubel::Type::pelloran));
    const struct { CubelViewState::LockType type; juce::String tooltip; bool on; } cases[] = {
        { CubelViewState::LockType::notLocked, CubelView::lockTooltip, false },
        { CubelViewState::LockType::lockedHere, CubelView::unlockTooltip, true },
        { CubelViewState::LockType::lockedElsewhere, CubelView::lockedFromOutsideTooltip, true },
    };
    for (const auto& c : cases)
    {
        view.setLockType (c.type);
        EXPECT_EQ (view.lockBadge.getTooltip(), c.tooltip);
        EXPECT_EQ (view.lockBadge.getToggleState(), c.on);
    }
    EXPECT_TRUE (CubelView::lockedFromOutsideTooltip.endsWith ("lock. "));
}
} // namespace
