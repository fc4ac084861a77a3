#include "FoundationTestSupport.h"

#include "foundation/VObjectArray.h"
#include "foundation/VString.h"
#include "foundation/VValue.h"

#include <atomic>
#include <thread>

using namespace VFoundation;

namespace
{
/** A class with state that keeps the base Copy(). */
class TestWidget : public VObject
{
    V_DECLARE_CLASS (TestWidget)
    TestWidget (VClass* cls = nullptr) : VObject (cls != nullptr ? cls : TheClass()) {}
    int state = 0;
};
V_IMPLEMENT_CLASS (TestWidget, VObject)

class TestSubWidget : public TestWidget
{
    V_DECLARE_CLASS (TestSubWidget)
    TestSubWidget (VClass* cls = nullptr) : TestWidget (cls != nullptr ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS (TestSubWidget, TestWidget)

/** Registered only when a test asks for it, after lookups have sorted the array. */
class zzzLateClass : public VObject
{
    V_DECLARE_CLASS (zzzLateClass)
    zzzLateClass() : VObject (TheClass()) {}
};
V_IMPLEMENT_CLASS (zzzLateClass, VObject)

class ObjectModelTest : public kavi::test::FoundationTest
{
};
} // namespace

TEST_F (ObjectModelTest, LookupFindsFirstLastAndLateRegisteredClassesCaseSensitively)
{
    // "TRingBuffer_VObject" sorts first among upper-case names, "VValue" last
    // of the library's own; a lower-case name sorts after every upper-case one.
    for (const char* name : { "TRingBuffer_VObject", "VClass", "VObject", "VString", "VValue", "VObjectArray" })
    {
        VClass* c = VClass::ClassForClassName (name);
        ASSERT_NE (c, nullptr) << name;
        EXPECT_STREQ (c->Name(), name);
    }
    EXPECT_EQ (VClass::ClassForClassName ("vstring"), nullptr);
    EXPECT_EQ (VClass::ClassForClassName ("zzzLateClass"), nullptr);
    EXPECT_EQ (VClass::ClassForClassName (nullptr), nullptr);

    VClass* late = zzzLateClass::TheClass();
    EXPECT_EQ (VClass::ClassForClassName ("zzzLateClass"), late);
    EXPECT_EQ (VClass::ClassForClassName ("VString"), VString::TheClass());
    EXPECT_EQ (VClass::ClassForClassName ("TRingBuffer_VObject")->Parent(), VObject::TheClass());
}

TEST_F (ObjectModelTest, SubstitutionsMapOldNamesAndLaterOnesReplaceEarlier)
{
    EXPECT_EQ (VClass::GetClassSubstitution ("IComponent"), nullptr);
    EXPECT_TRUE (VClass::AddClassSubstitution ("IComponent", VString::TheClass()));
    EXPECT_TRUE (VClass::AddClassSubstitution ("IComponent", VObject::TheClass()));
    EXPECT_EQ (VClass::GetClassSubstitution ("IComponent"), VObject::TheClass());
    EXPECT_EQ (VClass::ClassForClassName ("IComponent"), nullptr);  // lookups do not consult substitutions
}

TEST_F (ObjectModelTest, ReferenceCountingAndLiveCounts)
{
    VClass* cls = TestWidget::TheClass();
    const int liveBefore = cls->LiveCount();
    auto* w = new TestWidget();
    EXPECT_EQ (cls->LiveCount(), liveBefore + 1);
    EXPECT_EQ (w->Retain(), 2);
    EXPECT_EQ (w->Release(), 1);
    EXPECT_EQ (w->RetainCount(), 1);
    EXPECT_EQ (w->Release(), 0);
    EXPECT_EQ (cls->LiveCount(), liveBefore);

    {
        VObjectRef<TestWidget> ref = MakeRef<TestWidget>();
        EXPECT_EQ (ref->RetainCount(), 1);
        VObjectRef<TestWidget> second = ref;
        EXPECT_EQ (ref->RetainCount(), 2);
        second = nullptr;
        EXPECT_EQ (ref->RetainCount(), 1);
    }
    EXPECT_EQ (cls->LiveCount(), liveBefore);
}

TEST_F (ObjectModelTest, BaseCopyMakesAFreshDefaultInstanceAndClassChecksWalkBases)
{
    TestSubWidget sub;
    sub.state = 42;
    VObject* copy = sub.Copy();
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (copy->IsA (TestSubWidget::TheClass()));
    EXPECT_EQ (static_cast<TestSubWidget*> (copy)->state, 0);
    copy->Release();

    EXPECT_TRUE (sub.IsA (TestSubWidget::TheClass()));
    EXPECT_FALSE (sub.IsA (TestWidget::TheClass()));
    EXPECT_TRUE (sub.IsKindOfClass (TestWidget::TheClass()));
    EXPECT_TRUE (sub.IsKindOfClass (VObject::TheClass()));
    EXPECT_FALSE (sub.IsKindOfClass (VString::TheClass()));
    EXPECT_FALSE (sub.IsKindOfClass (nullptr));
    EXPECT_STREQ (sub.ClassName(), "TestSubWidget");
    EXPECT_EQ (VObject::TheClass()->NewInstance(), nullptr);  // the root has no factory
    EXPECT_FALSE (sub.IsEqual (TestSubWidget()));
    EXPECT_TRUE (sub.IsEqual (sub));
}

TEST_F (ObjectModelTest, XmlFileOperationsRefuseNullPaths)
{
    TestWidget w;
    EXPECT_FALSE (w.ReadFromXMLFile (nullptr, "x"));
    EXPECT_FALSE (w.WriteToXMLFile (nullptr, "x"));
}

TEST_F (ObjectModelTest, DestroyedRegistryFindsNothingAndRecordsComeBackOnUse)
{
    ASSERT_NE (VClass::ClassForClassName ("VString"), nullptr);  // primes the one-entry cache
    VClass::DestroyClassRegistry();
    EXPECT_EQ (VClass::ClassForClassName ("VString"), nullptr);
    EXPECT_EQ (VClass::ClassForClassName ("VObject"), nullptr);
    EXPECT_EQ (VClass::RegistrySize(), 0);
    // A class used again registers a new record; records that outlived the
    // teardown (their objects were alive) join the new registry.
    TestWidget w;
    EXPECT_EQ (VClass::ClassForClassName ("TestWidget"), w.Class());
    EXPECT_EQ (VClass::ClassForClassName ("VString"), VString::TheClass());
}

TEST_F (ObjectModelTest, ConcurrentCreationByNameAndFirstRegistration)
{
    // Engine state is read on the loading thread while the message thread
    // creates objects too: lookups, lazy sorting and first registrations race.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&failures, t] {
            for (int i = 0; i < 2000; ++i)
            {
                const char* name = (i + t) % 3 == 0 ? "VString" : ((i + t) % 3 == 1 ? "VValue" : "VObjectArray");
                VClass* c = VClass::ClassForClassName (name);
                VObject* o = c != nullptr ? c->NewInstance() : nullptr;
                if (o == nullptr || std::string (o->ClassName()) != name)
                    ++failures;
                if (o != nullptr)
                    o->Release();
                if (i == 100)
                    TestSubWidget::TheClass();  // first registration from several threads at once
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ (failures.load(), 0);
    EXPECT_NE (VClass::ClassForClassName ("TestSubWidget"), nullptr);
    EXPECT_EQ (VClass::ClassForClassName ("TestSubWidget"), TestSubWidget::TheClass());
}

TEST_F (ObjectModelTest, MainThreadIdIsAPlainProcessValue)
{
    VObject::SetMainThreadID (1234);
    EXPECT_EQ (VObject::GetMainThreadID(), 1234u);
    VObject::SetMainThreadID (0);
}
