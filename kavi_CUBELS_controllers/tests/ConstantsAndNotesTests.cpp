#include <gtest/gtest.h>

#include "kavi_CUBELS_controllers/MusicalMode.h"
#include "kavi_CUBELS_controllers/notes/MPEtoInstrumentConverter.h"
#include "kavi_CUBELS_controllers/notes/NoteMap.h"

#include <thread>

using namespace kavi;

namespace
{
TEST (MusicalMode, EveryModeStartsOnTheRootAndAscends)
{
    for (const auto* mode : MusicalMode::getAll())
    {
        ASSERT_GT (mode->numSteps, 0) << mode->fullName;
        EXPECT_EQ (mode->steps[0], 0) << mode->fullName;
        for (int i = 1; i < mode->numSteps; ++i)
            EXPECT_LT (mode->steps[(size_t) i - 1], mode->steps[(size_t) i]) << mode->fullName;
    }

    EXPECT_EQ (MusicalMode::chromatic.numSteps, 12);
    for (const auto* mode : { &MusicalMode::pentatonicNeutral, &MusicalMode::pentatonicMajor, &MusicalMode::pentatonicMinor })
        EXPECT_EQ (mode->numSteps, 5);
}

TEST (MusicalMode, NamesAndCapacity)
{
    EXPECT_EQ (MusicalMode::chromatic.shortName, "Chromatic");
    EXPECT_EQ (MusicalMode::harmonicMinor.shortName, "Harm. Minor");
    EXPECT_EQ (MusicalMode::chinese.fullName, "Japanese");

    const MusicalMode tooLong ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }, "Long", "");
    EXPECT_EQ (tooLong.numSteps, MusicalMode::maxSteps);
    EXPECT_EQ (tooLong.shortName, "Long");
}

TEST (TouchSensitivities, DefaultTree)
{
    const auto tree = TouchSensitivities::createDefaultTree();
    EXPECT_EQ (tree.getType().toString(), "sensitivities");
    EXPECT_DOUBLE_EQ ((double) tree[TouchSensitivities::noteOnVelocity], 0.5);
    EXPECT_DOUBLE_EQ ((double) tree[TouchSensitivities::pitchbend], 0.1);
    EXPECT_DOUBLE_EQ ((double) tree[TouchSensitivities::noteOffVelocity], 1.0);
    EXPECT_FALSE ((bool) tree[TouchSensitivities::onlyScaleXy]);
}

//==============================================================================
TEST (NoteMap, DrumPadsCarryTheirNotesFromTheBottomLeft)
{
    OmbrelithNoteMap map;
    map.setSize (400.0f, 400.0f);

    const struct { float x, y; int note; } cases[] = {
        { 10.0f, 390.0f, 36 }, // bottom left
        { 390.0f, 390.0f, 39 },
        { 10.0f, 290.0f, 40 }, // one row up
        { 390.0f, 10.0f, 51 }, // top right
    };
    for (const auto& c : cases)
        EXPECT_EQ (map.getNoteAt ({ c.x, c.y }), c.note) << c.x << "," << c.y;

    EXPECT_FALSE (map.getNoteAt ({ -1.0f, 10.0f }).has_value());
    EXPECT_FALSE (map.getNoteAt ({ 400.0f, 10.0f }).has_value());

    EXPECT_EQ (map.getCellAt ({ 390.0f, 10.0f }), juce::Rectangle<float> (300.0f, 0.0f, 100.0f, 100.0f));
}

TEST (NoteMap, PositionsFollowPitchAndTimbre)
{
    OmbrelithNoteMap map;
    map.setSize (400.0f, 400.0f);

    EXPECT_EQ (map.getNotePosition (36, 36.0f, 0.5f, true), juce::Point<float> (50.0f, 350.0f));
    EXPECT_FALSE (map.getNotePosition (35, 35.0f, 0.5f, false).has_value());

    // Half a semitone up moves half a cell right; a full timbre lifts half a cell.
    EXPECT_EQ (map.getNotePosition (36, 36.5f, 1.0f, false), juce::Point<float> (100.0f, 300.0f));
    // Kept inside the cell, a large bend stops at the cell's edge.
    EXPECT_EQ (map.getNotePosition (36, 40.0f, 0.5f, true), juce::Point<float> (100.0f, 350.0f));
    // Otherwise at the map's edge.
    EXPECT_EQ (map.getNotePosition (36, 48.0f, 0.5f, false), juce::Point<float> (400.0f, 350.0f));
}

TEST (NoteMap, ScaleGridsWrapIntoTheNextOctave)
{
    GridNoteMap map (4, 2, 48, MusicalMode::major);
    const int expected[] = { 48, 50, 52, 53, 55, 57, 59, 60 };
    for (int cell = 0; cell < 8; ++cell)
        EXPECT_EQ (map.getNoteForCell (cell), expected[cell]) << cell;
    EXPECT_FALSE (map.getNoteForCell (8).has_value());
}

//==============================================================================
struct RecordingInstrument : Instrument
{
    explicit RecordingInstrument (std::vector<juce::String>& l, juce::String n) : log (l), name (std::move (n)) {}

    void startNote (NoteState n) override
    {
        last = n;
        log.push_back (name + " start " + juce::String (n.noteNumber));
    }
    void modulatePressure (int, float p) override { log.push_back (name + " pressure " + juce::String (p, 2)); }
    void modulatePitchbend (int, float s) override { log.push_back (name + " bend " + juce::String (s, 1)); }
    void modulateTimbre (int, float t) override { log.push_back (name + " timbre " + juce::String (t, 2)); }
    void stopNote (int, float) override { log.push_back (name + " stop"); }
    void stopAllNotes() override {}

    std::vector<juce::String>& log;
    juce::String name;
    NoteState last;
};

struct ConverterFixture : testing::Test
{
    ConverterFixture()
    {
        juce::MPEZoneLayout layout;
        layout.setLowerZone (15, 48, 2);
        converter.instrument.setZoneLayout (layout);
        converter.addInstrument (&first);
        converter.addInstrument (&second);
    }

    void feed (const juce::MidiMessage& m)
    {
        converter.handleIncomingMidiMessage (nullptr, m);
        converter.handleUpdateNowIfNeeded();
    }

    std::vector<juce::String> log;
    RecordingInstrument first { log, "first" }, second { log, "second" };
    MPEtoInstrumentConverter converter;
};

TEST_F (ConverterFixture, NotesReachTheInstrumentsLastRegisteredFirst)
{
    feed (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 127));
    feed (juce::MidiMessage::channelPressureChange (2, 64));
    feed (juce::MidiMessage::pitchWheel (2, 8192 + 4096)); // a quarter of 48 semitones
    feed (juce::MidiMessage::noteOff (2, 40, (juce::uint8) 0));

    EXPECT_EQ (log, (std::vector<juce::String> { "second start 40", "first start 40", "second pressure 0.50", "first pressure 0.50",
                                                 "second bend 24.0", "first bend 24.0", "second stop", "first stop" }));
    EXPECT_FLOAT_EQ (first.last.velocity, 1.0f);
}

TEST_F (ConverterFixture, AllNotesOffEndsHeldNotesAndRemovedInstrumentsHearNothing)
{
    converter.removeInstrument (&first);
    feed (juce::MidiMessage::noteOn (3, 50, (juce::uint8) 100));
    feed (juce::MidiMessage::allNotesOff (3));
    EXPECT_EQ (log, (std::vector<juce::String> { "second start 50", "second stop" }));
}

TEST_F (ConverterFixture, MessagesFromAnotherThreadArriveOnTheMessageThread)
{
    std::thread sender ([this] { converter.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (2, 41, (juce::uint8) 90)); });
    sender.join();
    EXPECT_TRUE (log.empty());
    converter.handleUpdateNowIfNeeded();
    EXPECT_EQ (log.size(), 2u);
}
} // namespace
