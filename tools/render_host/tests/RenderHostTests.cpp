#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"
#include "tools/render_host/RenderHost.h"

#include <limits>
#include <set>

using namespace kavi::render;

TEST (RenderHostArguments, AcceptsAFullCommandLine)
{
    juce::String error;
    auto options = parseArguments ({ "--plugin", "/x/a.vst3", "--midi", "/x/in.mid", "--out", "/x/out.wav", "--rate", "44100",
                                     "--block", "64", "--variable-blocks", "--state-in", "/x/s.bin", "--state-out", "/x/t.bin" },
                                   error);
    ASSERT_TRUE (options.has_value()) << error;
    EXPECT_EQ (options->pluginBundle.getFullPathName(), "/x/a.vst3");
    EXPECT_EQ (options->midiFile.getFullPathName(), "/x/in.mid");
    EXPECT_EQ (options->sampleRate, 44100.0);
    EXPECT_EQ (options->blockSize, 64);
    EXPECT_TRUE (options->variableBlocks);
    EXPECT_EQ (options->stateOut.getFullPathName(), "/x/t.bin");
}

TEST (RenderHostArguments, RefusesBadCommandLines)
{
    const std::vector<juce::StringArray> bad {
        {},                                                     // no plug-in
        { "--plugin" },                                         // missing value
        { "--plugin", "a.vst3", "--block", "0" },               // block below 1
        { "--plugin", "a.vst3", "--rate", "fast" },             // not a number
        { "--plugin", "a.vst3", "--demo", "--midi", "a.mid" },  // both sources
        { "--plugin", "a.vst3", "--frobnicate" },               // unknown
    };
    for (const auto& args : bad)
    {
        juce::String error;
        EXPECT_FALSE (parseArguments (args, error).has_value()) << args.joinIntoString (" ");
        EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST (RenderHostDemo, PlaysAllSixteenPadsInOneBarPerRepeat)
{
    const auto pattern = makeDemoPattern (2, 120.0);
    std::set<int> notes;
    double lastNoteOn = 0.0;
    for (int i = 0; i < pattern.getNumEvents(); ++i)
    {
        const auto& message = pattern.getEventPointer (i)->message;
        if (message.isNoteOn())
        {
            notes.insert (message.getNoteNumber());
            lastNoteOn = juce::jmax (lastNoteOn, message.getTimeStamp());
            EXPECT_NE (pattern.getEventPointer (i)->noteOffObject, nullptr);
        }
    }
    EXPECT_EQ (notes.size(), 16u);
    EXPECT_EQ (*notes.begin(), 36);
    EXPECT_EQ (*notes.rbegin(), 51);
    // Two bars of 4/4 at 120 bpm last 4 s; the last hit is on the final sixteenth.
    EXPECT_NEAR (lastNoteOn, 4.0 - 0.125, 1e-9);
}

TEST (RenderHostErrors, ReportsMissingInputsBeforeLoading)
{
    const auto folder = kavi::test::makeScratchFolder ("render");
    const auto garbage = folder.getChildFile ("garbage.mid");
    garbage.replaceWithText ("this is not a MIDI file");

    struct Case { RenderOptions options; juce::String expected; };
    RenderOptions missingBundle;
    missingBundle.pluginBundle = folder.getChildFile ("none.vst3");

    RenderOptions badMidi;
    badMidi.pluginBundle = folder; // exists, so the MIDI check is reached
    badMidi.midiFile = garbage;

    RenderOptions missingState;
    missingState.pluginBundle = folder;
    missingState.stateIn = folder.getChildFile ("none.state");

    for (const auto& c : { Case { missingBundle, "plug-in bundle not found" },
                           Case { badMidi, "cannot read MIDI file" },
                           Case { missingState, "cannot read state file" } })
    {
        RenderResult result;
        EXPECT_TRUE (runRender (c.options, result).startsWith (c.expected));
    }
}

TEST (RenderHostStatistics, CountsNonFiniteSamplesApartAndFailsOnThem)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    RenderResult result;
    result.channels.assign (2, {});
    std::vector<double> sums (2, 0.0);
    const std::vector<float> clean { 0.5f, -0.25f, 0.0f }, dirty { 0.1f, nan, -inf, -0.75f, inf };
    accumulate (result.channels[0], sums[0], clean.data(), (int) clean.size());
    EXPECT_EQ (describeNonFinite (result), "");

    accumulate (result.channels[1], sums[1], dirty.data(), (int) dirty.size());
    EXPECT_EQ (result.channels[0].nonFinite, 0);
    EXPECT_EQ (result.channels[1].nonFinite, 3);
    // The peak and the energy are those of the finite samples.
    EXPECT_FLOAT_EQ (result.channels[1].peak, 0.75f);
    EXPECT_NEAR (sums[1], 0.01 + 0.5625, 1e-6);
    EXPECT_EQ (describeNonFinite (result), "the plug-in's output holds 3 non-finite samples (NaN or infinity; channel 0: 0, channel 1: 3)");

    RenderOptions options;
    result.samplesRendered = 48000;
    EXPECT_TRUE (describeResult (options, result).contains ("channel 1: peak 0.75"));
    EXPECT_TRUE (describeResult (options, result).contains ("3 non-finite samples"));
}
