#include "FoundationTestSupport.h"

#include "foundation/VDictionary.h"
#include "foundation/VException.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

using namespace VFoundation;

namespace
{
void stopCompletely()
{
    while (LibraryInitCount() > 0)
        UninitializeLibrary (true, true, true);
}
} // namespace

TEST (LibraryLifecycle, StartsAndStopsAreCounted)
{
    InitializeLibrary();
    InitializeLibrary();
    EXPECT_EQ (LibraryInitCount(), 2);
    UninitializeLibrary (true, true, true);
    EXPECT_TRUE (IsLibraryInitialized());
    EXPECT_NE (VClass::ClassForClassName ("VDictionary"), nullptr);
    EXPECT_EQ (VClass::ClassForClassName ("VDictionary")->Version(), 2);
    UninitializeLibrary (true, true, true);
    EXPECT_FALSE (IsLibraryInitialized());
    EXPECT_EQ (VClass::ClassForClassName ("VDictionary"), nullptr);
    EXPECT_EQ (VObject::ms_theClass, nullptr);
}

TEST (LibraryLifecycle, StopWithoutRegistryTeardownKeepsEveryRecord)
{
    InitializeLibrary();
    VClass* stringClass = VString::TheClass();
    const int size = VClass::RegistrySize();
    UninitializeLibrary (false, true, false);
    EXPECT_EQ (VClass::ClassForClassName ("VString"), stringClass);

    InitializeLibrary();  // registers nothing new
    EXPECT_EQ (VClass::RegistrySize(), size);
    EXPECT_EQ (VString::TheClass(), stringClass);
    stopCompletely();
}

TEST (LibraryLifecycle, StartStopStartWithObjectsThatOutliveTheLibrary)
{
    // A host loads, unloads and reloads the plug-in in one process; objects
    // such as the shared empty string stay alive across the unload.
    InitializeLibrary();
    VString& shared = VString::EmptyString();
    auto* survivor = new VObjectArray();  // its container base has no live object of its own
    auto* element = VString::NewString ("kept");
    survivor->AddObject (element);
    element->Release();
    stopCompletely();

    EXPECT_EQ (VClass::ClassForClassName ("VString"), nullptr);  // no registry between cycles
    EXPECT_TRUE (survivor->IsKindOfClass (VObjectContainer::ms_theClass));
    EXPECT_TRUE (shared.IsKindOfClass (VObject::ms_theClass));

    InitializeLibrary();
    VClass* stringClass = VClass::ClassForClassName ("VString");
    ASSERT_NE (stringClass, nullptr);
    EXPECT_EQ (stringClass, shared.Class());
    EXPECT_EQ (VClass::ClassForClassName ("VObjectArray"), survivor->Class());
    EXPECT_EQ (VClass::ClassForClassName ("VObjectContainer"), survivor->Class()->Parent());
    VObject* byName = stringClass->NewInstance();
    ASSERT_NE (byName, nullptr);
    EXPECT_TRUE (byName->IsKindOfClass (VObject::TheClass()));
    byName->Release();

    survivor->Release();
    stopCompletely();

    // A third cycle after the survivors are gone builds fresh records.
    InitializeLibrary();
    EXPECT_NE (VClass::ClassForClassName ("VObjectArray"), nullptr);
    EXPECT_NE (VClass::ClassForClassName ("VObject"), nullptr);
    stopCompletely();
}

TEST (LibraryLifecycle, ClassHooksRunAgainInEachCycle)
{
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        InitializeLibrary();
        ASSERT_NE (VDictionary::ms_memberName_keyArray, nullptr);
        EXPECT_STREQ (VDictionary::ms_memberName_keyArray->CString(), "keyArray");
        stopCompletely();
        EXPECT_EQ (VDictionary::ms_memberName_keyArray, nullptr);
    }
}
