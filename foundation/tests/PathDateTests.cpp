#include "FoundationTestSupport.h"

#include "foundation/VPath.h"

#include <ctime>
#include <cmath>

using namespace VFoundation;

TEST (Path, ExtensionsComponentsAndJoining)
{
    EXPECT_TRUE (VPath::CStringHasPathExtension ("sound.WAV", "wav", true));
    EXPECT_FALSE (VPath::CStringHasPathExtension ("sound.WAV", "wav", false));
    EXPECT_FALSE (VPath::CStringHasPathExtension ("dir.x/file", "x/file", false));
    EXPECT_FALSE (VPath::CStringHasPathExtension ("name.", "", true));
    EXPECT_FALSE (VPath::CStringHasPathExtension (nullptr, "x", true));

    struct Edit
    {
        const char* path;
        void (*op) (SString&);
        const char* expected;
    };
    const Edit edits[] = {
        { ".profile", [] (SString& p) { p.DeletePathExtension(); }, ".profile" },
        { "dir.old/file", [] (SString& p) { p.DeletePathExtension(); }, "dir.old/file" },
        { "a/b.c", [] (SString& p) { p.DeletePathExtension(); }, "a/b" },
        { "a", [] (SString& p) { p.AppendPathExtension ("txt"); }, "a.txt" },
        { "a", [] (SString& p) { p.AppendPathExtension (".txt"); }, "a.txt" },
        { "a", [] (SString& p) { p.AppendPathExtension (""); }, "a." },
        { "a", [] (SString& p) { p.AppendPathExtension (static_cast<const char*> (nullptr)); }, "a" },
        { "Settings", [] (SString& p) { p.AppendPathComponent ("io.xml"); }, "Settings/io.xml" },
        { "Settings/", [] (SString& p) { p.AppendPathComponent ("io.xml"); }, "Settings/io.xml" },
        { "", [] (SString& p) { p.AppendPathComponent ("io.xml"); }, "io.xml" },
        { "a/", [] (SString& p) { p.AppendPathComponent ("/b"); }, "a//b" },
        { "a/b", [] (SString& p) { p.DeleteLastPathComponent(); }, "a" },
        { "/a", [] (SString& p) { p.DeleteLastPathComponent(); }, "" },
        { "a\\b", [] (SString& p) { p.DeleteLastPathComponent(); }, "a" },
        { "ab", [] (SString& p) { p.DeleteLastPathComponent(); }, "ab" },
    };
    for (const auto& e : edits)
    {
        SString p (e.path);
        e.op (p);
        EXPECT_EQ (p, e.expected) << e.path;
    }

    SString ext;
    SString ("a.b/c").GetPathExtension (ext);
    EXPECT_EQ (ext, "b/c");
    SString ("noext").GetPathExtension (ext);
    EXPECT_EQ (ext, "");
    EXPECT_EQ (SString ("a/b/").GetLastPathComponent(), "");
    EXPECT_EQ (SString ("a/b.wav").GetLastPathComponent(), "b.wav");
    EXPECT_EQ (SString ("plain").GetLastPathComponent(), "plain");
    EXPECT_EQ (VPath::MakePathFrom (nullptr, "x"), "");
    EXPECT_EQ (VPath::MakePathFrom ("/tmp", "x"), "/tmp/x");
}

TEST (DateAndTime, AsctimeLayoutAndComparison)
{
    std::tm fifth {};
    fifth.tm_year = 2026 - 1900;
    fifth.tm_mon = 11;
    fifth.tm_mday = 5;
    fifth.tm_hour = 9;
    fifth.tm_min = 3;
    fifth.tm_sec = 7;
    fifth.tm_isdst = -1;
    const std::time_t t = std::mktime (&fifth);
    VString* text = VDate::AsString (static_cast<std::int64_t> (t));
    EXPECT_EQ (*text, "Sat Dec  5 09:03:07 2026");
    text->Release();

    VString* now = VDate::NowAsString();
    EXPECT_EQ (now->Length(), 24u);
    now->Release();

    VFoundation::InitializeLibrary();
    {
        VDate a, b;
        b.SetSeconds (a.Seconds() + 1);
        EXPECT_TRUE (a < b);
        EXPECT_TRUE (b > a);
        a = b;
        EXPECT_TRUE (a == b);

        VTimeRange r1 (1.5, 2.0), r2 (1.5, 2.0), r3 (NAN, 2.0);
        EXPECT_TRUE (r1.IsEqual (r2));
        EXPECT_FALSE (r3.IsEqual (r3));
        EXPECT_FALSE (r1.IsEqual (a));
        VObject* copy = r1.Copy();
        EXPECT_TRUE (copy->IsEqual (r1));
        copy->Release();

        VURL u1, u2;
        u1.SetString ("https://example.invalid/a");
        EXPECT_FALSE (u1.IsEqual (u2));
        u2 = u1;
        EXPECT_TRUE (u1.IsEqual (u2));
        VObject* uc = u1.Copy();
        EXPECT_TRUE (uc->IsEqual (u1));
        uc->Release();
    }
    VFoundation::UninitializeLibrary (true, true, true);
}
