#pragma once

// The note interface where touch input, on-screen pads, MPE input and MPE
// output meet.

namespace kavi
{
/** One sounding note, passed by value. Velocities, pressure and timbre run
    from 0 to 1; the pitch bend is in semitones. */
struct NoteState
{
    int noteId = 0;
    int noteNumber = 0;
    float velocity = 0.0f;
    float pressure = 0.0f;
    float pitchbend = 0.0f;
    float timbre = 0.0f;
    float releaseVelocity = 0.0f;
};

/** Something that plays or shows notes. */
class Instrument
{
public:
    virtual ~Instrument() = default;
    virtual void startNote (NoteState note) = 0;
    virtual void modulatePressure (int noteId, float pressure) = 0;
    virtual void modulatePitchbend (int noteId, float semitones) = 0;
    virtual void modulateTimbre (int noteId, float timbre) = 0;
    virtual void stopNote (int noteId, float releaseVelocity) = 0;
    virtual void stopAllNotes() = 0;
};
} // namespace kavi
