#pragma once

// Dragging a controller unit's picture onto a part of the editor that can
// take it: the drag description, drop targets and a broadcaster that hands a
// card's drag events on to the targets inside it.

#include "kavi_khwd_client/KHWDProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace kavi
{
/** A drop target for unit drags. It accepts a drag only when the description
    is a unit drag, the unit's type is in its list (an empty list takes every
    type) and it is enabled. */
class CubelDragTarget : public juce::DragAndDropTarget
{
public:
    /** The flag that marks a drag description as a unit drag. */
    static const juce::Identifier dragIdentifier;

    CubelDragTarget() = default;
    ~CubelDragTarget() override = default;

    /** The description of a unit drag: the unit's fields and the flag. */
    static juce::var makeDragDescription (const KHWDProtocol::Info& info);
    /** The unit of a unit drag; nothing for any other description. */
    static std::optional<KHWDProtocol::Info> getCubelInfo (const juce::var& description);

    bool accepts (Cubel::Type type) const { return enabled && (acceptedTypes.isEmpty() || acceptedTypes.contains (type)); }

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    virtual void cubelDragDropped (CubelDragTarget& target, KHWDProtocol::Info info) = 0;
    virtual void cubelDragEntered (CubelDragTarget&, KHWDProtocol::Info) {}
    virtual void cubelDragExited (CubelDragTarget&, KHWDProtocol::Info) {}

    juce::Array<Cubel::Type> acceptedTypes;
    bool enabled = true;
};

/** A drop target (a card) that hands its unit-drag events on to its drag
    listeners, the most recently added first, skipping listeners that would
    not accept the unit. Listeners remove themselves before they go. */
class CubelDragBroadcaster : public CubelDragTarget
{
public:
    void addDragListener (CubelDragTarget* listener);
    void removeDragListener (CubelDragTarget* listener);
    int getNumDragListeners() const noexcept { return dragListeners.size(); }

    void cubelDragDropped (CubelDragTarget& target, KHWDProtocol::Info info) override;
    void cubelDragEntered (CubelDragTarget& target, KHWDProtocol::Info info) override;
    void cubelDragExited (CubelDragTarget& target, KHWDProtocol::Info info) override;

private:
    template <typename Call>
    void forward (Cubel::Type type, Call&& call);

    juce::Array<CubelDragTarget*> dragListeners;
};
} // namespace kavi
