#include "dsp/support/TUNScale.h"
#include "dsp/support/tests/DspSupportTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

using VDSP::TUN::CSingleScale;
using VDSP::TUN::CStringParser;

namespace
{
double equal (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

long readText (CSingleScale& scale, const std::string& text)
{
    std::istringstream in (text);
    CStringParser parser;
    return scale.Read (in, parser);
}

const char* const v200 = "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n";
} // namespace

TEST (TunScale, StartsEqualTemperedAndMapsThroughTheKeyboard)
{
    CSingleScale scale;
    EXPECT_DOUBLE_EQ (scale.GetMIDINoteFreqHz (69), 440.0);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (60), 261.6255653, 1e-6);
    EXPECT_EQ (scale.MapMIDI2Scale (60), 60);
    EXPECT_THROW (scale.MapMIDI2Scale (128), std::out_of_range);
    EXPECT_THROW (scale.GetMIDINoteFreqHz (128), std::out_of_range);

    scale.InitEqual (60, 261.6);
    EXPECT_DOUBLE_EQ (scale.GetMIDINoteFreqHz (60), 261.6);
    EXPECT_DOUBLE_EQ (scale.GetMIDINoteFreqHz (72), 523.2);
}

TEST (TunScale, ResultsAndMessagesOfWholeFiles)
{
    struct Case
    {
        const char* name;
        std::string text;
        long result;
        const char* message;
    };
    const std::string tuning = "[Tuning]\nNote 69 = 6900\n";
    const Case cases[] = {
        { "empty", "", 0, "No scale dataset found" },
        { "comments only", "; a\n; b\n", 0, "No scale dataset found" },
        { "text before any section", "hello = 1\n[Tuning]\nNote 1 = 100\n", 1, "" },
        { "version 100 without Scale End", tuning, 1, "" },
        { "version 100 Info", "[Tuning]\n[Info]\n", -1, "Section not version compliant." },
        { "version 100 Mapping", "[Tuning]\n[Mapping]\n", -1, "Section not version compliant." },
        { "version 100 Scale End", "[Tuning]\n[Scale End]\n", -1, "Section not version compliant." },
        { "no FormatVersion", "[Scale Begin]\nFormat = \"AnaMark-TUN\"\n[Tuning]\n", -1, "Section not version compliant." },
        { "unknown section in any version", "[Scale Begin]\n[Nothing]\nx = 1\n", -1, "No tuning data found!" },
        { "version 200 without Scale End", std::string (v200) + tuning, -1, "[Scale End] missing at file end or read error." },
        { "version 200 stops at Scale End", std::string (v200) + tuning + "[Scale End]\n[Bogus\n", 1, "" },
        { "sections but no tuning", std::string (v200) + "[Info]\n[Scale End]\n", -1, "No tuning data found!" },
        { "DataSet never allowed", std::string (v200) + "[_DataSet_]\n", -1, "Section not version compliant." },
        { "bad format", "[Scale Begin]\nFormat = \"anamark-tun\"\n", -1, "Format not supported." },
        { "syntax", "[Tuning]\n5 = 6\n", -1, "Syntax error" },
        { "no equals", "[Tuning]\nNote 5\n", -1, "Syntax error" },
        { "trailing comment", "[Tuning]\nNote 1 = 100 ; x\n", -1, "Value type mismatch. Integer expected!" },
        { "exact float", "[Exact Tuning]\nNote 1 = abc\n", -1, "Value type mismatch. Float expected!" },
        { "string expected", std::string (v200) + "[Info]\nName = Kick\n", -1, "Value type mismatch. String expected!" },
        { "date", std::string (v200) + "[Info]\nDate = \"2020-1-01\"\n", -1, "Date format mismatch. YYYY-MM-DD expected!" },
        { "composition", std::string (v200) + "[Info]\nComposition = \"a|b|c|d\"\n", -1,
          "Composition format mismatch. \"Musician or Band|Album|Title|Year|Misc\" expected!" },
        { "formula absolute note out of range", std::string (v200) + "[Functional Tuning]\nNote 1 = \"#=200\"\n", -1,
          "Formula syntax error or parameter refers to invalid note index!" },
        { "formula relative note out of range", std::string (v200) + "[Functional Tuning]\nNote 0 = \"#>-1\"\n", -1,
          "Formula syntax error or parameter refers to invalid note index!" },
        { "formula junk", std::string (v200) + "[Functional Tuning]\nNote 1 = \"$5\"\n", -1,
          "Formula syntax error or parameter refers to invalid note index!" },
        { "pair without comma", std::string (v200) + "[Functional Tuning]\nInitEqual = (60 261.6)\n", -1,
          "Coma after parameter 1 missing!" },
        { "pair with a third value", std::string (v200) + "[Functional Tuning]\nInitEqual = (60,261.6,1)\n", -1,
          "No more data expected after parameter 2!" },
        { "pair not in parentheses", std::string (v200) + "[Functional Tuning]\nInitEqual = 60,261.6\n", -1,
          "Value type mismatch. Function parameter block expected!" },
        { "keyboard map past the table", std::string (v200) + "[Mapping]\nKeyboard 3 = 300\n", -1,
          "Keyboard map entry refers to invalid note index!" },
        { "negative keyboard map", std::string (v200) + "[Mapping]\nKeyboard 3 = -1\n", -1,
          "Keyboard map entry refers to invalid note index!" },
    };
    for (const auto& c : cases)
    {
        CSingleScale scale;
        EXPECT_EQ (readText (scale, c.text), c.result) << c.name;
        EXPECT_EQ (scale.GetLastError(), c.message) << c.name;
    }

    CSingleScale missing;
    EXPECT_EQ (missing.Read ("/nonexistent/scale.tun"), 0);
    EXPECT_EQ (missing.GetLastError(), "Error opening the file.");
}

TEST (TunScale, TuningSectionsAndTheirRanks)
{
    CSingleScale scale;
    ASSERT_EQ (readText (scale, "[Tuning]\nNote 69 = 6900\n"), 1);
    for (int n : { 0, 60, 69, 127 })
        EXPECT_NEAR (scale.GetMIDINoteFreqHz (n), equal (n), 1e-9 * equal (n)) << n;
    EXPECT_EQ (scale.GetFormatVersion(), 100);
    EXPECT_EQ (scale.GetFormulas().size(), 128u);

    ASSERT_EQ (readText (scale, "[ tuning ]\nNOTE 69 = 6910\nnote 128 = 0\nNote = 0\n  Note 1 = 100\n"), 1);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (69), 440.0 * std::pow (2.0, 10.0 / 1200.0), 1e-9);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (68), equal (68), 1e-9);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (0), equal (0), 1e-12);

    // Exact tuning continues the given span periodically.
    std::string exact = "[Exact Tuning]\n";
    const double steps[] = { 0, 90, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200 };
    for (int i = 0; i <= 12; ++i)
        exact += "Note " + std::to_string (i) + " = " + std::to_string (steps[i]) + "\n";
    ASSERT_EQ (readText (scale, exact), 1);
    const double base = 8.175798915643707;
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (13), base * std::pow (2.0, 1290.0 / 1200.0), 1e-9);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (24), base * std::pow (2.0, 2400.0 / 1200.0), 1e-9);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (12), base * 2.0, 1e-9);

    // Only note 0 given: every note rises by its 50 cents, note 0 keeps the value given.
    ASSERT_EQ (readText (scale, "[Exact Tuning]\nNote 0 = 50\n"), 1);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (0), base * std::pow (2.0, 50.0 / 1200.0), 1e-12);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (69), equal (69) * std::pow (2.0, 50.0 / 1200.0), 1e-9);

    ASSERT_EQ (readText (scale, "[Exact Tuning]\nBaseFreq = 10\nNote 1 = 1200\n[Tuning]\nNote 1 = 0\n"), 1);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (1), 20.0, 1e-9); // the lower-ranked Tuning lines are skipped

    std::string both = std::string (v200) + "[Tuning]\nNote 60 = 0\n[Functional Tuning]\nNote 60 = \"!261.6\"\n[Scale End]\n";
    ASSERT_EQ (readText (scale, both), 1);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (60), 261.6, 1e-9);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (72), 523.2, 1e-9);
}

TEST (TunScale, FunctionalTuningFormulasAndMapping)
{
    CSingleScale scale;
    const std::string text = std::string (v200)
                             + "[Functional Tuning]\n"
                               "InitEqual = ( 60 , 261.6 )\n"
                               "Note 61 = \"#>-1 % 100 ~11\"\n"
                               "Note 10 = \"#=69 * 3 / 2 + 1\"\n"
                               "[Mapping]\nLoopSize = 12\nKeyboard 1 = 2\n[Scale End]\n";
    ASSERT_EQ (readText (scale, text), 1) << scale.GetLastError();
    for (int n = 61; n <= 71; ++n)
        EXPECT_NEAR (scale.GetMIDINoteFreqHz (n), scale.GetMIDINoteFreqHz (n - 1) * std::pow (2.0, 100.0 / 1200.0), 1e-9) << n;
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (60), 261.6, 1e-9);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (10), scale.GetMIDINoteFreqHz (69) * 1.5 + 1.0, 1e-9);
    EXPECT_EQ (scale.GetFormulas().size(), 2u);

    EXPECT_EQ (scale.MapMIDI2Scale (61), 62);
    EXPECT_EQ (scale.MapMIDI2Scale (127), 127);
    EXPECT_EQ (scale.MapMIDI2Scale (60), 60);
    EXPECT_EQ (scale.GetLoopSize(), 12);
}

TEST (TunScale, RunsBeyondTheTableStopAtItsEnds)
{
    // A run longer than the table, up to the extremes of a 64-bit number,
    // covers what a run to the table's end covers.
    const auto tableAfter = [] (const char* formula) {
        CSingleScale scale;
        const std::string text = std::string (v200) + "[Functional Tuning]\nNote 70 = \"" + formula + "\"\n[Scale End]\n";
        EXPECT_EQ (readText (scale, text), 1) << formula << ": " << scale.GetLastError();
        std::vector<double> table;
        for (int n = 0; n < 128; ++n)
            table.push_back (scale.GetMIDINoteFreqHz (n));
        return table;
    };
    const auto down = tableAfter ("#>1 % -50 ~-71");
    const auto up = tableAfter ("#>-1 % 50 ~58");
    EXPECT_NE (down[0], equal (0));
    EXPECT_NE (up[127], equal (127));
    for (const char* formula : { "#>1 % -50 ~-9223372036854775808", "#>1 % -50 ~-9223372036854775809",
                                 "#>1 % -50 ~-129" })
        EXPECT_EQ (tableAfter (formula), down) << formula;
    for (const char* formula : { "#>-1 % 50 ~9223372036854775807", "#>-1 % 50 ~99999999999999999999" })
        EXPECT_EQ (tableAfter (formula), up) << formula;
}

TEST (TunScale, InfoTextsChannelsAndEscapes)
{
    CSingleScale scale;
    const std::string text = std::string (v200)
                             + "[Info]\nName = \"A \\\"quoted\\\" \\x041 name\\\\\"\nDate = \"2024-02-29\"\n"
                               "Keyword = \"drums\"\nKeyword = \"\"\nComposition = \"\"\nComposition = \"a|b|c|d|e\"\n"
                               "[Assignment]\nMIDIChannel = \"1-4, 9, 12-16\"\n"
                               "[Tuning]\nNote 1 = 100\n[Scale End]\n";
    ASSERT_EQ (readText (scale, text), 1) << scale.GetLastError();
    EXPECT_EQ (scale.GetName(), "A \"quoted\" A name\\");
    EXPECT_EQ (scale.GetDate(), "2024-02-29");
    EXPECT_EQ (scale.GetKeywords(), std::vector<std::string> { "drums" });
    EXPECT_EQ (scale.GetCompositions().size(), 1u);
    ASSERT_EQ (scale.GetMIDIChannelsAssignment().size(), 3u);
    EXPECT_EQ (scale.GetMIDIChannelsAssignment()[2].m_first, 12);
    EXPECT_EQ (scale.GetMIDIChannelsAssignment()[2].m_last, 16);

    struct Case
    {
        const char* list;
        bool ok;
        size_t ranges;
    };
    const Case lists[] = { { "1, ,2", true, 2 }, { "", true, 0 }, { "0", false, 0 }, { "5-3", false, 0 },
                           { "70000", false, 0 }, { "1 - 65535", true, 1 }, { "x", false, 0 } };
    for (const auto& c : lists)
    {
        EXPECT_EQ (scale.SetMIDIChannelsAssignment (c.list), c.ok) << c.list;
        if (c.ok)
        {
            EXPECT_EQ (scale.GetMIDIChannelsAssignment().size(), c.ranges) << c.list;
        }
        else
        {
            EXPECT_EQ (scale.GetLastError(),
                       "Error in MIDI channel range: syntax error or values exceed the range 1-65535!");
        }
    }
}

TEST (TunScale, LineEndsAndPartialReads)
{
    CSingleScale scale;
    // CR LF line ends read like LF ones; a last line without a line end counts.
    ASSERT_EQ (readText (scale, "[Tuning]\r\nNote 69 = 6950\r\nNote 70 = 7000"), 1);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (69), 440.0 * std::pow (2.0, 50.0 / 1200.0), 1e-9);

    // A failure keeps what the mapping read before it, on top of a reset.
    const std::string text = std::string (v200) + "[Mapping]\nKeyboard 5 = 7\nLoopSize = x\n";
    EXPECT_EQ (readText (scale, text), -1);
    EXPECT_EQ (scale.GetKeyboardMap()[5], 7);
    EXPECT_NEAR (scale.GetMIDINoteFreqHz (69), 440.0, 1e-12); // reset before the read

    const auto path = kavi::test::writeFile ("scale.tun", { '[', 'T', 'u', 'n', 'i', 'n', 'g', ']', '\n', 'N', 'o', 't',
                                                           'e', ' ', '6', '9', '=', '6', '9', '0', '0', '\n' });
    EXPECT_EQ (scale.Read (path.c_str()), 1);
}
