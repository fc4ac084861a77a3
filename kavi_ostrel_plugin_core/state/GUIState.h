#pragma once

#include "kavi_core_framework/state/ConstValueTreeView.h"

#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <map>

namespace kavi
{
namespace gui
{
/** The editor's state tree, which outlives every editor, with listeners of
    single properties. Message thread. */
class GUIState : private juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void guiStatePropertyChanged (const juce::Identifier& property, const juce::var& newValue) = 0;
    };

    explicit GUIState (juce::UndoManager& undoManager);
    ~GUIState() override;

    void addPropertyListener (Listener* listener, const juce::Identifier& property);
    void removePropertyListener (Listener* listener, const juce::Identifier& property);

    /** Takes over a stored GUI-state node's properties. */
    virtual void applyNewState (juce::ValueTree newState) = 0;

    juce::ValueTree state;
    juce::UndoManager* undoManager;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    std::map<juce::Identifier, juce::ListenerList<Listener>> propertyListeners;
};
} // namespace gui

/** Colours the main view computes and the cards and controller programs follow. */
class OstrelGUIColours
{
public:
    struct Main
    {
        juce::Colour first, second;
    };
    struct Brisant
    {
        juce::Colour colours[4];
    };

    Main main;
    Brisant brisant;
    PolicyMulticallback<detail::NoLockingPolicy, const Main&> onMainChanged;
    PolicyMulticallback<detail::NoLockingPolicy, const Brisant&> onBrisantChanged;
};

/** The instance's GUI state: the editor's size and overlay, and what the
    effect section and preset browser keep in the same tree. */
class GUIState : public gui::GUIState
{
public:
    explicit GUIState (juce::UndoManager& undoManager);

    /** The stored node's properties replace the live tree's exactly (no undo);
        a node of another type, or an invalid one, changes nothing. */
    void applyNewState (juce::ValueTree newState) override;

    /** A deep copy of the tree, safe on any thread. */
    juce::ValueTree getSnapshot() const;

    OstrelGUIColours colours;

private:
    ConstValueTreeView view { &state };
};

} // namespace kavi
