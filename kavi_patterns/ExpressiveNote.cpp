#include "kavi_patterns/ExpressiveNote.h"

#include "kavi_patterns/PatternIds.h"

namespace kavi
{
using P = ids::Patterns;

const juce::Identifier ExpressiveNote::noteIndexId { "noteIndex" };
const juce::Identifier ExpressiveNote::layerIndexId { "layerIndex" };
const juce::Identifier ExpressiveNote::mpeExpressionId { "mpeExpressionId" };
const juce::Identifier ExpressiveNote::loopIndexId { "loopIndexId" };

void ExpressiveNote::MetaData::setItem (const juce::Identifier& id, const juce::var& value)
{
    for (auto& item : items)
        if (item.first == id)
        {
            item.second = value;
            return;
        }
    for (auto& item : items)
        if (item.first.isNull())
        {
            item.first = id;
            item.second = value;
            return;
        }
}

juce::var ExpressiveNote::MetaData::getItem (const juce::Identifier& id) const
{
    for (auto& item : items)
        if (item.first == id && ! id.isNull())
            return item.second;
    return {};
}

bool ExpressiveNote::MetaData::isEmpty() const noexcept
{
    for (auto& item : items)
        if (! item.first.isNull() || ! item.second.isVoid())
            return false;
    return true;
}

namespace
{
juce::String typeToText (ExpressiveNote::Expression::Type type)
{
    switch (type)
    {
        case ExpressiveNote::Expression::Type::pitchbend: return "pitchbend";
        case ExpressiveNote::Expression::Type::timbre: return "timbre";
        case ExpressiveNote::Expression::Type::pressure: return "pressure";
    }
    return {};
}

ExpressiveNote::Expression::Type textToType (const juce::String& text)
{
    if (text == "pitchbend")
        return ExpressiveNote::Expression::Type::pitchbend;
    if (text == "pressure")
        return ExpressiveNote::Expression::Type::pressure;
    return ExpressiveNote::Expression::Type::timbre;
}
} // namespace

juce::ValueTree ExpressiveNote::serialiseClip (const std::vector<ExpressiveNote>& list)
{
    juce::ValueTree clip (P::ExpressiveNoteClip);
    for (auto& n : list)
    {
        juce::ValueTree note (P::ExpressiveNote);
        note.setProperty (P::noteUid, n.noteUid.toString(), nullptr);
        note.setProperty (P::channel, n.channel, nullptr);
        note.setProperty (P::noteNumber, n.noteNumber, nullptr);
        note.setProperty (P::velocityOn, (double) n.velocityOn, nullptr);
        note.setProperty (P::velocityOff, (double) n.velocityOff, nullptr);
        note.setProperty (P::startBeat, n.startBeat, nullptr);
        note.setProperty (P::lengthInBeats, n.lengthInBeats, nullptr);
        note.setProperty (P::initialTimbre, (double) n.initialTimbre, nullptr);
        note.setProperty (P::numDivisions, n.numDivisions, nullptr);
        note.setProperty (P::complete, n.complete, nullptr);
        for (auto& e : n.expressions)
        {
            juce::ValueTree point (P::ExpressionValue);
            point.setProperty (P::type, typeToText (e.type), nullptr);
            point.setProperty (P::value, (double) e.value, nullptr);
            point.setProperty (P::startBeat, e.startBeat, nullptr);
            note.appendChild (point, nullptr);
        }
        clip.appendChild (note, nullptr);
    }
    return clip;
}

std::vector<ExpressiveNote> ExpressiveNote::restoreClip (const juce::ValueTree& clip)
{
    std::vector<ExpressiveNote> list;
    if (! clip.isValid())
        return list;

    list.reserve ((size_t) clip.getNumChildren());
    for (auto child : clip)
    {
        ExpressiveNote n;
        if (child.hasProperty (P::noteUid))
            n.noteUid = juce::Uuid (child[P::noteUid].toString());
        n.channel = child.getProperty (P::channel, 1);
        n.noteNumber = child.getProperty (P::noteNumber, 60);
        n.velocityOn = (float) (double) child.getProperty (P::velocityOn, 0.5);
        n.velocityOff = (float) (double) child.getProperty (P::velocityOff, 0.5);
        n.startBeat = child.getProperty (P::startBeat, 0.0);
        n.lengthInBeats = child.getProperty (P::lengthInBeats, 0.0);
        n.initialTimbre = (float) (double) child.getProperty (P::initialTimbre, 0.5);
        n.numDivisions = child.getProperty (P::numDivisions, 1);
        n.complete = child.getProperty (P::complete, true);
        for (auto pointTree : child)
        {
            Expression e;
            e.type = textToType (pointTree[P::type].toString());
            e.value = (float) (double) pointTree.getProperty (P::value, 0.0);
            e.startBeat = pointTree.getProperty (P::startBeat, 0.0);
            n.expressions.push_back (e);
        }
        list.push_back (std::move (n));
    }
    return list;
}

//==============================================================================
ExpressiveNoteClip::ExpressiveNoteClip() : stateListener (std::make_unique<StateListener> (*this))
{
    state.addListener (stateListener.get());
}

ExpressiveNoteClip::~ExpressiveNoteClip()
{
    state.removeListener (stateListener.get());
    masterReference.clear();
}

void ExpressiveNoteClip::setState (juce::ValueTree parent)
{
    juce::ValueTree clipTree;
    if (parent.hasType (ids::Patterns::ExpressiveNoteClip))
        clipTree = parent;
    else
    {
        clipTree = parent.getChildWithName (ids::Patterns::ExpressiveNoteClip);
        if (! clipTree.isValid())
        {
            clipTree = juce::ValueTree (ids::Patterns::ExpressiveNoteClip);
            if (parent.isValid())
                parent.appendChild (clipTree, nullptr);
        }
    }

    state.removeListener (stateListener.get());
    state = clipTree;
    state.addListener (stateListener.get());
    rereadIntoPending();
}

void ExpressiveNoteClip::rereadIntoPending()
{
    auto list = ExpressiveNote::restoreClip (state);
    const juce::ScopedLock sl (lock);
    std::swap (pendingNotes, list);
    hasNewNotes.store (1);
}

void ExpressiveNoteClip::applyNotes (const NoteList& list, juce::UndoManager* undo)
{
    state.copyPropertiesAndChildrenFrom (ExpressiveNote::serialiseClip (list), undo);
}

void ExpressiveNoteClip::setNotes (NoteList newNotes, juce::UndoManager* undo)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyNotes (newNotes, undo);
        return;
    }

    juce::WeakReference<ExpressiveNoteClip> weak (this);
    juce::MessageManager::callAsync ([weak, list = std::move (newNotes), undo] {
        if (auto* clip = weak.get())
            clip->applyNotes (list, undo);
    });
}

void ExpressiveNoteClip::takeNewNotesIfReady() noexcept
{
    if (hasNewNotes.load() == 0)
        return;
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return;
    std::swap (pendingNotes, notes);
    hasNewNotes.store (0);
}

void ExpressiveNoteClip::StateListener::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == clip.state && child.hasType (ids::Patterns::ExpressiveNote))
        clip.rereadIntoPending();
}

void ExpressiveNoteClip::StateListener::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == clip.state && child.hasType (ids::Patterns::ExpressiveNote))
        clip.rereadIntoPending();
}
} // namespace kavi
