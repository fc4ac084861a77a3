#include "kavi_ostrel_plugin_cards/NoteOverlay.h"

#include <cmath>

namespace kavi
{
//==============================================================================
std::function<juce::uint32()> EasedValue::clock = [] { return juce::Time::getMillisecondCounter(); };

void EasedValue::animateTo (float newTarget, juce::uint32 durationMs)
{
    start = current;
    target = newTarget;
    startTime = clock();
    duration = durationMs;
    finished = (start == target);
}

void EasedValue::step()
{
    const auto now = clock();
    const juce::uint32 elapsed = juce::jmax (now, startTime) - startTime;
    if ((float) duration > (float) elapsed)
    {
        current = easing ((double) elapsed, (double) duration, (double) start, (double) (target - start));
        return;
    }
    if (current == target)
        finished = true;
    current = target;
}

void EasedValue::jumpTo (float value)
{
    start = target = current = value;
    duration = 0;
    finished = true;
}

//==============================================================================
NoteComponent::NoteComponent (const Data& d) : data (d)
{
    setInterceptsMouseClicks (false, false);
}

NoteComponent::~NoteComponent() = default;

void NoteComponent::update()
{
    alpha.step();
    pressureSize.step();
    velocitySize.step();
    if (outlineColour.getARGB() == 0)
        if (auto scheme = getScheme<gui::ColourScheme>())
            outlineColour = scheme->get (gui::ColourKind::buttonText);
    if (state != State::inactive && ! (alpha.finished && pressureSize.finished && velocitySize.finished))
        repaint();
}

namespace
{
juce::uint8 scaledAlpha (juce::uint8 alpha, float factor)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) alpha * factor));
}
} // namespace

void NoteComponent::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (0, getWidth() - 2);
    const float h = (float) juce::jmax (0, getHeight() - 2);
    const float a = alpha.current;

    const float halo = 0.3f * h + 0.7f * h * velocitySize.current;
    const float core = 0.3f * h + 0.65f * h * pressureSize.current;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (102.0f * a))));
    g.fillEllipse ((w - halo) / 2.0f + 1.0f, (h - halo) / 2.0f + 1.0f, halo, halo);

    const juce::Rectangle<float> coreArea ((w - core) / 2.0f + 1.0f, (h - core) / 2.0f + 1.0f, core, core);
    g.setColour (data.colour.withAlpha (scaledAlpha (data.colour.getAlpha(), a)));
    g.fillEllipse (coreArea);
    g.setColour (outlineColour.withAlpha (scaledAlpha (outlineColour.getAlpha(), a)));
    g.drawEllipse (coreArea, 2.0f);
}

//==============================================================================
NoteComponentOverlay::NoteComponentOverlay()
{
    setInterceptsMouseClicks (false, false);
}

NoteComponentOverlay::~NoteComponentOverlay()
{
    stopTimer();
    noteComponents.clear();
}

void NoteComponentOverlay::updateNoteComponents (const std::vector<NoteComponent::Data>& notes)
{
    const auto inList = [&notes] (int id) {
        for (const auto& d : notes)
            if (d.note.noteId == id)
                return true;
        return false;
    };

    for (auto& [id, component] : noteComponents)
        if (component->state == NoteComponent::State::active && ! inList (id))
        {
            component->state = NoteComponent::State::releasing;
            component->alpha.animateTo (0.0f, 200);
            component->velocitySize.animateTo (0.0f, 200);
        }

    for (const auto& d : notes)
    {
        if (auto it = noteComponents.find (d.note.noteId); it != noteComponents.end())
        {
            auto& c = *it->second;
            if (c.state != NoteComponent::State::active)
            {
                c.state = NoteComponent::State::active;
                c.alpha.animateTo (1.0f, 0);
                c.pressureSize.jumpTo (c.data.note.pressure);
                c.velocitySize.jumpTo (c.data.note.velocity);
            }
            c.data = d;
            c.pressureSize.animateTo (d.note.pressure, 50);
            continue;
        }

        auto component = std::make_unique<NoteComponent> (d);
        for (auto* v : { &component->alpha, &component->pressureSize, &component->velocitySize })
            v->easing = gui::easing::linear;
        component->state = NoteComponent::State::active;
        component->alpha.jumpTo (0.0f);
        component->alpha.animateTo (1.0f, 0);
        component->pressureSize.jumpTo (d.note.pressure);
        component->velocitySize.jumpTo (d.note.velocity);
        auto& ref = *component;
        noteComponents[d.note.noteId] = std::move (component);
        addAndMakeVisible (ref);
        ref.toFront (false);
        if (! isTimerRunning())
            startTimer (16);
    }

    clearInactiveNotes();

    if (noteMap != nullptr)
    {
        updateNotePositions();
        positionsChanged = true;
    }
}

void NoteComponentOverlay::updateNotePositions()
{
    if (noteMap == nullptr)
        return;
    for (auto& [id, component] : noteComponents)
    {
        const auto& n = component->data.note;
        if (auto p = noteMap->getNotePosition (n.noteNumber, (float) n.noteNumber + n.pitchbend, n.timbre, false))
            setNoteComponentBounds (*component, *p);
    }
}

void NoteComponentOverlay::setNoteComponentBounds (NoteComponent& component, juce::Point<float> centre)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    float size = (float) juce::jmax (30, (int) (0.4f * h));
    if (maxNoteSize.has_value())
        size = juce::jmin (size, *maxNoteSize);

    float x = centre.x - size / 2.0f;
    if (keepInsideHorizontally)
        x = x < 0.0f ? 0.0f : juce::jmin (x, juce::jmax (0.0f, w - size));
    float y = centre.y - size / 2.0f;
    if (keepInsideVertically)
        y = y < 0.0f ? 0.0f : juce::jmin (y, juce::jmax (0.0f, h - size));

    component.setBounds (juce::Rectangle<float> (x, y, juce::jmin (w, size), juce::jmin (h, size)).getSmallestIntegerContainer());
}

void NoteComponentOverlay::clearInactiveNotes()
{
    for (auto it = noteComponents.begin(); it != noteComponents.end();)
    {
        auto& c = *it->second;
        if (c.state == NoteComponent::State::inactive || (c.state == NoteComponent::State::releasing && c.alpha.finished))
        {
            removeChildComponent (&c);
            it = noteComponents.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void NoteComponentOverlay::timerCallback()
{
    for (auto& [id, component] : noteComponents)
        component->update();

    if (! positionsChanged)
    {
        bool allIdle = true;
        for (auto& [id, c] : noteComponents)
            if (! (c->state == NoteComponent::State::inactive
                   || (c->alpha.finished && c->pressureSize.finished && c->velocitySize.finished)))
                allIdle = false;

        if (allIdle)
        {
            clearInactiveNotes();
            if (noteComponents.empty())
                stopTimer();
        }
    }
    positionsChanged = false;
}

} // namespace kavi
