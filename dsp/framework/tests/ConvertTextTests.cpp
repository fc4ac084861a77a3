#include "dsp/framework/VDSPPortConvert.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

using namespace VDSP;

namespace
{
std::string f2sText (int len, double x, int decimals, bool plus)
{
    char buf[64] = {};
    f2s (buf, len, x, decimals, plus);
    return buf;
}
} // namespace

TEST (ConvertText, FixedPointNumbers)
{
    EXPECT_EQ (f2sText (64, 0.05, 2, false), "0.05");
    EXPECT_EQ (f2sText (64, 5.0, 2, false), "5.00");
    EXPECT_EQ (f2sText (64, -0.001, 2, false), "0.00");
    EXPECT_EQ (f2sText (64, 2.5, 0, false), "3");
    EXPECT_EQ (f2sText (64, -2.5, 0, false), "-2");
    EXPECT_EQ (f2sText (64, 1.5, 2, true), "+1.50");
    EXPECT_EQ (f2sText (64, -12.25, 1, true), "-12.2");
    EXPECT_EQ (f2sText (4, 12345.0, 0, false), "+bi");
    EXPECT_EQ (f2sText (64, -1e30, 2, false), "-big");
    EXPECT_EQ (f2sText (64, std::nan (""), 2, false), "+big");

    char untouched[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_EQ (f2s (untouched, 0, 1.0, 2, false), 0);
    EXPECT_EQ (untouched[0], 'x');
}

TEST (ConvertText, TimesAndNotes)
{
    StringFixed<64> s;
    time2s (s, 0.25, false);
    EXPECT_STREQ (s.c_str(), "250.00 ms");
    time2s (s, 2.0, false);
    EXPECT_STREQ (s.c_str(), "2.00 s");
    time2s (s, 2.0, true);
    EXPECT_STREQ (s.c_str(), "2.00000000 s");

    struct
    {
        double note;
        const char* text;
    } notes[] = { { 60, " C5" }, { 69, " A5" }, { 61, "C#5" }, { -1, " B-1" }, { 59.6, " C5" } };
    for (const auto& n : notes)
    {
        StringFixed<64> t;
        note2s (t, n.note);
        EXPECT_STREQ (t.c_str(), n.text) << n.note;
    }

    StringFixed<64> appended ("Key ");
    note2s (appended, 60);
    EXPECT_STREQ (appended.c_str(), "Key  C5");
}

TEST (ConvertText, NumbersWithPrefixes)
{
    int next = 0;
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "1.5 k"), 1500.0f);
    EXPECT_EQ (next, 5);
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "1.5 kHz"), 1.5f);
    EXPECT_EQ (next, 4);
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "5ms"), 0.005f);
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "5MS"), 5e6f);
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "1e3"), 1000.0f);
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "1e"), 1.0f);
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "5 e"), 5.0f);
    EXPECT_FLOAT_EQ (NextConvertFromTextSI (0, next, "50%"), 0.5f);
    EXPECT_EQ (NextNonNumberPos (0, "  -12.5  x"), 9);
    EXPECT_EQ (NextNonNumberPos (0, "+.5"), 3);
}

TEST (ConvertText, Expressions)
{
    struct
    {
        const char* text;
        float value;
    } cases[] = {
        { "1/16", 0.0625f }, { "1/8t", 1.0f / 12.0f }, { "1/4d", 0.375f }, { "-36 st", -36.0f },
        { "10k", 10000.0f }, { "3 ms", 0.003f },      { "2.5e-3", 0.0025f }, { "6 dB", 6.0f },
        { "", 0.0f },        { "abc", 0.0f },          { "1+2*3", 9.0f },     { "2^3/4", 2.0f },
        { "4/0", 4.0f },     { "2^0.5", 1.4142135f },  { "--3", -3.0f },      { "90 deg", 90.0f },
        { "0x10", 0.0f },    { "nan", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (ConvertFromTextExpression (c.text), c.value, 1e-6f * std::max (1.0f, std::fabs (c.value)))
            << c.text;
    EXPECT_EQ (ConvertFromTextExpression (nullptr), 0.0f);
}

TEST (ConvertText, ChoiceListsClampAndCut)
{
    EnumListUnit list;
    EXPECT_EQ (list.AppendItem (0, "Off"), 0);
    EXPECT_EQ (list.AppendItem (2, "skipped"), -1);
    EXPECT_EQ (list.AppendItem (1, "On"), 1);
    list.SetUnitStart (1);
    list.Set (5);
    EXPECT_EQ (list.Get(), 1);
    EXPECT_EQ (list.GetUnit(), 1);
    list.Set (-3);
    EXPECT_EQ (list.Get(), 0);
    EXPECT_EQ (list.GetUnit(), 1); // "Off" keeps the last unit

    char buf[3];
    list.ConvertToText (buf, 3, 7);
    EXPECT_STREQ (buf, "-");
    list.ConvertToText (buf, 2, 0);
    EXPECT_STREQ (buf, "O");
    int index = 9;
    list.ConvertFromText (index, "on");
    EXPECT_EQ (index, 1);

    EnumList empty;
    empty.Set (0);
    EXPECT_EQ (empty.Get(), -1);
}

TEST (ConvertText, FastPowerOfTwo)
{
    EXPECT_FLOAT_EQ (FastPow2 (0.0f), 1.0f);
    EXPECT_NEAR (FastPow2 (1.0f), 2.0f, 1e-4f);
    EXPECT_NEAR (FastPow2 (-3.0f), 0.125f, 1e-6f);
    EXPECT_NEAR (FastPow2 (0.5f), 1.41421f, 2e-3f);
    EXPECT_GT (FastPow2 (1000.0f), 1e37f);
}
