#include "FoundationTestSupport.h"

#include "foundation/VArray.h"
#include "foundation/VColour.h"
#include "foundation/VCrypto.h"
#include "foundation/VGeometry.h"
#include "foundation/VXMLFile.h"

#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace
{
using ValueTypes = kavi::test::FoundationTest;

std::string colourOf (const SColour& c)
{
    return std::to_string (c.m_red) + "," + std::to_string (c.m_green) + "," + std::to_string (c.m_blue) + ","
           + std::to_string (c.m_alpha);
}
} // namespace

TEST_F (ValueTypes, PointAndRectTextForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        int x, y;
    };
    for (const Case& c : { Case { " [x:3 y:4] tail", true, 3, 4 }, Case { "(x:3 y:4)", true, 3, 4 },
                           Case { "{p=3 q=4}", true, 3, 4 }, Case { "[x:-5 y:12]", true, -5, 12 },
                           Case { "[x:3, y:4]", false, 0, 0 }, Case { "[x:3 y=4]", false, 0, 0 },
                           Case { "[x:3 y:4)", false, 0, 0 }, Case { "[x:3", false, 0, 0 } })
    {
        SCOPED_TRACE (c.text);
        SPoint p { 9, 9 };
        EXPECT_EQ (p.PointFromString (c.text), c.ok);
        EXPECT_EQ (p.x, c.x);
        EXPECT_EQ (p.y, c.y);
    }
    SPoint p { 9, 9 };
    EXPECT_FALSE (p.PointFromString (nullptr));
    EXPECT_EQ (p.x, 9);

    char out[16];
    SPoint q { 1, 2 };  // "[x:1 y:2]" is 9 characters
    EXPECT_FALSE (q.PointToString (out, 9));
    EXPECT_STREQ (out, "");
    EXPECT_TRUE (q.PointToString (out, 10));
    EXPECT_STREQ (out, "[x:1 y:2]");

    struct RectCase
    {
        const char* text;
        bool ok;
        SRect r;
    };
    for (const RectCase& c : { RectCase { "[x:10 y:20 w:30 h:40]", true, { 10, 20, 30, 40 } },
                               RectCase { "(a=10 b=20 c=30 d=40)", true, { 10, 20, 30, 40 } },
                               RectCase { "10,20,30,40", true, { 10, 20, 30, 40 } },
                               RectCase { "[x:1 y:2 w:3 h:-4]", true, { 1, 2, 3, -4 } },
                               RectCase { "1 2 3", false, { 0, 0, 0, 0 } } })
    {
        SCOPED_TRACE (c.text);
        SRect r { 5, 5, 5, 5 };
        EXPECT_EQ (r.RectFromString (c.text), c.ok);
        EXPECT_EQ (std::vector<int> ({ r.x, r.y, r.width, r.height }),
                   std::vector<int> ({ c.r.x, c.r.y, c.r.width, c.r.height }));
    }

    VPoint vp;
    vp.SetPointFromString (VString ("7,-2"));
    EXPECT_EQ (vp.m_point.y, 0);
    vp.SetPointFromString (VString ("9"));
    EXPECT_EQ (vp.m_point.x, 9);
    EXPECT_EQ (vp.m_point.y, 0);
}

TEST_F (ValueTypes, GeometryXmlReadingOfMissingAttributes)
{
    VString text ("<root><VPoint name='p' x='4'/><VSize name='s' width='2'/></root>");
    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (text, "root"));
    VPoint p (1, 1);
    VSize s (SSize { 8, 8 });
    EXPECT_TRUE (f.ReadObject ("p", p));
    EXPECT_TRUE (f.ReadObject ("s", s));
    EXPECT_EQ (p.m_point.y, 0);
    EXPECT_EQ (s.m_size.height, 8);
}

TEST_F (ValueTypes, ColourTexts)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    for (const Case& c : { Case { "#ff8000", "255,128,0,255" }, Case { "#ff800080", "255,128,0,128" },
                           Case { "#ff80008", "255,128,0,255" }, Case { "#fff", "1,2,3,4" },
                           Case { "#12345", "1,2,3,4" }, Case { "#zz8000", "0,128,0,255" },
                           Case { "10, 20", "1,2,3,4" }, Case { "255 128 0 64", "255,128,0,64" },
                           Case { "300, -5, 7", "255,5,7,255" }, Case { "1,,3", "1,0,3,255" },
                           Case { "rgb(255,128,0)", "255,128,0,255" },
                           Case { "[r:255 g:128 b:0 a:255]", "255,128,0,255" }, Case { "id:missing r+20", "1,2,3,4" } })
    {
        SCOPED_TRACE (c.text);
        SColour colour (1, 2, 3, 4);
        colour.SetColourFromString (c.text);
        EXPECT_EQ (colourOf (colour), c.expected);
    }
}

TEST_F (ValueTypes, NamedColoursAndModifiers)
{
    auto* accent = new VColour (0x646464u, "accent");
    VColour::ms_namedColoursArray->AddObject (accent);
    accent->Release();
    auto* unnamed = new VColour (0x010101u, "");
    VColour::ms_namedColoursArray->AddObject (unnamed);
    unnamed->Release();

    for (const auto& [text, expected] : std::vector<std::pair<const char*, const char*>> {
             { "id:accent r+20 a*0.5", "120,100,100,127" }, { "id:ACCENT", "100,100,100,255" },
             { "id:accent r", "100,100,100,255" }, { "id:accent x+5", "100,100,100,255" },
             { "id:accent r+10 x+5", "115,100,100,255" }, { "accent", "100,100,100,255" } })
    {
        SCOPED_TRACE (text);
        SColour c (1, 2, 3, 4);
        c.SetColourFromString (text);
        EXPECT_EQ (colourOf (c), expected);
    }
    EXPECT_EQ (VColour::GetVColourNamed (""), nullptr);
    EXPECT_EQ (VColour::GetVColourNamed (nullptr), nullptr);
}

TEST_F (ValueTypes, HsvEditing)
{
    SColour red (255, 0, 0, 100);
    red.fSetH (0.5f);
    EXPECT_EQ (colourOf (red), "0,255,252,255");
    SColour white (255, 255, 255, 77);
    white.fSetV (1.0f);
    EXPECT_EQ (colourOf (white), "252,252,252,77");
    SColour c (200, 100, 50, 128);
    float h, s, v;
    c.GetHSV (h, s, v);
    c.fSetH (h);
    EXPECT_EQ (colourOf (c), "200,99,50,255");
    SColour d (200, 100, 50, 128);
    d.fSetS (0.0f);
    EXPECT_EQ (colourOf (d), "200,200,200,255");

    VString* text = SColour (1, 2, 3, 4).GetColourAsString (1);
    EXPECT_STREQ (text->CString(), "[r:1 g:2 b:3 a:4]");
    text->Release();
    text = SColour (1, 2, 3, 4).GetColourAsString (2);
    EXPECT_STREQ (text->CString(), "");
    text->Release();
}

TEST_F (ValueTypes, ColourObjectFormsDropTheName)
{
    VColour c (0x030201u, "mine");
    VObject* copy = c.Copy();
    EXPECT_EQ (static_cast<VColour*> (copy)->Name(), nullptr);
    EXPECT_TRUE (copy->IsEqual (c));
    copy->Release();

    VString out;
    {
        VXMLFile f;
        f.WriteFileToString (out, "root");
        f.WriteObject (nullptr, c);
        f.CloseFile();
    }
    EXPECT_STREQ (out.CString(), "<root><VColour colour=\"[r:1 g:2 b:3 a:255]\" /></root>");
    VString old ("<root><VColour name='n' red='300' blue='7'/></root>");
    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (old, "root"));
    VColour back;
    EXPECT_TRUE (f.ReadObject ("n", back));
    EXPECT_EQ (colourOf (back), "255,0,7,255");
    EXPECT_STREQ (back.Name()->CString(), "n");
}

TEST_F (ValueTypes, Md5Vectors)
{
    for (const auto& [text, digest] : std::vector<std::pair<std::string, const char*>> {
             { "", "d41d8cd98f00b204e9800998ecf8427e" },
             { "a", "0cc175b9c0f1b6a831c399e269772661" },
             { "abc", "900150983cd24fb0d6963f7d28e17f72" },
             { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
             { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
             { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
             { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57edf4a22be3c955ac49da2e2107b67a" },
             { std::string (64, 'a'), "014842d480b571495a4a0363793f7367" } })
    {
        EXPECT_STREQ (VCrypto::MD5 (VString (text.c_str())).CString(), digest) << text;
    }
    const char embedded[] = { 'a', 'b', 'c', '\0', 'd' };
    char out[33];
    MD5_PHP (embedded, out);
    EXPECT_STREQ (out, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F (ValueTypes, RandomGenerators)
{
    VRand r;
    r.seed();
    EXPECT_EQ (r.state, 0xfeedfaceu);
    const float first = r.NextBipolar();
    EXPECT_EQ (r.state, 0xfeedfaceu * 196314163u + 907633515u);
    EXPECT_GE (first, -1.0f);
    EXPECT_LT (first, 1.0f);
    EXPECT_EQ (first, VRand::ToBipolar (0xfeedfaceu));
    for (int i = 0; i < 1000; ++i)
    {
        const float v = r.NextBipolar();
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
    }

    VRandMT mt;
    mt.seed();
    EXPECT_EQ (mt.mt[0], 0xfeedfaceu);
    EXPECT_EQ (mt.mt[1], 1812433253u * (0xfeedfaceu ^ 0x3u) + 1u);
    EXPECT_EQ (mt.index, 624);
}

TEST_F (ValueTypes, NumericArrays)
{
    VArray1<float> a;
    EXPECT_EQ (a.m_flags, 1);
    a.internal_init (8, true);
    float* data = a.m_data;
    a.m_data[3] = 5.0f;
    a.internal_init (8, true);
    EXPECT_EQ (a.m_data, data);
    EXPECT_EQ (a.m_data[3], 5.0f);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (a.m_data) % 64, 0u);
    a.internal_init (8, false);
    EXPECT_EQ (a.m_flags, 1);

    VArray1<float> plainCopySource;
    plainCopySource.internal_init (3, false);
    auto* plainCopy = static_cast<VArray1<float>*> (plainCopySource.Copy());
    EXPECT_FALSE (plainCopy->IsAligned());
    plainCopy->Release();

    VArray1<int> empty;
    empty.init (0, 1);
    EXPECT_EQ (empty.m_flags, 3);
    EXPECT_EQ (empty.m_data, nullptr);

    VArray1<VString> strings;
    EXPECT_TRUE (strings.Expand (0));
    EXPECT_EQ (strings.m_capacity, 16);
    strings.m_count = 2;
    strings[1] = "kept";
    EXPECT_TRUE (strings.Expand (0));
    EXPECT_EQ (strings.m_capacity, 32);
    EXPECT_STREQ (strings[1].CString(), "kept");

    VArray2<float> small, big;
    small.SetSize (3, 4);
    big.SetSize (2, 6);
    float* bigData = big.m_data;
    small.At (2, 3) = 7.0f;
    big = small;
    EXPECT_EQ (big.m_data, bigData);
    EXPECT_EQ (big.m_rows, 3);
    EXPECT_EQ (big.At (2, 3), 7.0f);

    VFloatVector v (8);
    v.MutableElements()[5] = 3.0f;
    v.SetLength (4);
    v.SetLength (8);
    EXPECT_EQ (v.Elements()[5], 0.0f);

    const VComplex one = VComplex::expj (0.0);
    EXPECT_EQ (one.m_re, 1.0);
    const VComplex j = VComplex::expj (M_PI / 2);
    EXPECT_NEAR (j.m_re, 0.0, 1e-12);
    EXPECT_EQ (j.m_im, 1.0);
}

TEST_F (ValueTypes, PointMapXmlForm)
{
    VFloatVectorMapXY map;
    map.m_x.SetLength (3);
    map.m_y.SetLength (3);
    for (int i = 0; i < 3; ++i)
    {
        map.m_x.MutableElements()[i] = static_cast<float> (i);
        map.m_y.MutableElements()[i] = static_cast<float> (i) * 0.5f;
    }
    VString out;
    {
        VXMLFile f;
        f.WriteFileToString (out, "root");
        f.WriteObject ("m", map);
        VFloatVectorMapXY empty;
        f.WriteObject ("e", empty);
        f.CloseFile();
    }
    EXPECT_STREQ (out.CString(),
                  "<root><VFloatVectorMapXY name=\"m\" count=\"3\"><element x=\"0\" y=\"0\" /><element x=\"1\" y=\"0.5\" />"
                  "<element x=\"2\" y=\"1\" /></VFloatVectorMapXY><VFloatVectorMapXY name=\"e\" count=\"0\"><element />"
                  "</VFloatVectorMapXY></root>");
    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (out, "root"));
    VFloatVectorMapXY back;
    ASSERT_TRUE (f.ReadObject ("m", back));
    ASSERT_EQ (back.m_y.Length(), 3u);
    EXPECT_EQ (back.m_y.Elements()[2], 1.0f);
}
