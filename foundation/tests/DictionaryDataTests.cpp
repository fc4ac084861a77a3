#include "FoundationTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "foundation/VData.h"
#include "foundation/VDictionary.h"
#include "foundation/VException.h"
#include "foundation/VValue.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace VFoundation;

namespace
{
class DictionaryAndData : public kavi::test::FoundationTest
{
};

std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST_F (DictionaryAndData, CrcIsCrc16Umts)
{
    VData digits ("123456789", 9);
    EXPECT_EQ (digits.ComputeCRC(), 0xFEE8u);
    EXPECT_EQ (std::memcmp (digits.Bytes(), "123456789", 9), 0);
    EXPECT_EQ (VData().ComputeCRC(), 0u);
    const unsigned char single[] = { 0x01 };
    EXPECT_EQ (VData (single, 1).ComputeCRC(), 0x8005u);
}

TEST_F (DictionaryAndData, LengthsCopiesAndEquality)
{
    VData d (16ul);
    ASSERT_EQ (d.Length(), 16u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (d.Bytes()) % 64, 0u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ (d.Bytes()[i], 0);
    d.Bytes()[3] = 7;
    EXPECT_TRUE (d.SetLength (32, true));
    EXPECT_EQ (d.Bytes()[3], 7);
    unsigned char* before = d.Bytes();
    EXPECT_TRUE (d.SetLength (32, false));
    EXPECT_EQ (d.Bytes(), before);  // same length: no work

    VData three ("abc", 3);
    VObject* copy = three.Copy();
    EXPECT_NE (static_cast<VData*> (copy)->Bytes(), three.Bytes());
    EXPECT_TRUE (copy->IsEqual (three));
    copy->Release();
    EXPECT_FALSE (VData ("ab", 2).IsEqual (three));  // a prefix is not equal
    EXPECT_FALSE (three.IsEqual (VValue (1)));
    VData assigned;
    assigned = three;
    EXPECT_TRUE (assigned.IsEqual (three));
    EXPECT_EQ (VData (nullptr, 5).Length(), 0u);

    EXPECT_THROW (d.SetLength (static_cast<unsigned long> (-1) / 2, true), VException);
    EXPECT_EQ (d.Length(), 32u);  // unchanged after the failed resize
    try
    {
        d.SetLength (static_cast<unsigned long> (-1) / 2, false);
    }
    catch (const VException& e)
    {
        EXPECT_EQ (e.Id(), 1);
        EXPECT_EQ (e.Source(), &d);
        EXPECT_EQ (e.Description(), "Error setting VData length");
    }
}

TEST_F (DictionaryAndData, TemporaryWrapperIsAViewOntoTheSource)
{
    VData source (16ul);
    for (unsigned i = 0; i < 16; ++i)
        source.Bytes()[i] = static_cast<unsigned char> (i);
    {
        VObjectRef<VData> view = source.TemporaryDataWrapper (4, 8);
        EXPECT_EQ (view->RetainCount(), 1);
        EXPECT_EQ (view->Length(), 8u);
        EXPECT_FALSE (view->OwnsBytes());
        EXPECT_EQ (view->Bytes()[0], 4);
        EXPECT_EQ (view->Bytes()[7], 11);
        view->Bytes()[0] = 99;
    }
    EXPECT_EQ (source.Bytes()[4], 99);  // written through, and not freed by the view
}

TEST_F (DictionaryAndData, WholeFileWritesReplaceTheTargetOnlyOnSuccess)
{
    const auto folder = kavi::test::makeScratchFolder ("vdata");
    const std::string path = folder.getChildFile ("out.bin").getFullPathName().toStdString();
    VData bytes ("hello", 5);
    EXPECT_TRUE (bytes.WriteToFileAtPath (path.c_str()));
    EXPECT_EQ (readFile (path), "hello");
    EXPECT_TRUE (VData ("bye", 3).WriteToFileAtPath (path.c_str()));
    EXPECT_EQ (readFile (path), "bye");

    EXPECT_FALSE (bytes.WriteToFileAtPath (nullptr));
    const std::string missingFolder = folder.getChildFile ("missing/out.bin").getFullPathName().toStdString();
    EXPECT_FALSE (bytes.WriteToFileAtPath (missingFolder.c_str()));
    // A target that cannot be replaced (a folder) keeps what it was.
    const std::string folderTarget = folder.getChildFile ("sub").getFullPathName().toStdString();
    folder.getChildFile ("sub").getChildFile ("x").create();
    EXPECT_FALSE (bytes.WriteToFileAtPath (folderTarget.c_str()));
    EXPECT_TRUE (folder.getChildFile ("sub").isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);  // no temporary left behind
}

TEST_F (DictionaryAndData, DictionaryKeysAreCopiedAndMatchedByEquality)
{
    VDictionary dict;
    VString key1 ("k"), key2 ("k");
    auto v1 = MakeRef<VValue> (1), v2 = MakeRef<VValue> (2);
    dict.SetObjectForKey (v1.get(), &key1);
    dict.SetObjectForKey (v2.get(), &key2);
    ASSERT_EQ (dict.Count(), 1);
    EXPECT_EQ (dict.ValueArray()->ObjectAtIndex (0), v2.get());
    EXPECT_EQ (v1->RetainCount(), 1);
    VObject* storedKey = dict.KeyArray()->ObjectAtIndex (0);
    EXPECT_NE (storedKey, &key1);
    EXPECT_EQ (storedKey->RetainCount(), 1);

    VValue intKey (5);
    dict.SetObjectForKey (v1.get(), &intKey);
    EXPECT_EQ (dict.Count(), 2);

    VObject* copy = dict.Copy();
    auto* dc = static_cast<VDictionary*> (copy);
    ASSERT_EQ (dc->Count(), 2);
    EXPECT_NE (dc->ValueArray()->ObjectAtIndex (0), v2.get());
    EXPECT_TRUE (dc->ValueArray()->ObjectAtIndex (0)->IsEqual (*v2));
    EXPECT_TRUE (dc->KeyArray()->ObjectAtIndex (1)->IsEqual (intKey));
    copy->Release();
    EXPECT_EQ (VDictionary::TheClass()->Version(), 2);
}
