#include "DspFrameworkTestSupport.h"

#include "dsp/framework/VConvertLevel.h"
#include "dsp/framework/VConvertPitch.h"
#include "dsp/framework/VConvertTempo.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace VDSP;
using kavi::test::fromText;
using kavi::test::toText;
using CT = VDSPPortConvert::ConvertType;

namespace
{
class ConverterTest : public kavi::test::DspFrameworkTest
{
};

class ArpModes : public VConvertEnum
{
public:
    ArpModes()
    {
        AppendItem ("Fwd");
        AppendItem ("FwdRev");
        AppendItem ("Rnd");
        AppendItem ("Manual");
    }
};

struct WriteCase
{
    VDSPPortConvert* const* converter;
    float value;
    CT type;
    const char* text;
};

struct ReadCase
{
    VDSPPortConvert* const* converter;
    const char* text;
    float value;
};

using H = ConvertHelpers;
} // namespace

TEST_F (ConverterTest, SharedInstancesAreCreatedOnceAndReleased)
{
    VDSPPortConvert* first = H::sc_pitch_relative;
    ASSERT_NE (first, nullptr);
    ConvertHelpers::InitializeClass();
    EXPECT_EQ (H::sc_pitch_relative, first);
    EXPECT_STREQ (H::sc_double->ClassName(), "VConvertFloat");
    EXPECT_STREQ (H::sc_frequency_beat_cube->ClassName(), "VConvertFrequencyBeatCube");
    EXPECT_EQ (H::sc_switch->EnumCount(), 2);

    ConvertHelpers::UninitializeClass();
    EXPECT_EQ (H::sc_double, nullptr);
    EXPECT_EQ (H::sc_frequency_beat_cube, nullptr);
}

TEST_F (ConverterTest, ChoiceLists)
{
    ArpModes modes;
    EXPECT_FLOAT_EQ (fromText (modes, "fwd rev"), 1.0f);
    EXPECT_FLOAT_EQ (fromText (modes, "Rnd mode"), 2.0f);
    EXPECT_FLOAT_EQ (fromText (modes, "Man"), -1.0f);
    EXPECT_FLOAT_EQ (fromText (modes, "2"), 1.0f);
    EXPECT_FLOAT_EQ (fromText (modes, "2.6"), 1.6f);
    EXPECT_EQ (toText (modes, 1.5f), "Rnd");
    EXPECT_EQ (toText (modes, -3.0f), "Fwd");
    EXPECT_EQ (toText (modes, 99.0f), "Manual");

    VConvertEnum stored;
    stored.AppendItem ("Saw Wave", "saw");
    stored.AppendItem ("Square", "sqr");
    EXPECT_EQ (toText (stored, 0.0f, CT::kExact), "saw");
    EXPECT_EQ (toText (stored, 0.0f), "Saw Wave");
    EXPECT_FLOAT_EQ (fromText (stored, "sqr", 0.0f, CT::kExact), 1.0f);
    stored.UpdateName (0, "Ramp");
    EXPECT_EQ (toText (stored, 0.0f, CT::kExact), "Ramp");

    EXPECT_FLOAT_EQ (modes.GetDisplayPosition (3.0f, 0.0f), 0.35f);
    EXPECT_FLOAT_EQ (modes.GetDisplayPosition (12.0f, 0.2f), 0.2f);
    EXPECT_FLOAT_EQ (H::sc_switch->GetMouseScale (false), 0.0125f);
}

TEST_F (ConverterTest, WrittenTexts)
{
    const WriteCase cases[] = {
        { &H::sc_pitch_relative, 1.0f, CT::kDisplay, "+12.00 st" },
        { &H::sc_pitch_relative, -0.5f, CT::kDisplay, "-6.00 st" },
        { &H::sc_pitch_relative, 0.0f, CT::kDisplay, "+0.00 st" },
        { &H::sc_pitch_relative_integer, 0.5f, CT::kDisplay, "+6 st" },
        { &H::sc_pitch_relative_integer, 0.0f, CT::kDisplay, "+0 st" },
        { &H::sc_pitch_relative_integer, 1.0f, CT::kNoUnit, "+12" },
        { &H::sc_pitch, 60.0f, CT::kDisplay, " C5" },
        { &H::sc_double, 0.0f, CT::kDisplay, "0" },
        { &H::sc_double, 1.25f, CT::kExact, "1.25000000" },
        { &H::sc_cube, 0.1f, CT::kDisplay, "1.00 m" },
        { &H::sc_cube, 2.0f, CT::kDisplay, "8.00 " },
        { &H::sc_int, -2.5f, CT::kDisplay, "-3" },
        { &H::sc_amp, 1.0f, CT::kDisplay, "0.0 dB" },
        { &H::sc_amp, 2.0f, CT::kDisplay, "18.1 dB" },
        { &H::sc_amp, 2.0f, CT::kExact, "18.0617997 dB" },
        { &H::sc_amp, 0.5f, CT::kDisplay, "-18.1 dB" },
        { &H::sc_amp, 0.02f, CT::kDisplay, "-oo dB" },
        { &H::sc_amp_log, 0.0f, CT::kDisplay, "-0.1 dB" },
        { &H::sc_amp_log, -20.0f, CT::kDisplay, "-oo dB" },
        { &H::sc_switch, 0.5f, CT::kDisplay, "on" },
        { &H::sc_switch, std::nanf (""), CT::kDisplay, "off" },
        { &H::sc_midikey, 70.0f, CT::kDisplay, "A#5" },
        { &H::sc_resistance, 4700.0f, CT::kDisplay, "5 k" },
        { &H::sc_resistance, 4700.0f, CT::kExact, "4.700000 k" },
        { &H::sc_resistance, 100.0f, CT::kDisplay, "100 " },
        { &H::sc_resistance, 0.0047f, CT::kDisplay, "5 m" },
        { &H::sc_resistance, 1e6f, CT::kDisplay, "1 M" },
        { &H::sc_resistance, 999.0f, CT::kDisplay, "999 " },
        { &H::sc_resistance, 1000.0f, CT::kDisplay, "1 k" },
        { &H::sc_resistance, 0.02f, CT::kDisplay, "0 " },
        { &H::sc_resistance, 0.0099f, CT::kDisplay, "10 m" },
        { &H::sc_cube, 100.0f, CT::kDisplay, "1.00 M" },
        { &H::sc_cube, 10.0f, CT::kDisplay, "1.00 k" },
        { &H::sc_cube, -100.0f, CT::kDisplay, "-1.00 M" },
        { &H::sc_decibel, -144.0f, CT::kDisplay, "-oo dB" },
        { &H::sc_decibel, -143.9f, CT::kDisplay, "-143.9 dB" },
        { &H::sc_frequency, 440.0f, CT::kDisplay, "440.00 Hz" },
        { &H::sc_frequency, 440.0f, CT::kExact, "440.00000000 Hz" },
        { &H::sc_frequency, 1000.0f, CT::kDisplay, "1.00 kHz" },
        { &H::sc_frequency, 999.999f, CT::kDisplay, "1000.00 Hz" },
        { &H::sc_frequency_tune, 440.0f, CT::kDisplay, "440.00" },
        { &H::sc_time, 0.25f, CT::kDisplay, "250.00 ms" },
        { &H::sc_time, 1.0f, CT::kDisplay, "1.00 s" },
        { &H::sc_time_log, 1.0f, CT::kDisplay, "1.00 s" },
        { &H::sc_time_log, 0.0f, CT::kDisplay, "500.00 ms" },
        { &H::sc_percentage, 0.5f, CT::kDisplay, "50 %" },
        { &H::sc_mix, 0.7f, CT::kDisplay, "30:70" },
        { &H::sc_pan, 0.5f, CT::kDisplay, "C" },
        { &H::sc_pan, 0.25f, CT::kDisplay, "-50" },
        { &H::sc_pan, 0.75f, CT::kDisplay, "+50" },
        { &H::sc_pan, 0.0f, CT::kDisplay, "L" },
        { &H::sc_pan, 1.0f, CT::kDisplay, "R" },
        { &H::sc_pan, 0.495f, CT::kDisplay, "-1" },
        { &H::sc_pan, 0.498f, CT::kDisplay, "C" },
        { &H::sc_angle, 0.25f, CT::kDisplay, "90 deg" },
        { &H::sc_bpm, 0.0f, CT::kDisplay, "1/4 note" },
        { &H::sc_bpm, 0.0f, CT::kNoUnit, "1/4" },
        { &H::sc_bpm, 12.0f, CT::kDisplay, "oo note" },
        { &H::sc_bpm, 11.99f, CT::kDisplay, "1024 note" },
        { &H::sc_bpm, -12.0f, CT::kDisplay, "0 note" },
        { &H::sc_bpm, -1.0f / 3.0f, CT::kDisplay, "1/8d note" },
        { &H::sc_bpm, -5.0f / 3.0f, CT::kDisplay, "1/8t note" },
        { &H::sc_bpm, 7.0f / 3.0f, CT::kDisplay, "2t note" },
        { &H::sc_bpm, 8.0f / 3.0f, CT::kDisplay, "1d note" },
        { &H::sc_bpm, 0.5f, CT::kDisplay, "1/2t note" },
    };
    // The engine's blocks run with rounding toward minus infinity: the texts
    // must not depend on the mode.
    for (const int mode : { FE_TONEAREST, FE_DOWNWARD })
    {
        const int previous = std::fegetround();
        std::fesetround (mode);
        std::vector<std::string> texts;
        for (const auto& c : cases)
            texts.push_back (toText (**c.converter, c.value, c.type));
        std::fesetround (previous);

        for (size_t i = 0; i < std::size (cases); ++i)
            EXPECT_EQ (texts[i], cases[i].text) << (*cases[i].converter)->ClassName() << " " << cases[i].value
                                                << (mode == FE_DOWNWARD ? " rounding down" : " rounding to nearest");
    }
}

TEST_F (ConverterTest, ReadTexts)
{
    const ReadCase cases[] = {
        { &H::sc_pitch_relative, "+7 st", 7.0f / 12.0f },
        { &H::sc_pitch_relative, "1/2 hm", -1.0f },
        { &H::sc_pitch_relative, "3 hm", 1.5849625f },
        { &H::sc_pitch_relative, "12", 1.0f },
        { &H::sc_pitch_cube, "12 st", 1.0f },
        { &H::sc_double, "-6 dB", 0.50118724f },
        { &H::sc_double, "-oo dB", 0.0f },
        { &H::sc_double, "2e9", 1e8f },
        { &H::sc_cube, "8", 2.0f },
        { &H::sc_int, "2.5", 3.0f },
        { &H::sc_amp, "-oo dB", 0.0f },
        { &H::sc_amp, "-OO", 0.0f },
        { &H::sc_amp, "-00", 0.0f },
        { &H::sc_amp, "-6 dB", 0.7943282f },
        { &H::sc_amp, "0", 1.0f },
        { &H::sc_amp, "3-oo", 1.1220185f },
        { &H::sc_amp_log, "x -oo", -5.9329f },
        { &H::sc_switch, "On", 1.0f },
        { &H::sc_switch, "OFF", 0.0f },
        { &H::sc_switch, " off", 0.0f },
        { &H::sc_switch, "0.3", 0.3f },
        { &H::sc_resistance, "4.7k", 4700.0f },
        { &H::sc_decibel, "6 dB", 6.0f },
        { &H::sc_decibel, "-oo", -144.0f },
        { &H::sc_frequency, "1.5 kHz", 1500.0f },
        { &H::sc_frequency, "kHz", 0.0f },
        { &H::sc_frequency, "2k", 2000.0f },
        { &H::sc_time, "0", 1e-8f },
        { &H::sc_time, "3 ms", 0.003f },
        { &H::sc_time_log, "2 s", 2.0f },
        { &H::sc_percentage, "50%", 0.5f },
        { &H::sc_percentage, "50 %", 0.5f },
        { &H::sc_percentage, "50", 0.5f },
        { &H::sc_mix, "30:70", 0.7f },
        { &H::sc_mix, "0", 1.0f },
        { &H::sc_pan, "Left", 0.0f },
        { &H::sc_pan, "Right", 1.0f },
        { &H::sc_pan, "centre", 0.5f },
        { &H::sc_pan, "L50", 0.0f },
        { &H::sc_pan, "-50", 0.25f },
        { &H::sc_pan, "", 0.5f },
        { &H::sc_angle, "90 deg", 0.25f },
        { &H::sc_bpm, "1/4 note", 0.0f },
        { &H::sc_bpm, "1/16", -2.0f },
        { &H::sc_bpm, "16 note", 6.0f },
        { &H::sc_bpm, "0 note", -12.0f },
        { &H::sc_bpm_cube, "1/4 note", 0.36840315f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (fromText (**c.converter, c.text), c.value, 1e-4f * std::max (1.0f, std::fabs (c.value)))
            << (*c.converter)->ClassName() << " '" << c.text << "'";
}

TEST_F (ConverterTest, PitchSnapModesAndRatioTexts)
{
    auto* pitch = H::sc_pitch_relative;
    EXPECT_NEAR (pitch->GetSnapValue (0.55f), 7.0f / 12.0f, 1e-6f);
    pitch->SetSnapMode (2);
    EXPECT_NEAR (pitch->GetSnapValue (0.55f), 0.0f, 1e-6f);
    EXPECT_NEAR (pitch->GetSnapValue (0.8f), 1.0f, 1e-6f);
    EXPECT_EQ (toText (*pitch, -1.0f), "1/2.000 hm");
    EXPECT_EQ (toText (*pitch, 1.0f), "2.000 hm");
    EXPECT_EQ (toText (*pitch, 7.0f / 12.0f), "1.498 hm");
    EXPECT_NEAR (fromText (*pitch, "1/2.000 hm"), -1.0f, 1e-5f);
    EXPECT_NEAR (fromText (*pitch, "12"), 3.5849625f, 1e-5f); // no suffix: a ratio while not "Equal"
    pitch->SetSnapMode (1);
    EXPECT_NEAR (pitch->GetSnapValue (0.58f), 0.5849625f, 1e-6f);
    EXPECT_NEAR (pitch->GetSnapValue (-0.58f), -0.5849625f, 1e-6f);
    pitch->SetSnapMode (0);
    EXPECT_EQ (toText (*pitch, 1.0f), "+12.00 st"); // "Off" shows semitones here
    EXPECT_FLOAT_EQ (pitch->GetSnapValue (0.55f), 0.55f);
    pitch->SetSnapMode (-4);
    EXPECT_EQ (pitch->GetSnapMode(), 0);
    pitch->SetSnapMode (17);
    EXPECT_EQ (pitch->GetSnapMode(), 3);
    char buf[8];
    pitch->ConvertModeToText (-1, buf, 8);
    EXPECT_STREQ (buf, "-");

    VConvertScaleLog scale; // starts at "Just", and "Off" keeps the ratio form
    scale.SetSnapMode (0);
    EXPECT_EQ (toText (scale, 1.0f), "2.000 hm");
    VConvertPitchRelativeFine fine; // starts at "Off" with the semitone form
    EXPECT_EQ (toText (fine, 1.0f), "+12.00 st");
    EXPECT_FLOAT_EQ (fine.GetSnapValue (0.55f), 0.55f);

    VConvertDoubleScaled scaled (20.0f, 20000.0f, "Hz", 2);
    EXPECT_EQ (toText (scaled, 0.0f), "20.00 Hz");
    EXPECT_NEAR (fromText (scaled, "1 kHz"), 980.0f / 19980.0f, 1e-6f);
    VConvertDoubleScaled fromZero (0.0f, 1500.0f, "Hz", 2);
    EXPECT_EQ (toText (fromZero, 1.0f), "1.50 kHz");
    EXPECT_EQ (toText (fromZero, 0.0f), "0Hz");
}

TEST_F (ConverterTest, LimitsAndBuffers)
{
    auto* timeLog = VConvertTimeLog::Get();
    char buf[64];
    timeLog->ConvertToTextLimit (12.0f, buf, 64, 0.0f, CT::kDisplay);
    EXPECT_STREQ (buf, "10000000000.00 s");
    timeLog->ConvertToTextLimit (-12.0f, buf, 64, 0.0f, CT::kDisplay);
    EXPECT_STREQ (buf, "0.00 ms");
    EXPECT_FLOAT_EQ (timeLog->ConvertFromTextLimit ("1e20 s", 0.0f), 12.0f);

    char one[1] = { 'x' };
    H::sc_frequency->ConvertToText (440.0f, one, 1, 0.0f, CT::kDisplay);
    EXPECT_EQ (one[0], '\0');
    H::sc_frequency->ConvertToText (440.0f, nullptr, 10, 0.0f, CT::kDisplay); // must not crash
}

TEST_F (ConverterTest, TempoSyncedForms)
{
    auto* timeBeat = H::sc_time_beat;
    EXPECT_NEAR (fromText (*timeBeat, "250 ms", 1.0f), -1.0f, 1e-5f);
    EXPECT_NEAR (fromText (*timeBeat, "1/8d", 1.0f), std::log2 (0.75f), 1e-5f);
    EXPECT_NEAR (fromText (*timeBeat, "1/8d", 0.0f), std::log2 (0.1875f) + 1.0f, 1e-5f);
    EXPECT_EQ (toText (*timeBeat, 0.0f, CT::kDisplay, 1.0f), "1/4 note");
    EXPECT_EQ (toText (*timeBeat, 0.0f, CT::kDisplay, 0.0f), "500.00 ms");
    EXPECT_EQ (toText (*timeBeat, 0.0f, CT::kDisplay, std::nanf ("")), "");

    auto* freqBeat = H::sc_frequency_beat;
    EXPECT_NEAR (fromText (*freqBeat, "1/4 note", 1.0f), 0.0f, 1e-6f);
    EXPECT_EQ (toText (*freqBeat, 0.0f, CT::kDisplay, 1.0f), "1/4 note");
    EXPECT_EQ (toText (*freqBeat, 0.0f, CT::kDisplay, 0.0f), "2.00 Hz");
    EXPECT_NEAR (fromText (*freqBeat, "2 Hz", 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (fromText (*freqBeat, "2 Hz", 1.0f), 0.0f, 1e-6f);

    EXPECT_NEAR (fromText (*H::sc_frequency_beat_cube, "1 kHz"), std::cbrt (1e-4f), 1e-5f);

    VConvertCentsFreq cents;
    EXPECT_EQ (toText (cents, 12.5f, CT::kExact, 1.0f), "12.50 Cents");
    EXPECT_EQ (toText (cents, 12.5f, CT::kDisplay, 1.0f), "12.50 Cents");
    EXPECT_NEAR (fromText (cents, "-12.5 Hz"), -50.0f, 1e-3f);

    auto* freqDetune = VConvertFrequencyDetune::Get();
    EXPECT_EQ (toText (*freqDetune, 0.0f), "0.00 Hz");
    EXPECT_NEAR (fromText (*freqDetune, "1.5 kHz"), std::log2 (1500.25f) + 2.0f, 1e-4f);
    EXPECT_NEAR (fromText (*freqDetune, "-1 Hz"), -2.3219281f, 1e-5f);

    auto* beatDetune = VConvertBeatDetune::Get();
    for (const char* zero : { "oo", "-00", "+00 note", "0" })
        EXPECT_FLOAT_EQ (fromText (*beatDetune, zero), 0.0f) << zero;
    EXPECT_NEAR (fromText (*beatDetune, "1/2 note"), std::log2 (1.25f) + 2.0f, 1e-5f);
    EXPECT_EQ (toText (*beatDetune, 0.0f), "oo note");
    EXPECT_EQ (toText (*beatDetune, VConvertFrequencyDetune::DetuneToValue (1.0f)), "1/2 note");
    EXPECT_EQ (toText (*beatDetune, VConvertFrequencyDetune::DetuneToValue (-2.0f)), "-1/4 note");
}

TEST_F (ConverterTest, NoteGridAndBeatLengths)
{
    char buf[16];
    VTempo::BeatPowerToString (buf, 16, 0.0f, false, 12.0f);
    EXPECT_STREQ (buf, "=1/4");
    VTempo::BeatPowerToString (buf, 16, -1.0f / 3.0f, false, 12.0f);
    EXPECT_STREQ (buf, "=1/8d");
    VTempo::BeatPowerToString (buf, 16, 0.2f, false, 12.0f);
    EXPECT_STREQ (buf, "1/2t");
    VTempo::BeatPowerToString (buf, 16, std::log2 (0.75f), false, 12.0f);
    EXPECT_STREQ (buf, "1/8d");

    // The buffer holds bufLen + 1 characters: a note text keeps bufLen of
    // them, "0" and "oo" one fewer.
    const struct
    {
        float power;
        int bufLen;
        const char* text;
    } cuts[] = { { 0.0f, 3, "1/4" }, { 0.0f, 2, "1/" }, { -1.0f / 3.0f, 4, "1/8d" }, { -1.0f / 3.0f, 3, "1/8" },
                 { 0.0f, 0, "" }, { 12.0f, 3, "oo" }, { 12.0f, 2, "o" }, { -12.0f, 2, "0" }, { -12.0f, 1, "" } };
    for (const auto& c : cuts)
    {
        char cut[8];
        std::fill (std::begin (cut), std::end (cut), 'x');
        VTempo::BeatPowerToString (cut, c.bufLen, c.power, true, 12.0f);
        EXPECT_STREQ (cut, c.text) << c.power << " in " << c.bufLen;
        EXPECT_EQ (cut[c.bufLen + 1], 'x') << "written past bufLen + 1 for " << c.power;
    }

    struct
    {
        float x;
        float beats;
    } lengths[] = { { -5, 0.03125f }, { -2, 0.25f }, { -5.0f / 3, 1.0f / 3 }, { -4.0f / 3, 0.375f }, { -1, 0.5f },
                    { -2.0f / 3, 2.0f / 3 }, { -1.0f / 3, 0.75f }, { 0, 1 }, { 1.0f / 3, 4.0f / 3 }, { 2.0f / 3, 1.5f },
                    { 1, 2 }, { 7.0f / 3, 16.0f / 3 }, { 8.0f / 3, 6 }, { 4, 16 }, { 0.5f, 4.0f / 3 }, { 12, 1e10f } };
    for (const auto& l : lengths)
        EXPECT_NEAR (VConvertTimeBeat::ConvertToUnits (l.x, 1.0f, 1.0f), l.beats, 2e-3f * l.beats) << l.x;
    EXPECT_NEAR (VConvertTimeBeat::ConvertToUnits (1.0f / 3.0f, 1.0f, 0.5f), 2.0f / 3.0f, 1e-3f);
    EXPECT_NEAR (VConvertTimeBeat::ConvertToUnits (0.0f, 0.0f, 0.5f), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ (VConvertTimeBeat::ConvertToUnits (12.0f, 0.0f, 0.5f), 1e10f);
}

TEST_F (ConverterTest, ExactTextsReadBack)
{
    // Slot states store values as exact text; these forms must come back unchanged.
    struct
    {
        VDSPPortConvert* converter;
        float value;
        float mode;
    } cases[] = {
        { H::sc_bpm, 12.0f, 0.0f },         { H::sc_bpm, -12.0f, 0.0f },      { H::sc_bpm, -1.0f, 0.0f },
        { H::sc_time_beat, 12.0f, 1.0f },   { H::sc_time_beat, 0.0f, 1.0f },  { H::sc_time_beat, -1.0f, 0.0f },
        { H::sc_pitch, 60.0f, 0.0f },       { H::sc_pitch, -1.0f, 0.0f },     { H::sc_pitch, 61.25f, 0.0f },
        { H::sc_midikey, 69.0f, 0.0f },     { H::sc_midikey, 70.0f, 0.0f },   { H::sc_amp, 0.75f, 0.0f },
        { H::sc_frequency, 1234.5f, 0.0f }, { H::sc_pan, 0.25f, 0.0f },       { H::sc_pitch_relative, 0.3f, 0.0f },
        { H::sc_time_log, 0.3f, 0.0f },     { H::sc_frequency_beat, -2.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto text = toText (*c.converter, c.value, CT::kExact, c.mode);
        EXPECT_NEAR (fromText (*c.converter, text.c_str(), c.mode, CT::kExact), c.value, 1e-4f)
            << c.converter->ClassName() << " '" << text << "'";
    }
    // "1/4 notes" is a note length, not a time in seconds
    EXPECT_NEAR (fromText (*H::sc_time_beat, "1/4 notes", 1.0f), 0.0f, 1e-6f);
}

TEST_F (ConverterTest, SharedGetInstancesAreForgottenWhenTheListGoes)
{
    auto* first = VConvertBPM::Get();
    EXPECT_EQ (VConvertBPM::Get(), first);
    EXPECT_GT (GetConvertorList()->Count(), 0);
    DestroyConvertorList();
    auto* second = VConvertBPM::Get(); // a fresh instance after a stop and start
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (toText (*second, 0.0f), "1/4 note");
}
