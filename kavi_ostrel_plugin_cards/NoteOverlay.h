#pragma once

// The played-note overlay: one circle per playing note over a note map, fed
// by a controller that listens to the instance's MIDI.

#include <juce_data_structures/juce_data_structures.h>

#include "kavi_CUBELS_controllers/notes/Instrument.h"
#include "kavi_CUBELS_controllers/notes/NoteMap.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_gui/Button.h"
#include "kavi_gui/Theme.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kavi
{
/** One animated float. */
struct EasedValue
{
    float start = 0.0f;
    float target = 0.0f;
    float current = 0.0f;
    juce::uint32 startTime = 0;
    juce::uint32 duration = 0;
    bool finished = true;
    std::function<float (double, double, double, double)> easing = gui::easing::quinticEaseOut;

    void animateTo (float newTarget, juce::uint32 durationMs);
    void step();
    /** Sets the value at once, at rest. */
    void jumpTo (float value);

    /** The millisecond counter the animations read; replaceable for tests. */
    static std::function<juce::uint32()> clock;
};

/** One playing note's circle. */
class NoteComponent : public gui::ThemeHoldingComponent
{
public:
    struct Data
    {
        NoteState note;
        juce::Colour colour;
    };

    enum class State : int
    {
        active = 0,
        releasing = 1,
        inactive = 2
    };

    explicit NoteComponent (const Data& data);
    ~NoteComponent() override;

    /** One animation step. */
    void update();
    void paint (juce::Graphics&) override;

    Data data;
    State state = State::inactive;
    EasedValue alpha, pressureSize, velocitySize;
    juce::Colour outlineColour;
};

/** The view side of the played-note overlay. */
class NoteComponentOverlayInterface
{
public:
    virtual ~NoteComponentOverlayInterface() = default;
    virtual void updateNoteComponents (const std::vector<NoteComponent::Data>& notes) = 0;
    virtual bool isNoteOverlayShowing() const = 0;
};

/** A click-transparent layer owning one NoteComponent per note id. */
class NoteComponentOverlay : public juce::Component,
                             public NoteComponentOverlayInterface,
                             public juce::Timer
{
public:
    NoteComponentOverlay();
    ~NoteComponentOverlay() override;

    void updateNoteComponents (const std::vector<NoteComponent::Data>& notes) override;
    bool isNoteOverlayShowing() const override { return isVisible(); }

    void setNoteMap (std::shared_ptr<NoteMap> map) { noteMap = std::move (map); }
    void updateNotePositions();
    void setNoteComponentBounds (NoteComponent& component, juce::Point<float> centre);
    void clearInactiveNotes();
    void timerCallback() override;

    std::unordered_map<int, std::unique_ptr<NoteComponent>> noteComponents;
    std::shared_ptr<NoteMap> noteMap;
    std::optional<float> maxNoteSize;
    bool positionsChanged = false;
    bool keepInsideHorizontally = false;
    bool keepInsideVertically = true;
};

} // namespace kavi
