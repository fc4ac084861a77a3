#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace kavi::render
{
/** A host transport that plays from sample 0 at a fixed tempo in 4/4; the
    caller moves it on with setPosition before each block. */
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    PlayingTransport (double rate, double bpm) : sampleRate (rate), tempo (bpm) {}

    void setPosition (juce::int64 samples) { timeInSamples = samples; }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate;
    double tempo;
    juce::int64 timeInSamples = 0;
};

/** What one render is asked to do. */
struct RenderOptions
{
    juce::File pluginBundle;
    juce::File midiFile;              // empty: play the built-in demo pattern
    juce::File stateIn;               // empty: keep the plug-in's fresh state
    juce::File stateOut;              // empty: do not write the state
    juce::File componentStateOut;     // the plug-in's own state, unwrapped from the VST3 state
    juce::File kit;                   // a kit preset file for the drum engine (empty: the plug-in's own choice)
    juce::File outputWav;             // empty: render but write no audio file
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool variableBlocks = false;      // random block lengths from 1 to blockSize
    int demoBars = 2;
    double tailSeconds = 1.0;
    double tempo = 120.0;
    int settleMilliseconds = 3000;    // time the plug-in gets for its asynchronous start-up (loading
                                      // the default pads and the start-up kit takes about a second)
    std::optional<double> seconds;    // fixed render length, overrides MIDI length + tail
};

/** Per-channel statistics of a rendered take. */
struct ChannelStats
{
    float peak = 0.0f;          // of the finite samples
    float rms = 0.0f;           // of the finite samples
    juce::int64 nonFinite = 0;  // NaN and infinite samples
};

struct RenderResult
{
    std::vector<ChannelStats> channels;
    juce::int64 samplesRendered = 0;
    double realTimeFactor = 0.0; // rendered audio time / wall-clock time
    int blocksProcessed = 0;
};

/** The one-bar groove over the sixteen pad notes 36-51 (one sixteenth step
    per pad), repeated for the given number of bars. Times are in seconds. */
juce::MidiMessageSequence makeDemoPattern (int bars, double tempo);

/** Reads a standard MIDI file into one sequence with times in seconds; an
    error text when the file cannot be read. */
std::optional<juce::MidiMessageSequence> readMidiFile (const juce::File& file, juce::String& error);

/** Parses the command line; an error text (and no options) when it is wrong. */
std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error);

/** The usage text printed for --help and after argument errors. */
juce::String usage();

/** The report printed after a render: length, block sizes, real-time factor,
    and each channel's peak and RMS. */
juce::String describeResult (const RenderOptions& options, const RenderResult& result);

/** Adds one channel's block to its statistics: the peak and the sum of
    squares of the finite samples, and the count of the others. */
void accumulate (ChannelStats& stats, double& sumOfSquares, const float* samples, int numSamples);

/** The error for a render whose output holds non-finite samples (empty when
    every sample was finite). */
juce::String describeNonFinite (const RenderResult& result);

/** Loads the bundle, restores the state, renders and writes the results.
    Returns an error text (empty on success); a render whose output holds a
    NaN or infinite sample is finished, written and then fails. */
juce::String runRender (const RenderOptions& options, RenderResult& result);
} // namespace kavi::render
