#pragma once

// The sixteen on-screen drum pads: part colours and icons, the selected pad,
// hits lit by the playing notes, and the played-note overlay above them.

#include "kavi_ostrel_plugin_cards/NoteOverlay.h"
#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"
#include "kavi_gui/Label.h"

#include <array>

namespace kavi
{
namespace DrumPad
{
/** The colour of a part kind, from the preset browser's tag table. */
juce::Colour getColour (PartKind kind);
} // namespace DrumPad

enum class DisplayMode : int
{
    nothing = 0,
    partIcon = 1,
    noteName = 2
};

/** One pad: a rounded square in its part colour. */
class Drumpad : public gui::ThemeHoldingComponent,
                public gui::DesiredSize,
                public juce::Timer
{
public:
    Drumpad();
    ~Drumpad() override;

    void setKind (DrumPad::PartKind kind);
    void setNoteNumber (int note);
    void setDisplayMode (DisplayMode mode);
    int getIndex() const noexcept { return index; }

    /** The note's name with sharps and octave, note 60 in octave 3. */
    static juce::String getNoteName (int note);

    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 30.0f, 30.0f }; }
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    DrumPad::PartKind kind = DrumPad::PartKind::none;
    gui::Label noteLabel;
    gui::Icon icon;
    int index = 0;
    int noteNumber = 0;
    bool selected = false;
    EasedValue hit;
    EasedValue activity;
    juce::Colour colour;
    DisplayMode displayMode = DisplayMode::noteName;

private:
    void updateLabel();
};

/** The 4 x 4 grid of pads, rows stacked from the bottom, with the played-note
    overlay on top. */
class DrumpadView : public gui::ThemeHoldingComponent,
                    public NoteComponentOverlayInterface,
                    public juce::Timer
{
public:
    DrumpadView();
    ~DrumpadView() override;

    void selectPad (int index);
    void updateNoteComponents (const std::vector<NoteComponent::Data>& notes) override;
    bool isNoteOverlayShowing() const override { return isVisible(); }
    void setNoteMap (std::shared_ptr<NoteMap> map);

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    /** The one-shot restore after the last note. */
    void timerCallback() override;

    std::array<Drumpad, 16> pads;
    NoteComponentOverlay noteOverlay;
    PolicyMulticallback<detail::NoLockingPolicy, const Drumpad&> padClicked;
    int lowestNote = 36;
};
} // namespace kavi
