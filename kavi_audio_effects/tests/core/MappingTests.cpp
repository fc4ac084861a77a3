#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/SoftClip.h"
#include "kavi_audio_effects/TempoMapper.h"

#include <gtest/gtest.h>

namespace kavi::plugins
{
namespace
{
TEST (SoftClip, KnownValuesAndSymmetry)
{
    EXPECT_FLOAT_EQ (softClip (1.0f), 0.8125f);
    EXPECT_FLOAT_EQ (softClip (0.5f), 121.0f / 256.0f);
    EXPECT_FLOAT_EQ (softClip (2.0f), 1.0f);
    EXPECT_FLOAT_EQ (softClip (3.0f), 1.0f);
    EXPECT_FLOAT_EQ (softClip (-3.0f), -1.0f);
    for (float x = -4.0f; x <= 4.0f; x += 0.37f)
        EXPECT_FLOAT_EQ (softClip (-x), -softClip (x)) << x;
}

TEST (TempoMapper, BeatPowerTexts)
{
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "1/4 note" }, { 1.0f, "1/2 note" }, { 2.0f, "1 note" }, { -0.5f, "1/8 note" },
        { 0.5f, "1/4 note" }, { 0.34f, "1/2t note" }, { -8.0f, "0" }, { -7.9f, "1/1024 note" },
    };
    for (const auto& [power, text] : cases)
        EXPECT_EQ (TempoMapper::beatPowerToString (power), text) << power;
    EXPECT_EQ (TempoMapper::beatPowerToString (8.0f), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")));
}

TEST (TempoMapper, DivisionsAndNoteLengths)
{
    const auto& divisions = TempoMapper::getTempoDivisions();
    ASSERT_EQ (divisions.size(), 22);
    EXPECT_EQ (&divisions, &TempoMapper::getTempoDivisions());
    const char* expected[] = { "1/64 note", "1/32t note", "1/64d note", "1/32 note", "1/16t note", "1/32d note",
                               "1/16 note", "1/8t note", "1/16d note", "1/8 note", "1/4t note", "1/8d note",
                               "1/4 note", "1/2t note", "1/4d note", "1/2 note", "1t note", "1/2d note",
                               "1 note", "2t note", "1d note", "2 note" };
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (divisions[i], expected[i]) << i;

    EXPECT_FLOAT_EQ (TempoMapper::beatPowerToNoteLength (TempoMapper::divisionToBeatPower (11)), 0.1875f);
    EXPECT_FLOAT_EQ (TempoMapper::beatPowerToNoteLength (TempoMapper::divisionToBeatPower (12)), 0.25f);
    EXPECT_FLOAT_EQ (TempoMapper::beatPowerToNoteLength (TempoMapper::divisionToBeatPower (13)), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (TempoMapper::beatPowerToNoteLength (TempoMapper::divisionToBeatPower (21)), 2.0f);

    EXPECT_EQ (TempoMapper::divisionToText (6.0f), "1/16 note");
    EXPECT_EQ (TempoMapper::divisionToText (22.0f), "");
    EXPECT_FLOAT_EQ (TempoMapper::textToDivision ("1/8d note"), 11.0f);
    EXPECT_FLOAT_EQ (TempoMapper::textToDivision ("1/8D note"), 0.0f);
}

TEST (FilterFrequencyMapping, RangeAndTexts)
{
    const auto range = FilterFrequencyMapping::getFrequencyRange();
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.5f), 1393.75f);
    EXPECT_NEAR (range.convertTo0to1 (10000.0f), 0.8209f, 1.0e-4f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (20.0f), 0.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (5.0f), 0.0f);
    EXPECT_FLOAT_EQ (range.convertTo0to1 (30000.0f), 1.0f);

    EXPECT_EQ (FilterFrequencyMapping::toString (440.0f), "440.00 Hz");
    EXPECT_EQ (FilterFrequencyMapping::toString (1000.0f), "1.00 Khz");
    EXPECT_EQ (FilterFrequencyMapping::toString (999.999f), "1000.00 Hz");

    const std::pair<const char*, float> texts[] = {
        { "1.50 Khz", 1500.0f }, { "1.5 kHz", 1500.0f }, { "1.5 KHZ", 1500.0f }, { "440.00 Hz", 440.0f }, { "Hz", 0.0f },
    };
    for (const auto& [text, hertz] : texts)
        EXPECT_FLOAT_EQ (FilterFrequencyMapping::toFrequencyInHertz (text), hertz) << text;

    // "1.39 Khz": the text keeps two decimals of kilohertz.
    EXPECT_NEAR (FilterFrequencyMapping::textToProportion (FilterFrequencyMapping::proportionToText (0.5f)), 0.5f, 1.0e-3f);
}
} // namespace
} // namespace kavi::plugins
