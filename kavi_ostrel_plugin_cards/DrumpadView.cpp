#include "kavi_ostrel_plugin_cards/DrumpadView.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_preset_browser/FilterTagData.h"

#include <cmath>

namespace kavi
{
namespace
{
juce::String nameOfKind (DrumPad::PartKind kind)
{
    for (const auto& [name, k] : DrumPad::getNameKindPairs())
        if (k == kind)
            return name;
    return {};
}

juce::Colour modulated (juce::Colour c, float hitValue, float activityValue)
{
    const float k = 1.0f / (0.9f * hitValue + 1.0f);
    const auto channel = [k] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * k); };
    const auto a = (juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * (0.6f * activityValue + 0.4f)));
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), a);
}
} // namespace

juce::Colour DrumPad::getColour (PartKind kind)
{
    return PresetBrowser::FilterTagData::getDataForTag (nameOfKind (kind)).colour;
}

//==============================================================================
Drumpad::Drumpad() : noteLabel (gui::TypefaceKind::body, {}, {}, juce::Justification::centred)
{
    activity.jumpTo (1.0f);
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (noteLabel);
    updateLabel();
}

Drumpad::~Drumpad()
{
    stopTimer();
}

juce::String Drumpad::getNoteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

void Drumpad::updateLabel()
{
    noteLabel.setText (displayMode == DisplayMode::noteName ? getNoteName (noteNumber) : juce::String());
}

void Drumpad::setKind (DrumPad::PartKind newKind)
{
    kind = newKind;
    auto data = PresetBrowser::FilterTagData::getDataForTag (nameOfKind (kind));
    icon = std::move (data.icon);
    colour = DrumPad::getColour (kind);
    repaint();
}

void Drumpad::setNoteNumber (int note)
{
    noteNumber = note;
    updateLabel();
}

void Drumpad::setDisplayMode (DisplayMode mode)
{
    displayMode = mode;
    updateLabel();
}

void Drumpad::resized()
{
    noteLabel.setBounds (getLocalBounds());
}

void Drumpad::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float m = juce::jmin (w, h);
    const float x = (w - m) * 0.5f, y = (h - m) * 0.5f;

    g.setColour (modulated (colour, hit.current, activity.current));
    g.fillRoundedRectangle (x, y, m, m, 3.0f);

    auto scheme = getScheme<gui::ColourScheme>();
    const auto white = scheme != nullptr ? scheme->get (gui::ColourKind::buttonText) : juce::Colours::white;
    g.setColour (modulated (white, hit.current, activity.current));

    if (displayMode == DisplayMode::partIcon)
    {
        const float d = (float) juce::roundToInt (0.3f * h);
        icon.draw (g, { d, d, juce::jmax (0.0f, w - 2.0f * d), juce::jmax (0.0f, h - 2.0f * d) });
    }
    if (selected)
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, m - 1.0f), juce::jmax (0.0f, m - 1.0f), 3.0f, 1.0f);
}

void Drumpad::timerCallback()
{
    hit.step();
    activity.step();
    if (hit.finished && activity.finished)
        stopTimer();
    else
        repaint();
}

//==============================================================================
DrumpadView::DrumpadView()
{
    for (int i = 0; i < 16; ++i)
    {
        auto& pad = pads[(size_t) i];
        pad.index = i;
        addAndMakeVisible (pad);
        pad.setDisplayMode (DisplayMode::partIcon);
        pad.setInterceptsMouseClicks (false, false);
    }
    addAndMakeVisible (noteOverlay);
    noteOverlay.keepInsideHorizontally = true;
    noteOverlay.setAlwaysOnTop (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    updateNoteComponents ({});
    setInterceptsMouseClicks (true, false);
    setTooltip (OstrelTooltipCopy::drumpad);
}

DrumpadView::~DrumpadView()
{
    stopTimer();
}

void DrumpadView::selectPad (int index)
{
    for (auto& pad : pads)
    {
        pad.selected = false;
        pad.repaint();
        pad.setDisplayMode (DisplayMode::nothing);
    }
    if (index >= 0 && index <= 15)
    {
        auto& pad = pads[(size_t) index];
        pad.selected = true;
        pad.repaint();
        pad.setDisplayMode (DisplayMode::partIcon);
    }
}

void DrumpadView::updateNoteComponents (const std::vector<NoteComponent::Data>& notes)
{
    for (auto& pad : pads)
    {
        const NoteComponent::Data* found = nullptr;
        for (const auto& d : notes)
            if (d.note.noteNumber == pad.noteNumber)
            {
                found = &d;
                break;
            }

        pad.hit.animateTo (found != nullptr ? found->note.pressure : 0.0f, 50);
        const float target = found != nullptr ? 1.0f : 0.0f;
        const float distance = std::abs (pad.activity.current - target);
        pad.activity.animateTo (target, (juce::uint32) (int) (distance * (found != nullptr ? 100.0f : 200.0f)));
        if (! pad.isTimerRunning())
            pad.startTimer (16);
    }

    noteOverlay.updateNoteComponents (notes);

    if (notes.empty() && ! isTimerRunning())
        startTimer (1000);
    else
        stopTimer();
}

void DrumpadView::timerCallback()
{
    stopTimer();
    for (auto& pad : pads)
    {
        pad.hit.animateTo (0.0f, 50);
        pad.activity.animateTo (1.0f, (juce::uint32) (int) (std::abs (pad.activity.current - 1.0f) * 1000.0f));
        if (! pad.isTimerRunning())
            pad.startTimer (16);
    }
}

void DrumpadView::setNoteMap (std::shared_ptr<NoteMap> map)
{
    noteOverlay.setNoteMap (std::move (map));
}

void DrumpadView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = juce::jmin (w, h);
    const int s = juce::jmax (0, m - 6);
    const float p = ((float) s - 24.0f) * 0.25f;
    const int x0 = (w - m) / 2 + 3, y0 = (h - m) / 2 + 3;

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::wrapReverse;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    for (auto& pad : pads)
        box.items.add (juce::FlexItem (pad).withWidth (p).withHeight (p).withMinWidth (p).withMinHeight (p).withMargin (3.0f));
    box.performLayout (juce::Rectangle<float> ((float) x0, (float) y0, (float) s, (float) s));

    noteOverlay.setBounds (x0, y0, s, s);
    noteOverlay.maxNoteSize = p;
    if (noteOverlay.noteMap != nullptr)
    {
        noteOverlay.updateNotePositions();
        noteOverlay.positionsChanged = true;
    }
}

void DrumpadView::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getMouseDownPosition();
    for (auto& pad : pads)
        if (pad.getBoundsInParent().contains (pos))
        {
            padClicked (pad);
            return;
        }
}
} // namespace kavi
