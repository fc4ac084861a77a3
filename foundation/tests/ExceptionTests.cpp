#include "FoundationTestSupport.h"

#include "foundation/VException.h"
#include "foundation/VString.h"

using namespace VFoundation;

TEST (Exceptions, DescriptionsStackTracesAndTheProcessFlag)
{
    VException plain (1, nullptr, "x", -1);
    VString text;
    plain.GetDescription (text);
    EXPECT_EQ (text, "VException: id: \"Out of memory exception\"  src:\"Unknown\"  descr: \"x\"");
    EXPECT_TRUE (VExceptionManager::ExceptionHasOccured());

    VString source ("s");
    VException staged (5, &source, nullptr, 3);
    staged.GetDescription (text);
    EXPECT_EQ (text, "VException: id: \"File not found\"  src:\"VString\"  descr: \"\"stage: 3");

    for (int id : { 0, 8 })
    {
        VException other (id, nullptr, nullptr, -1);
        other.GetDescription (text);
        EXPECT_NE (std::string (text.CString()).find ("\"Unrecognized exception\""), std::string::npos) << id;
    }

    staged.AppendStackTrace ("Load", 2);
    staged.AppendStackTrace ("Open", -1);
    EXPECT_EQ (staged.StackTrace(), "Load() [stage: 2]\nOpen()\n");

    try
    {
        throw VException (staged);
    }
    catch (const VException& caught)
    {
        EXPECT_EQ (caught.Id(), 5);
        EXPECT_EQ (caught.Source(), &source);
        EXPECT_EQ (caught.Stage(), 3);
        EXPECT_EQ (caught.StackTrace(), staged.StackTrace());
    }

    VException* made = VException::New();
    EXPECT_EQ (made->Id(), 0);
    EXPECT_EQ (made->Stage(), -1);
    made->Release();
}
