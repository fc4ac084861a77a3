#include "FoundationTestSupport.h"

#include "foundation/VColour.h"
#include "foundation/VDictionary.h"
#include "foundation/VGeometry.h"
#include "foundation/VPath.h"
#include "foundation/VStringMap.h"
#include "foundation/VValue.h"
#include "foundation/VXMLFile.h"

#include "tests/support/TestEnvironment.h"

#include <climits>
#include <fstream>
#include <sstream>

using namespace VFoundation;

namespace
{
/** A point class of its own, derived from VPoint. */
class VTestPoint : public VPoint
{
    V_DECLARE_CLASS (VTestPoint)
    VTestPoint (VClass* cls = nullptr) : VPoint (cls != nullptr ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS (VTestPoint, VPoint)

std::string readFile (const std::string& p)
{
    std::ifstream in (p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class XmlSerialiser : public kavi::test::FoundationTest
{
protected:
    std::string path (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); }

    /** Parses `body` inside <root> and leaves the file open on the root. */
    void parse (VXMLFile& f, const std::string& body)
    {
        const std::string text = "<root>" + body + "</root>";
        ASSERT_TRUE (f.ParseData (text.data(), text.size(), "root"));
    }

    juce::File folder = kavi::test::makeScratchFolder ("xmlserialiser");
};
} // namespace

TEST_F (XmlSerialiser, PointFileHasTheExactFormAndReadsBack)
{
    const auto p = path ("point.xml");
    VPoint point (3, -4);
    ASSERT_TRUE (point.WriteToXMLFile (p.c_str(), "origin"));
    EXPECT_EQ (readFile (p), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<root>\n    <VPoint name=\"origin\" x=\"3\" y=\"-4\" />\n</root>\n");

    VPoint back;
    ASSERT_TRUE (back.ReadFromXMLFile (p.c_str(), "ORIGIN"));
    EXPECT_TRUE (back.IsEqual (point));
    EXPECT_FALSE (back.ReadFromXMLFile (p.c_str(), "other"));
    EXPECT_FALSE (back.ReadFromXMLFile (nullptr, "origin"));
}

TEST_F (XmlSerialiser, ArrayOfPointsNestsItsElements)
{
    const auto p = path ("pts.xml");
    VObjectArray points;
    auto* a = new VPoint (1, 2);
    auto* b = new VPoint (3, 4);
    points.AddObject (a);
    points.AddObject (b);
    a->Release();
    b->Release();
    ASSERT_TRUE (points.WriteToXMLFile (p.c_str(), "pts"));
    EXPECT_EQ (readFile (p), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<root>\n"
                             "    <VObjectArray name=\"pts\" count=\"2\">\n"
                             "        <VPoint x=\"1\" y=\"2\" />\n"
                             "        <VPoint x=\"3\" y=\"4\" />\n"
                             "    </VObjectArray>\n</root>\n");
    VObjectArray back;
    ASSERT_TRUE (back.ReadFromXMLFile (p.c_str(), "pts"));
    ASSERT_EQ (back.Count(), 2);
    EXPECT_TRUE (back.ObjectAtIndex (1)->IsEqual (VPoint (3, 4)));
}

TEST_F (XmlSerialiser, ElementMatchingByClassNameAndSubstitution)
{
    VTestPoint::TheClass();
    VXMLFile f;
    parse (f, "<vpoint name='a' x='9'/><VPoint name='Origin' x='5' y='6'/>"
              "<VTestPoint name='d' x='7'/><OldPoint name='old' x='8'/>");
    VPoint point;
    EXPECT_FALSE (f.ReadObject ("a", point));  // registry lookup is exact
    EXPECT_TRUE (f.OpenFirstChildElement ("VPoint", nullptr));  // the cursor is not
    f.CloseChild();
    EXPECT_TRUE (f.ReadObject ("origin", point));
    EXPECT_EQ (point.m_point.x, 5);

    VTestPoint derived;
    EXPECT_TRUE (f.ReadObject ("origin", derived));  // a base-class element fills a derived object
    EXPECT_EQ (derived.m_point.y, 6);
    EXPECT_FALSE (f.ReadObject ("d", point));  // not the other way round

    EXPECT_FALSE (f.ReadObject ("old", point));
    VClass::AddClassSubstitution ("OldPoint", VObject::TheClass());
    EXPECT_TRUE (f.ReadObject ("old", point));
    EXPECT_EQ (point.m_point.x, 8);
    EXPECT_EQ (point.m_point.y, 0);  // a missing "y" reads as 0

    EXPECT_TRUE (f.OpenFirstChildElement ("vpoint", "ORIGIN", nullptr));  // tag and name ignore case
    EXPECT_FALSE (f.OpenNextSiblingElement ("VPoint", "origin"));
    f.CloseChild();
    EXPECT_FALSE (f.OpenFirstChildElement ("VPoint", "nowhere", nullptr));
    EXPECT_EQ (f.GetLevel(), 1);
    EXPECT_TRUE (f.CanReadObject ("ORIGIN", VPoint::TheClass()));
    EXPECT_FALSE (f.CanReadObject ("nothing", VPoint::TheClass()));
}

TEST_F (XmlSerialiser, ScalarTextForms)
{
    VString out;
    {
        VXMLFile f;
        ASSERT_TRUE (f.WriteFileToString (out, "root"));
        f.WriteAttribute ("u", 4294967295u);
        f.WriteAttribute ("ull", 18446744073709551615ull);
        f.WriteAttribute ("f", 1234567.0f);
        f.WriteAttribute ("d", 1.0 / 3.0);
        f.WriteAttribute ("b", true);
        f.WriteAttribute ("b", false);  // same name twice keeps the last value
        ASSERT_TRUE (f.CloseFile());
    }
    EXPECT_STREQ (out.CString(),
                  "<root u=\"-1\" ull=\"18446744073709551615\" f=\"1.23457e+06\" d=\"0.3333333333333333\" b=\"false\" />");

    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (out, "root"));
    unsigned int u = 0;
    unsigned long long ull = 0;
    float fl = 0;
    EXPECT_TRUE (f.ReadAttribute ("u", u));
    EXPECT_EQ (u, 4294967295u);
    EXPECT_TRUE (f.ReadAttribute ("ull", ull));
    EXPECT_EQ (ull, 18446744073709551615ull);
    EXPECT_TRUE (f.ReadAttribute ("f", fl));
    EXPECT_FLOAT_EQ (fl, 1.23457e6f);
}

TEST_F (XmlSerialiser, AttributeReadingRules)
{
    VXMLFile f;
    parse (f, "");
    struct Case
    {
        const char* text;
        std::function<void (VXMLFile&)> check;
    };
    const std::vector<Case> cases = {
        { "1", [] (VXMLFile& x) { bool b = true; EXPECT_TRUE (x.ReadAttribute ("a", b)); EXPECT_FALSE (b); } },
        { "YES", [] (VXMLFile& x) { bool b = false; EXPECT_TRUE (x.ReadAttribute ("a", b)); EXPECT_TRUE (b); } },
        { "", [] (VXMLFile& x) { bool b = true; EXPECT_FALSE (x.ReadAttribute ("a", b)); EXPECT_TRUE (b); } },
        { "-42", [] (VXMLFile& x) { long long v = 0; EXPECT_TRUE (x.ReadAttribute ("a", v)); EXPECT_EQ (v, -42); } },
        { " +7x", [] (VXMLFile& x) { long long v = 0; EXPECT_TRUE (x.ReadAttribute ("a", v)); EXPECT_EQ (v, 7); } },
        { "x", [] (VXMLFile& x) { long long v = 5; EXPECT_TRUE (x.ReadAttribute ("a", v)); EXPECT_EQ (v, 0); } },
        { "99999999999999999999", [] (VXMLFile& x) { long long v = 5; EXPECT_FALSE (x.ReadAttribute ("a", v)); EXPECT_EQ (v, 0); } },
        { "200", [] (VXMLFile& x) { char c = 1; EXPECT_FALSE (x.ReadAttribute ("a", c)); EXPECT_EQ (c, 1); } },
        { "-1", [] (VXMLFile& x) { unsigned char c = 1; EXPECT_FALSE (x.ReadAttribute ("a", c)); EXPECT_EQ (c, 1); } },
        { "40000", [] (VXMLFile& x) { short s = 0; EXPECT_TRUE (x.ReadAttribute ("a", s)); EXPECT_EQ (s, 32767); } },
        { "12abc", [] (VXMLFile& x) { int i = 0; EXPECT_TRUE (x.ReadAttribute ("a", i)); EXPECT_EQ (i, 12); } },
        { "abc", [] (VXMLFile& x) { int i = 3; EXPECT_TRUE (x.ReadAttribute ("a", i)); EXPECT_EQ (i, 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        f.WriteAttribute ("a", c.text);
        c.check (f);
    }
    int missing = 7;
    EXPECT_FALSE (f.ReadAttribute ("nope", missing, 11));
    EXPECT_EQ (missing, 11);
}

TEST_F (XmlSerialiser, DefaultsDecideWhatIsWritten)
{
    static const char* names[] = { "zero", "one", "two" };
    VString out;
    {
        VXMLFile f;
        ASSERT_TRUE (f.WriteFileToString (out, "root"));
        VString s ("same"), d ("same");
        EXPECT_TRUE (f.SerializeAttribute ("s", s, d));
        int n = 5;
        EXPECT_TRUE (f.SerializeAttribute ("n", n, 5));
        int e = 0;
        EXPECT_TRUE (f.SerializeEnumAttribute ("e", e, 3, names, 0));
        int bad = 3;
        EXPECT_FALSE (f.SerializeEnumAttribute ("bad", bad, 3, names, 0));
        int two = 2;
        EXPECT_TRUE (f.SerializeEnumAttribute ("two", two, 3, names, 0));
        bool flag = true;
        EXPECT_TRUE (f.SerializeBoolAttribute ("flag", flag, true));
        SColour c (1, 2, 3, 4), dc (0, 0, 0, 255);
        f.SerializeColourAttribute ("col", c, dc);
        f.CloseFile();
    }
    EXPECT_STREQ (out.CString(), "<root n=\"5\" two=\"two\" col=\"[r:1 g:2 b:3 a:4]\" />");

    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (out, "root"));
    VString s ("x"), d ("default");
    f.SerializeAttribute ("s", s, d);
    EXPECT_STREQ (s.CString(), "default");
    int two = 0;
    EXPECT_TRUE (f.SerializeEnumAttribute ("two", two, 3, names, 0));
    EXPECT_EQ (two, 2);
    bool flag = false;
    f.SerializeBoolAttribute ("flag", flag, true);
    EXPECT_TRUE (flag);
    SColour c, dc (9, 9, 9, 9);
    EXPECT_TRUE (f.SerializeColourAttribute ("col", c, dc));
    EXPECT_EQ (c.m_blue, 3);
    SColour missing;
    f.SerializeColourAttribute ("nocol", missing, dc);
    EXPECT_EQ (missing.m_red, 9);
}

TEST_F (XmlSerialiser, ObjectArraysByBaseNameInAnyOrder)
{
    VPoint p0 (1, 1), p2 (3, 3);
    VObject* objects[3] = { &p0, nullptr, &p2 };
    VString out;
    {
        VXMLFile f;
        ASSERT_TRUE (f.WriteFileToString (out, "root"));
        EXPECT_TRUE (f.WriteObjects ("item", objects, 3));
        f.CloseFile();
    }
    EXPECT_STREQ (out.CString(), "<root><VPoint name=\"item0\" x=\"1\" y=\"1\" /><VPoint name=\"item2\" x=\"3\" y=\"3\" /></root>");

    VXMLFile f;
    parse (f, "<VPoint name='ITEM2' x='30'/><VPoint name='item0' x='10'/>");
    VPoint r0, r1, r2;
    VObject* readInto[3] = { &r0, &r1, &r2 };
    EXPECT_TRUE (f.ReadObjects ("item", readInto, 3));
    EXPECT_EQ (r0.m_point.x, 10);
    EXPECT_EQ (r1.m_point.x, 0);
    EXPECT_EQ (r2.m_point.x, 30);
}

TEST_F (XmlSerialiser, ReadAndCreateObjectSkipsUnknownClasses)
{
    VXMLFile f;
    parse (f, "<Unregistered name='x'/><VSize name='s' width='4'/><VPoint name='p' x='2'/>");
    VObject* object = f.ReadAndCreateObject (nullptr, VPoint::TheClass());
    ASSERT_NE (object, nullptr);
    EXPECT_STREQ (object->ClassName(), "VPoint");
    object->Release();
    object = f.ReadAndCreateObject ("s", nullptr);
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (static_cast<VSize*> (object)->m_size.width, 4);
    object->Release();
    EXPECT_EQ (f.ReadAndCreateObject ("none", nullptr), nullptr);
    EXPECT_EQ (f.GetLevel(), 1);  // still on the root
}

TEST_F (XmlSerialiser, OpeningRules)
{
    const auto p = path ("settings.xml");
    {
        std::ofstream out (p);
        out << "<settings a='1'/>";
    }
    VXMLFile f;
    EXPECT_FALSE (f.OpenFileForRead (p.c_str(), "root"));
    EXPECT_TRUE (f.IsValid());
    EXPECT_FALSE (f.OpenFileForRead (path ("missing.xml").c_str(), "root"));
    EXPECT_FALSE (f.IsValid());
    EXPECT_FALSE (f.CloseFile());

    const auto created = path ("created.xml");
    {
        VXMLFile w (IXMLFileIO::kModeWrite, created.c_str(), "root", "uuid=1;name=;tags=a=b;version=2");
        EXPECT_TRUE (w.IsSaving());
    }
    EXPECT_EQ (readFile (created), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<root uuid=\"1\" version=\"2\" />\n");

    VXMLFile cannotSave (IXMLFileIO::kModeWrite, path ("no/such/folder/x.xml").c_str(), "root", nullptr);
    EXPECT_FALSE (cannotSave.CloseFile());
    VPoint point;
    EXPECT_FALSE (point.WriteToXMLFile (path ("no/such/folder/y.xml").c_str(), "p"));
}

TEST_F (XmlSerialiser, CoreClassesRoundTrip)
{
    const auto p = path ("core.xml");
    VString shortText ("short"), longText ("a text  longer than ten bytes ");
    VStringMap map ("outer");
    map.Add ("k1", "v1");
    auto* inner = new VStringMap ("inner");
    inner->Add ("ik", "iv");
    map.Add (VString ("child"), inner);
    inner->Release();
    VValue value;
    value.Value().SetValueToString ("hello");
    VValue objectValue;
    auto* held = new VPoint (8, 9);
    objectValue.Value().SetValueToObject (held);
    held->Release();
    VTimeRange range (0.25, 4.0);
    VDictionary dict;
    VString key ("key");
    VValue dictValue (17);
    dict.SetObjectForKey (&dictValue, &key);
    {
        VXMLFile f (IXMLFileIO::kModeWrite, p.c_str(), "root", nullptr);
        f.WriteObject ("short", shortText);
        f.WriteObject ("long", longText);
        f.WriteObject ("map", map);
        f.WriteObject ("value", value);
        f.WriteObject ("object", objectValue);
        f.WriteObject ("range", range);
        f.WriteObject ("dict", dict);
    }
    const auto text = readFile (p);
    EXPECT_NE (text.find ("<VString name=\"short\" string=\"short\" />"), std::string::npos) << text;
    EXPECT_NE (text.find ("<VDictionary name=\"dict\" version=\"2\" count=\"1\">"), std::string::npos) << text;

    VXMLFile f (IXMLFileIO::kModeRead, p.c_str(), "root", nullptr);
    VString s1, s2;
    EXPECT_TRUE (f.ReadObject ("short", s1));
    EXPECT_TRUE (f.ReadObject ("long", s2));
    EXPECT_STREQ (s1.CString(), "short");
    EXPECT_STREQ (s2.CString(), longText.CString());
    VStringMap mapBack;
    EXPECT_FALSE (f.ReadObject ("map", mapBack));  // the map's own name is the one its element carries
    EXPECT_TRUE (f.ReadObject ("outer", mapBack));
    EXPECT_STREQ (mapBack.Name().CString(), "outer");
    VString v;
    EXPECT_TRUE (mapBack.GetValueForKey (VString ("k1"), v));
    EXPECT_STREQ (v.CString(), "v1");
    SValue nested;
    EXPECT_TRUE (mapBack.GetValueForKey (VString ("map"), nested));
    VValue valueBack, objectBack;
    EXPECT_TRUE (f.ReadObject ("value", valueBack));
    EXPECT_STREQ (valueBack.Value().ValueAsMutableString()->CString(), "hello");
    EXPECT_TRUE (f.ReadObject ("object", objectBack));
    ASSERT_NE (objectBack.Value().ValueAsObject(), nullptr);
    EXPECT_TRUE (objectBack.Value().ValueAsObject()->IsEqual (VPoint (8, 9)));
    VTimeRange rangeBack;
    EXPECT_TRUE (f.ReadObject ("range", rangeBack));
    EXPECT_TRUE (rangeBack.IsEqual (range));
    VDictionary dictBack;
    EXPECT_TRUE (f.ReadObject ("dict", dictBack));
    ASSERT_EQ (dictBack.Count(), 1);
    EXPECT_TRUE (dictBack.ValueArray()->ObjectAtIndex (0)->IsEqual (dictValue));
}

TEST_F (XmlSerialiser, ArrayReadingLogsAndSkipsUnknownClasses)
{
    kavi::test::ScopedCapturingLog log;
    VXMLFile f;
    parse (f, "<VObjectArray name='a'><Nope/><VPoint x='1'/><VString string='s'/></VObjectArray>");
    VObjectArray array;
    EXPECT_TRUE (f.ReadObject ("a", array));
    EXPECT_EQ (array.Count(), 2);
    EXPECT_TRUE (log->contains ("No class for className 'Nope'"));
    EXPECT_TRUE (log->contains ("Attribute 'count' not found"));
}
