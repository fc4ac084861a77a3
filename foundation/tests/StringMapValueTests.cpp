#include "FoundationTestSupport.h"

#include "foundation/VStringMap.h"

#include <cmath>

using namespace VFoundation;

namespace
{
class StringMapsAndValues : public kavi::test::FoundationTest
{
};
} // namespace

TEST_F (StringMapsAndValues, ReplaceMatchesKeysIgnoringCaseAndKeepsTheType)
{
    VStringMap io ("io");
    EXPECT_TRUE (io.Add ("OversampleRealtime", "1"));
    EXPECT_TRUE (io.Replace ("OVERSAMPLEREALTIME", "2"));
    EXPECT_EQ (io.Count(), 1);
    VString value;
    EXPECT_TRUE (io.GetValueForKey (VString ("oversamplerealtime"), value));
    EXPECT_EQ (value, "2");

    EXPECT_TRUE (io.Replace ("Tuning", "equal"));  // absent: added
    EXPECT_EQ (io.Count(), 2);
    EXPECT_FALSE (io.GetValueForKey (VString ("missing"), value));
    EXPECT_EQ (value, "2");  // untouched on a miss

    SValue variant;
    EXPECT_TRUE (io.GetValueForKey (VString ("tuning"), variant));
    EXPECT_EQ (variant.Type(), SValue::kString);
    io.RemoveAllItems();
    EXPECT_EQ (io.Count(), 0);
}

TEST_F (StringMapsAndValues, FirstMatchingPairDecidesEvenWhenItHoldsAMap)
{
    VStringMap outer ("outer");
    auto nested = MakeRef<VStringMap> ("inner");
    outer.Add (VString ("k"), nested.get());
    outer.Add ("k", "text");
    EXPECT_EQ (nested->RetainCount(), 2);
    VString value ("before");
    EXPECT_FALSE (outer.GetValueForKey (VString ("K"), value));
    EXPECT_EQ (value, "before");
    EXPECT_TRUE (outer.Replace ("k", "ignored"));  // a map pair stays as it is
    SValue held;
    outer.GetValueForKey (VString ("k"), held);
    EXPECT_EQ (held.ValueAsObject(), nested.get());
}

TEST_F (StringMapsAndValues, VariantConversionsAndOwnership)
{
    SValue v;
    EXPECT_EQ (v.Type(), SValue::kUnknown);
    VString out;
    v.ValueAsString (out);
    EXPECT_EQ (out, "<unknown>");

    v.SetValueToChar ('A');
    v.ValueAsString (out);
    EXPECT_EQ (out, "65");
    v.SetValueToBool (false);
    for (const char* yes : { "ON", "Yes", "TRUE" })
    {
        v.SetValueFromString (VString (yes));
        EXPECT_TRUE (v.ValueAsBool()) << yes;
    }
    v.SetValueFromString (VString ("1"));
    EXPECT_FALSE (v.ValueAsBool());

    v.SetValueToInt (0);
    v.SetValueFromString (VString ("42abc"));
    EXPECT_EQ (v.ValueAsInt(), 42);
    v.SetValueToDouble (-2.9);
    EXPECT_EQ (v.ValueAsInt(), -2);
    v.ValueAsString (out);
    EXPECT_EQ (out, "-2.9");

    auto obj = MakeRef<VString> ("held");
    v.SetValueToObject (obj.get());
    v.SetValueToObject (obj.get());
    EXPECT_EQ (obj->RetainCount(), 2);
    v.ValueAsString (out);
    EXPECT_EQ (out, "held");  // a string object gives its text
    SValue copy (v);
    EXPECT_EQ (obj->RetainCount(), 3);
    v.SetValueToInt (1);  // leaving the object type releases it
    EXPECT_EQ (obj->RetainCount(), 2);
    copy.SetValueToString ("s");
    EXPECT_EQ (obj->RetainCount(), 1);

    VString* mutableText = copy.ValueAsMutableString();
    copy.SetValueToString ("t");
    EXPECT_EQ (copy.ValueAsMutableString(), mutableText);  // reused in place
    EXPECT_EQ (*mutableText, "t");

    int local = 0;
    v.SetValueToVoidPointer (&local);
    out = "unchanged";
    v.ValueAsString (out);
    EXPECT_EQ (out, "unchanged");
    EXPECT_EQ (v.ValueAsVoidPointer(), &local);
    EXPECT_EQ (copy.ValueAsVoidPointer(), nullptr);

    EXPECT_EQ (SValue::TypeForTypeName ("bool"), SValue::kBool);
    EXPECT_EQ (SValue::TypeForTypeName ("Bool"), SValue::kUnknown);
    EXPECT_EQ (SValue::TypeForTypeName ("pvoid"), SValue::kPVoid);
}

TEST_F (StringMapsAndValues, ValueObjectsCompareByTypeAndContent)
{
    VValue a, b, i (3);
    a.Value().SetValueToString ("x");
    b.Value().SetValueToString ("x");
    EXPECT_TRUE (a.IsEqual (b));
    VValue n (0);
    n.Value().SetValueToString ("3");
    EXPECT_FALSE (n.IsEqual (i));  // string and int never equal

    VValue nan1, nan2;
    nan1.Value().SetValueToDouble (NAN);
    nan2.Value().SetValueToDouble (NAN);
    EXPECT_FALSE (nan1.IsEqual (nan2));

    VValue o1, o2;
    o1.Value().SetValueToObject (nullptr);
    o2.Value().SetValueToObject (nullptr);
    EXPECT_TRUE (o1.IsEqual (o2));
    auto s = MakeRef<VString> ("x");
    o2.Value().SetValueToObject (s.get());
    EXPECT_FALSE (o1.IsEqual (o2));

    VObject* copy = a.Copy();
    EXPECT_TRUE (copy->IsEqual (a));
    EXPECT_NE (static_cast<VValue*> (copy)->Value().ValueAsMutableString(), a.Value().ValueAsMutableString());
    copy->Release();
    EXPECT_TRUE (VValue().IsEqual (VValue()));
}

TEST (StringTokenizer, TokensMayBeEmptyButATrailingSeparatorAddsNone)
{
    struct Case
    {
        const char* text;
        int count;
    };
    for (const auto& c : { Case { "a,,b", 3 }, Case { ",a", 2 }, Case { "a,", 1 }, Case { "", 0 }, Case { ",", 1 } })
        EXPECT_EQ (VStringTokenizer (c.text).GetNumberOfTokens(), c.count) << c.text;

    VStringTokenizer t ("x;y", ';');
    EXPECT_EQ (t.GetNextToken(), "x");
    EXPECT_EQ (t.GetNextToken(), "y");
    EXPECT_FALSE (t.HasMoreTokens());
    EXPECT_EQ (t.GetNextToken(), "");
    SString out ("keep");
    EXPECT_FALSE (t.GetNextToken (out));
    EXPECT_EQ (out, "keep");
    t.ResetIterator();
    EXPECT_EQ (t.GetNextToken(), "x");
    EXPECT_EQ (t.GetNumberOfTokens(), 2);
    EXPECT_EQ (t.GetNextToken(), "y");  // counting does not move the iteration

    VStringTokenizer multi (SString ("1 2,3"), SString (" ,"));
    EXPECT_EQ (multi.GetNumberOfTokens(), 3);

    std::string text = "p|q";
    VStringTokenizer own (text.c_str(), '|');
    text = "zzz";  // the tokenizer keeps its own copy
    EXPECT_EQ (own.GetNextToken(), "p");
}
