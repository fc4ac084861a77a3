#include "FoundationTestSupport.h"

#include "foundation/VString.h"

#include <cmath>
#include <thread>

using namespace VFoundation;

TEST (SString, BoundedFormattingCutsAt4096Bytes)
{
    const std::string exact (4096, 'a');
    EXPECT_EQ (SString::WithFormat ("%s", exact.c_str()).Length(), 4096u);
    const std::string over (5000, 'b');
    SString s;
    s.Format ("%s", over.c_str());
    EXPECT_EQ (s.Length(), 4096u);
    EXPECT_EQ (std::string (s.CString()), std::string (4096, 'b'));
    EXPECT_EQ (SString::WithFormat<4096> ("%03d", 7), "007");
}

TEST (SString, NullTextsAccessAndCutting)
{
    SString fromNull (static_cast<const char*> (nullptr));
    EXPECT_EQ (fromNull, "");
    SString s ("abc");
    s = static_cast<const char*> (nullptr);
    EXPECT_EQ (s, "");

    SString t ("abc");
    EXPECT_EQ (t.GetCharAtIndex (3), 0);
    t.SetCharAtIndex ('x', 3);
    t.Truncate (3);
    EXPECT_EQ (t, "abc");
    t.SetCharAtIndex ('X', 1);
    EXPECT_EQ (t, "aXc");
    EXPECT_EQ (t.CopyRight (2), "Xc");
    EXPECT_EQ (t.CopyRight (10), "aXc");
    EXPECT_EQ (t.CopyMid (1, 10), "Xc");
    SString sized;
    sized.Set ("abcdef", 3);
    EXPECT_EQ (sized, "abc");
}

TEST (SString, Searching)
{
    const SString abc ("abc");
    EXPECT_EQ (abc.GetIndexOfSubString ("", 0), -1);
    EXPECT_EQ (abc.GetIndexOfSubString ("abc", 0), 0);
    EXPECT_EQ (abc.GetIndexOfSubString ("c", 4), -1);
    EXPECT_EQ (abc.GetIndexOfSubString ("abcd", 0), -1);
    EXPECT_EQ (abc.GetIndexOfSubStringIgnoringCase ("BC", 0), 1);
    EXPECT_EQ (SString::GetIndexOfSubStringReverse ("abcabc", "bc"), 4);
    EXPECT_EQ (SString::GetIndexOfSubStringReverse ("abcabc", ""), 6);
    EXPECT_TRUE (abc.HasPrefix ("AB", true));
    EXPECT_FALSE (abc.HasPrefix ("AB", false));
    EXPECT_TRUE (abc.HasPrefix ("", false));
    EXPECT_FALSE (abc.HasPrefix ("abcd", true));
    EXPECT_TRUE (SString::CStringHasSuffix ("file.wav", ".wav"));
    EXPECT_FALSE (SString::CStringHasSuffix ("file.wav", ".WAV"));

    const SString path ("a/b/c");
    EXPECT_EQ (path.GetIndexOfChar ('/', 2, true), 3);
    EXPECT_EQ (path.GetIndexOfChar ('/', 2, false), 1);
    EXPECT_EQ (path.GetIndexOfChar ('z', 0, true), -1);
    EXPECT_EQ (path.GetIndexOfCharReverse ('/'), 3);
    EXPECT_EQ (VString::CStringReverseFind ("a/b/c", '/', 3), 1);
}

TEST (SString, ComparisonIsByteWiseWithShorterFirst)
{
    EXPECT_TRUE (SString ("Z") < SString ("a"));  // upper case sorts first
    EXPECT_TRUE (SString ("ab") < "abc");
    EXPECT_TRUE (SString ("\xE9") > "z");  // bytes compare unsigned
    EXPECT_TRUE (SString ("abc") == "abc");
    EXPECT_TRUE (SString ("abc") != "ABC");
    EXPECT_TRUE (SString ("b") >= SString ("b"));
    EXPECT_EQ (SString::stricmp ("abc", "ABC"), 0);
    EXPECT_EQ (SString::strnicmp ("abcx", "ABCy", 3), 0);
}

TEST (SString, ReplacingFilteringAndWhiteSpace)
{
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        bool ignoreCase, replaceAll;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        { "aaa", "a", "aa", false, true, "aaaaaa", 3 },  // no re-matching inside replacements
        { "abcb", "B", "x", true, false, "axcb", 1 },
        { "abcb", "B", "x", true, true, "axcx", 2 },
        { "abab", "ab", "-", false, false, "-ab", 1 },
        { "abc", "", "X", false, false, "Xabc", 1 },  // empty search text inserts at the front
        { "abc", "", "X", true, true, "abc", 0 },
        { "abc", "", "X", false, true, "abc", 0 },
        { "abc", "z", "X", false, true, "abc", 0 },
    };
    for (const auto& c : cases)
    {
        SString s (c.text);
        int count = -1;
        s.ReplaceString (c.find, c.replacement, c.ignoreCase, c.replaceAll, count);
        EXPECT_EQ (s, c.expected) << c.text << " / " << c.find;
        EXPECT_EQ (count, c.count) << c.text << " / " << c.find;
    }

    SString uuid ("12-34-56");
    EXPECT_EQ (uuid.FilterChars ("-", true), "123456");
    EXPECT_EQ (SString ("a1b2").FilterChars ("12", false), "12");
    EXPECT_EQ (SString ("a.b.c").ReplaceChar ('.', '/'), "a/b/c");
    EXPECT_EQ (SString ("aBc").UpperCase(), "ABC");
    EXPECT_EQ (SString ("aBc").LowerCase(), "abc");

    EXPECT_EQ (SString (" a\tb\n").StripWhiteSpace (SString::kStripAll), "ab");
    EXPECT_EQ (SString ("a\xA0").StripWhiteSpace (SString::kStripAll), "a\xA0");
    EXPECT_EQ (SString ("  ab  ").StripWhiteSpace (SString::kStripLeading), "ab  ");
    EXPECT_EQ (SString ("  ab  ").StripWhiteSpace (SString::kStripTrailing), "  ab");
    EXPECT_EQ (SString ("  ab  ").StripWhiteSpace (SString::kStripBoth), "ab");
    EXPECT_EQ (SString (" \t ").StripWhiteSpace (SString::kStripBoth), "");
    EXPECT_EQ (SString (" a ").StripWhiteSpace (static_cast<SString::WhiteSpaceMode> (7)), " a ");

    EXPECT_EQ (SString ("Filter Cutoff").Reduce (8), "FltrCtff");
    EXPECT_EQ (SString ("Filter Cutoff").Reduce (20), "Filter Cutoff");
    EXPECT_EQ (SString ("Filter Cutoff").Reduce (3), "Flt");
}

TEST (SString, NumbersToAndFromText)
{
    EXPECT_EQ (SString ("12abc").ValueAsInteger (false), 12);
    EXPECT_EQ (SString ("  -7").ValueAsInteger (false), -7);
    const std::pair<const char*, int> rounded[] = { { "2.5", 3 }, { "2.4", 2 }, { "-1.5", -1 }, { "-0.7", 0 } };
    for (const auto& [text, value] : rounded)
        EXPECT_EQ (SString (text).ValueAsInteger (true), value) << text;

    const std::pair<double, const char*> doubles[] = { { 0.1, "0.1" },        { M_PI, "3.1415927" }, { 100.0, "100" },
                                                       { 1e20, "1e+20" },     { 1.234e-5, "1.234e-05" }, { 0.125, "0.125" },
                                                       { 2.5e9, "2.5e+09" }, { 1e-5, "1e-05" } };
    for (const auto& [value, text] : doubles)
    {
        SString s;
        s = value;
        EXPECT_EQ (s, text) << value;
    }
    SString i;
    i = -42;
    EXPECT_EQ (i, "-42");
    i << 5 << "x";
    EXPECT_EQ (i, "-425x");
}

TEST (VStringOut, FixedWidthNumbers)
{
    struct FloatCase
    {
        double value;
        int width;
        bool forceSign;
        const char* expected;
    };
    const FloatCase floats[] = {
        { 123.456, 6, false, "123.46" }, { 12345.6, 6, false, "12346" }, { 0.05, 6, false, "0.0500" },
        { 2.0, 4, false, "2.00" },       { 999.7, 4, false, "1000" },    { 1000.1, 4, false, "larg" },
        { -12.5, 4, false, "-12.5" },    { 7.25, 4, true, "+7.25" },     { -9.96, 3, false, "-10" },
        { 1e-11, 4, true, "+0" },        { -123456.0, 6, false, "-large" },
    };
    for (const auto& c : floats)
    {
        char out[40] = {};
        VStringOut::float2string (c.value, out, c.width, c.forceSign);
        EXPECT_STREQ (out, c.expected) << c.value << " width " << c.width;
    }

    struct LongCase
    {
        int value, width;
        bool pad, forceSign;
        const char* expected;
    };
    const LongCase longs[] = {
        { 0, 16, false, false, "0" },    { 1234567, 6, false, false, "large" }, { -42, 6, true, false, "  -42" },
        { 42, 6, true, false, "    42" }, { 42, 6, true, true, "  +42" },        { -1234567, 6, false, false, "-large" },
        { 7, 0, false, true, "+7" },
    };
    for (const auto& c : longs)
    {
        char out[40] = {};
        VStringOut::long2string (c.value, out, c.width, c.pad, c.forceSign);
        EXPECT_STREQ (out, c.expected) << c.value << " width " << c.width;
    }
}

TEST (VString, ObjectFormCopiesComparesAndSharesTheEmptyString)
{
    VFoundation::InitializeLibrary();
    {
        VString a ("text");
        VObject* copy = a.Copy();
        EXPECT_TRUE (copy->IsEqual (a));
        EXPECT_TRUE (a.IsEqual (*copy));
        EXPECT_STREQ (copy->ClassName(), "VString");
        copy->Release();
        EXPECT_FALSE (a.IsEqual (VString ("Text")));
        EXPECT_FALSE (a.IsEqual (VObject()));

        VString* made = VString::NewString (nullptr);
        EXPECT_EQ (*made, "");
        made->Release();
        VString fromStd (std::string ("std"));
        EXPECT_EQ (fromStd, "std");
        VString assigned;
        assigned = 2.5;
        EXPECT_EQ (assigned, "2.5");

        VString* seen[4] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back ([&seen, t] { seen[t] = &VString::EmptyString(); });
        for (auto& th : threads)
            th.join();
        for (auto* p : seen)
            EXPECT_EQ (p, seen[0]);
        EXPECT_EQ (*seen[0], "");
    }
    VFoundation::UninitializeLibrary (true, true, true);
}
