#include "foundation/VObjectArray.h"

#include "foundation/VData.h"
#include "foundation/VException.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VFoundation
{
V_IMPLEMENT_CLASS (VObjectContainer, VObject)

VObjectContainer::VObjectContainer (VClass* cls, int initialCapacity, bool)
    : VObject (cls != nullptr ? cls : TheClass())
{
    if (initialCapacity != 0)
        AllocateArray (initialCapacity);
}

VObjectContainer::~VObjectContainer()
{
    for (int i = 0; i < m_count; ++i)
        if (m_objects[i] != nullptr)
            m_objects[i]->Release();
    m_count = 0;
    if (m_storage != nullptr)
        m_storage->Release();
}

bool VObjectContainer::AllocateArray (int newCapacity)
{
    if (newCapacity == m_count)
        return true;
    if (newCapacity < 0)
        return false;

    VData* fresh = nullptr;
    try
    {
        fresh = new VData (static_cast<unsigned long> (newCapacity) * sizeof (VObject*));
    }
    catch (const VException&)
    {
        throw VException (1, nullptr, nullptr, -1);
    }
    catch (const std::bad_alloc&)
    {
        throw VException (1, nullptr, nullptr, -1);
    }
    if (fresh->Length() == 0)
    {
        fresh->Release();
        return false;
    }

    auto** slots = reinterpret_cast<VObject**> (fresh->Bytes());
    const int kept = std::min (m_count, newCapacity);
    if (kept > 0)
        std::memcpy (slots, m_objects, static_cast<size_t> (kept) * sizeof (VObject*));
    if (newCapacity < m_count)
    {
        for (int i = newCapacity; i < m_count; ++i)
            if (m_objects[i] != nullptr)
                m_objects[i]->Release();
        m_count = newCapacity;
    }
    if (m_storage != nullptr)
        m_storage->Release();
    m_storage = fresh;
    m_objects = slots;
    m_capacity = newCapacity;
    return true;
}

void VObjectContainer::FreeMem()
{
    if (m_objects != nullptr)
    {
        RemoveAllObjects();
        m_capacity = 0;
    }
    if (m_storage != nullptr)
        m_storage->Release();
    m_storage = nullptr;
    m_objects = nullptr;
    m_capacity = 0;
}

void VObjectContainer::Init()
{
    FreeMem();
    AllocateArray (m_growSize);
}

VObject* VObjectContainer::ObjectAtIndex (int i) const
{
    return (i < 0 || i >= m_count) ? nullptr : m_objects[i];
}

bool VObjectContainer::GrowIfFull()
{
    if (m_count < m_capacity)
        return true;
    if (m_growSize <= 0)
        return false;
    return AllocateArray (m_count + m_growSize) && m_count < m_capacity;
}

bool VObjectContainer::AddObject (VObject* obj)
{
    if (! GrowIfFull())
        return false;
    if (obj != nullptr)
        obj->Retain();
    m_objects[m_count++] = obj;
    return true;
}

bool VObjectContainer::AddObjects (const VObjectContainer* other)
{
    if (other == nullptr)
        return true;
    bool ok = true;
    const int n = other->Count();
    for (int i = 0; i < n; ++i)
        ok = AddObject (other->ObjectAtIndex (i)) && ok;
    return ok;
}

bool VObjectContainer::RemoveObject (const VObject* obj)
{
    for (int i = m_count - 1; i >= 0; --i)
        if (m_objects[i] == obj)
            return RemoveObjectAtIndex (i);
    return false;
}

void VObjectContainer::RemoveAllObjects()
{
    // Clear first: a released object's destructor may look at this container.
    const int n = m_count;
    m_count = 0;
    for (int i = 0; i < n; ++i)
    {
        VObject* o = m_objects[i];
        m_objects[i] = nullptr;
        if (o != nullptr)
            o->Release();
    }
}

bool VObjectContainer::RemoveObjectAtIndex (int i)
{
    if (i < 0 || i >= m_count)
        return false;
    VObject* old = m_objects[i];
    std::memmove (m_objects + i, m_objects + i + 1, static_cast<size_t> (m_count - i - 1) * sizeof (VObject*));
    m_objects[m_count - 1] = nullptr;
    --m_count;
    if (old != nullptr)
        old->Release();
    return true;
}

bool VObjectContainer::RemoveObjects (const VObjectContainer* other)
{
    if (other != nullptr)
        for (int i = 0; i < other->Count(); ++i)
            RemoveObject (other->ObjectAtIndex (i));
    return true;
}

bool VObjectContainer::ReplaceObjectAtIndex (VObject* obj, int i)
{
    if (i == m_count)
        return AddObject (obj);
    if (i < 0 || i > m_count)
        return false;
    if (obj != nullptr)
        obj->Retain();
    VObject* old = m_objects[i];
    m_objects[i] = obj;
    if (old != nullptr)
        old->Release();
    return true;
}

bool VObjectContainer::InsertObjectAtIndex (VObject* obj, int i)
{
    if (i < 0 || i > m_count)
        return false;
    if (! GrowIfFull())
        return false;
    if (obj != nullptr)
        obj->Retain();
    std::memmove (m_objects + i + 1, m_objects + i, static_cast<size_t> (m_count - i) * sizeof (VObject*));
    m_objects[i] = obj;
    ++m_count;
    return true;
}

bool VObjectContainer::SwapObjectsAtIndicies (int i, int j)
{
    if (i < 0 || j < 0 || i >= m_count || j >= m_count)
        return false;
    std::swap (m_objects[i], m_objects[j]);
    return true;
}

int VObjectContainer::IndexOfObject (const VObject* obj) const
{
    if (obj == nullptr)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (m_objects[i] == obj)
            return i;
    return -1;
}

void VObjectContainer::FillFrom (const VObjectContainer& source, bool deep)
{
    const int grow = source.GetGrowSize();
    m_growSize = std::max (source.Count(), 1);
    for (int i = 0; i < source.Count(); ++i)
    {
        VObject* o = source.ObjectAtIndex (i);
        if (deep && o != nullptr)
        {
            VObject* copy = o->Copy();
            AddObject (copy);
            if (copy != nullptr)
                copy->Release();
        }
        else
        {
            AddObject (o);
        }
    }
    m_growSize = grow;
}

VObject* VObjectContainer::Copy() const
{
    auto* copy = new VObjectContainer();
    copy->FillFrom (*this, false);
    return copy;
}

VObjectContainer* VObjectContainer::DeepCopy() const
{
    auto* copy = new VObjectContainer();
    copy->FillFrom (*this, true);
    return copy;
}

bool VObjectContainer::operator== (const VObjectContainer& other) const
{
    if (&other == this)
        return true;
    for (int i = 0; i < other.Count(); ++i)
    {
        VObject* o = other.ObjectAtIndex (i);
        bool held = false;
        for (int k = 0; k < m_count && ! held; ++k)
            held = m_objects[k] == o;
        if (! held)
            return false;
    }
    return true;
}

bool VObjectContainer::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    return *this == static_cast<const VObjectContainer&> (other);
}

//==============================================================================
V_IMPLEMENT_CLASS (VObjectArray, VObjectContainer)

VObjectArray::VObjectArray (VClass* cls, int initialCapacity)
    : VObjectContainer (cls != nullptr ? cls : TheClass(), initialCapacity)
{
}

VObjectArray::VObjectArray (const VObjectArray& other) : VObjectContainer (other.Class())
{
    CopyContents (other);
}

VObject* VObjectArray::Copy() const
{
    auto* copy = new VObjectArray();
    copy->CopyContents (*this);
    return copy;
}

VObjectContainer* VObjectArray::DeepCopy() const
{
    auto* copy = new VObjectArray();
    copy->DeepCopyContents (*this);
    return copy;
}

void VObjectArray::CopyContents (const VObjectArray& other)
{
    if (&other == this)
        return;
    RemoveAllObjects();
    AddObjects (&other);
}

void VObjectArray::DeepCopyContents (const VObjectArray& other)
{
    if (&other == this)
        return;
    RemoveAllObjects();
    for (int i = 0; i < other.Count(); ++i)
    {
        VObject* o = other.ObjectAtIndex (i);
        VObject* copy = o != nullptr ? o->Copy() : nullptr;
        AddObject (copy);
        if (copy != nullptr)
            copy->Release();
    }
}

VObjectArray& VObjectArray::operator= (const VObjectArray& other)
{
    if (&other == this)
        return *this;
    FreeMem();
    for (int i = 0; i < other.Count(); ++i)
        AddObject (other.ObjectAtIndex (i));
    return *this;
}

bool VObjectArray::AddObjectUnique (VObject* obj)
{
    if (IndexOfObject (obj) >= 0)
        return false;
    return AddObject (obj);
}

VClass* VObjectArray::ClassOfContents() const
{
    if (m_count == 0)
        return nullptr;
    VClass* cls = nullptr;
    for (int i = 0; i < m_count; ++i)
    {
        if (m_objects[i] == nullptr)
            return nullptr;
        if (i == 0)
            cls = m_objects[i]->Class();
        else if (m_objects[i]->Class() != cls)
            return nullptr;
    }
    return cls;
}

int VObjectArray::IndexOfEquivalentObject (const VObject* obj) const
{
    if (obj == nullptr)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (m_objects[i] != nullptr && m_objects[i]->IsEqual (*obj))
            return i;
    return -1;
}

void VObjectArray::SortWithComparisonFn (int (*cmp) (const VObject**, const VObject**))
{
    if (cmp == nullptr || m_count < 2)
        return;
    std::sort (m_objects, m_objects + m_count, [cmp] (VObject* a, VObject* b) {
        const VObject* pa = a;
        const VObject* pb = b;
        return cmp (&pa, &pb) < 0;
    });
}
} // namespace VFoundation
