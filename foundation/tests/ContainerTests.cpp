#include "FoundationTestSupport.h"

#include "foundation/TRingBuffer.h"
#include "foundation/VData.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace VFoundation;

namespace
{
class Containers : public kavi::test::FoundationTest
{
protected:
    VObjectRef<VString> s (const char* text) { return MakeRef<VString> (text); }
};
} // namespace

TEST_F (Containers, GrowsByTheGrowSizeAndRetainsWhatItHolds)
{
    VObjectContainer c;
    auto a = s ("a");
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE (c.AddObject (a.get()));
    EXPECT_EQ (c.AllocatedCapacity(), 32);
    EXPECT_TRUE (c.AddObject (nullptr));
    EXPECT_EQ (c.AllocatedCapacity(), 64);
    EXPECT_EQ (c.Count(), 33);
    EXPECT_EQ (a->RetainCount(), 33);
    EXPECT_EQ (c.ObjectAtIndex (32), nullptr);
    EXPECT_EQ (c.ObjectAtIndex (33), nullptr);
    EXPECT_EQ (c.ObjectAtIndex (-1), nullptr);
    c.RemoveAllObjects();
    EXPECT_EQ (a->RetainCount(), 1);
    EXPECT_EQ (c.AllocatedCapacity(), 64);

    c.SetGrowSize (0);
    VObjectContainer full (nullptr, 1);
    full.SetGrowSize (0);
    EXPECT_TRUE (full.AddObject (a.get()));
    EXPECT_FALSE (full.AddObject (a.get()));
    EXPECT_FALSE (full.InsertObjectAtIndex (a.get(), 0));
    EXPECT_EQ (full.Count(), 1);
}

TEST_F (Containers, IndexedEditsFollowTheirBounds)
{
    VObjectArray arr;
    auto a = s ("a"), b = s ("b"), c = s ("c");
    EXPECT_TRUE (arr.InsertObjectAtIndex (a.get(), 0));  // into an empty array
    EXPECT_FALSE (arr.InsertObjectAtIndex (a.get(), -1));
    EXPECT_FALSE (arr.InsertObjectAtIndex (a.get(), 2));
    EXPECT_TRUE (arr.AddObject (b.get()));
    EXPECT_TRUE (arr.AddObject (a.get()));
    // a b a: RemoveObject drops the later occurrence
    EXPECT_TRUE (arr.RemoveObject (a.get()));
    ASSERT_EQ (arr.Count(), 2);
    EXPECT_EQ (arr.ObjectAtIndex (0), a.get());
    EXPECT_EQ (arr.ObjectAtIndex (1), b.get());
    EXPECT_FALSE (arr.RemoveObject (c.get()));

    EXPECT_TRUE (arr.ReplaceObjectAtIndex (c.get(), 2));  // at the count: appends
    EXPECT_FALSE (arr.ReplaceObjectAtIndex (c.get(), 4));
    EXPECT_TRUE (arr.ReplaceObjectAtIndex (c.get(), 0));
    EXPECT_EQ (a->RetainCount(), 1);
    EXPECT_TRUE (arr.SwapObjectsAtIndexes (0, 1));
    EXPECT_FALSE (arr.SwapObjectsAtIndicies (0, 3));
    EXPECT_EQ (arr.IndexOfObject (b.get()), 0);
    EXPECT_FALSE (arr.RemoveObjectAtIndex (3));
    EXPECT_FALSE (arr.AddObjectUnique (b.get()));
    EXPECT_TRUE (arr.AddObjectUnique (a.get()));

    arr.SortWithComparisonFn ([] (const VObject** x, const VObject** y) {
        return std::strcmp (static_cast<const VString*> (*x)->CString(), static_cast<const VString*> (*y)->CString());
    });
    EXPECT_EQ (arr.ObjectAtIndex (0), a.get());
    EXPECT_EQ (arr.ObjectAtIndex (3), c.get());
}

TEST_F (Containers, CopiesShareOrCopyAndSelfCopiesChangeNothing)
{
    VObjectArrayTmpl<VString> arr;
    auto a = s ("a"), b = s ("b");
    arr.AddObject (a.get());
    arr.AddObject (b.get());
    arr.AddObject (nullptr);

    arr.CopyContents (arr);
    arr.DeepCopyContents (arr);
    ASSERT_EQ (arr.Count(), 3);
    EXPECT_EQ (arr[0], a.get());

    VObject* shallow = arr.Copy();
    EXPECT_EQ (static_cast<VObjectArray*> (shallow)->ObjectAtIndex (0), a.get());
    EXPECT_EQ (a->RetainCount(), 3);
    shallow->Release();

    VObjectContainer* deep = arr.DeepCopy();
    ASSERT_EQ (deep->Count(), 3);
    EXPECT_NE (deep->ObjectAtIndex (0), a.get());
    EXPECT_TRUE (deep->ObjectAtIndex (0)->IsEqual (*a));
    EXPECT_EQ (deep->ObjectAtIndex (0)->RetainCount(), 1);
    EXPECT_EQ (deep->ObjectAtIndex (2), nullptr);
    EXPECT_EQ (static_cast<VObjectArray*> (deep)->IndexOfEquivalentObject (b.get()), 1);
    EXPECT_STREQ (deep->ClassName(), "VObjectArray");
    deep->Release();
    EXPECT_EQ (a->RetainCount(), 2);
}

TEST_F (Containers, ClassOfContentsAndOneSidedEquality)
{
    VObjectArray strings, mixed, big;
    auto a = s ("a"), b = s ("b");
    auto data = MakeRef<VData> (4ul);
    strings.AddObject (a.get());
    strings.AddObject (b.get());
    EXPECT_EQ (strings.ClassOfContents(), VString::TheClass());
    mixed.AddObject (a.get());
    mixed.AddObject (data.get());
    EXPECT_EQ (mixed.ClassOfContents(), nullptr);
    EXPECT_EQ (VObjectArray().ClassOfContents(), nullptr);

    VObjectArray reversed;
    reversed.AddObject (b.get());
    reversed.AddObject (a.get());
    EXPECT_TRUE (strings == reversed);
    big.AddObject (a.get());
    big.AddObject (b.get());
    big.AddObject (data.get());
    EXPECT_TRUE (big == strings);
    EXPECT_FALSE (strings == big);
    EXPECT_TRUE (strings != big);
    EXPECT_FALSE (strings.IsEqual (VObjectContainer()));  // different class record
}

TEST_F (Containers, RingBufferOrderCapacityAndRelease)
{
    auto a = s ("a"), b = s ("b"), c = s ("c");
    {
        TRingBuffer_VObject ring;
        EXPECT_STREQ (ring.ClassName(), "TRingBuffer_VObject");
        EXPECT_FALSE (ring.Push (a.get()));  // no capacity yet
        ring.SetCapacity (2);
        EXPECT_TRUE (ring.Push (a.get()));
        EXPECT_TRUE (ring.Push (b.get()));
        EXPECT_FALSE (ring.Push (c.get()));
        EXPECT_EQ (c->RetainCount(), 1);
        EXPECT_FALSE (ring.Push (nullptr));

        VObject* out = nullptr;
        ASSERT_TRUE (ring.Pop (&out));
        EXPECT_EQ (out, a.get());
        out->Release();
        EXPECT_TRUE (ring.Push (c.get()));
        ASSERT_TRUE (ring.Pop (&out));
        EXPECT_EQ (out, b.get());
        out->Release();
        EXPECT_FALSE (ring.Pop (nullptr));
        EXPECT_EQ (c->RetainCount(), 2);
    }  // destroying the ring releases what it still holds
    EXPECT_EQ (c->RetainCount(), 1);
    EXPECT_EQ (a->RetainCount(), 1);
}

TEST_F (Containers, RingBufferHandsEveryObjectOverExactlyOnceUnderContention)
{
    TRingBuffer_VObject ring;
    ring.SetCapacity (16);
    constexpr int perProducer = 3000;
    std::vector<VObjectRef<VString>> items;
    for (int i = 0; i < 2 * perProducer; ++i)
        items.push_back (MakeRef<VString> (std::to_string (i)));

    std::atomic<int> popped { 0 };
    std::vector<std::atomic<int>> seen (items.size());
    auto producer = [&] (int first) {
        for (int i = first; i < first + perProducer; ++i)
            while (! ring.Push (items[static_cast<size_t> (i)].get()))
                std::this_thread::yield();
    };
    auto consumer = [&] {
        VObject* out = nullptr;
        while (popped.load() < 2 * perProducer)
            if (ring.Pop (&out))
            {
                const int index = static_cast<const VString*> (out)->ValueAsInteger (false);
                seen[static_cast<size_t> (index)].fetch_add (1);
                out->Release();
                popped.fetch_add (1);
            }
    };
    std::thread p1 (producer, 0), p2 (producer, perProducer), c1 (consumer), c2 (consumer);
    p1.join();
    p2.join();
    c1.join();
    c2.join();
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (seen[i].load(), 1) << i;
        EXPECT_EQ (items[i]->RetainCount(), 1) << i;
    }
}
