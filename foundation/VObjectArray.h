#pragma once

#include "foundation/VObject.h"

namespace VFoundation
{
class VData;
class VCriticalSection;
template <class Lock> class VCriticalSectionScopeTmpl;

/** A stand-in lock type: the containers take no lock, and the accessors that
    take a scope lock nothing. */
class VCriticalSection
{
};

template <class Lock>
class VCriticalSectionScopeTmpl
{
public:
    VCriticalSectionScopeTmpl() = default;
    explicit VCriticalSectionScopeTmpl (Lock&) {}
};

/** Growable array of retained object pointers; slots may be null. Not safe
    for concurrent use. */
class VObjectContainer : public VObject
{
    V_DECLARE_CLASS (VObjectContainer)

    VObjectContainer (VClass* cls = nullptr, int initialCapacity = 0, bool unused = false);
    ~VObjectContainer() override;

    VObject* Copy() const override;
    bool IsEqual (const VObject& other) const override;

    bool AllocateArray (int newCapacity);

    virtual void FreeMem();
    virtual void Init();
    virtual int Count() const { return m_count; }
    virtual VObject* ObjectAtIndex (int i) const;
    virtual bool AddObject (VObject* obj);
    virtual bool AddObjects (const VObjectContainer* other);
    virtual bool RemoveObject (const VObject* obj);
    virtual bool RemoveObjectUnsafe (const VObject* obj) { return RemoveObject (obj); }
    virtual void RemoveAllObjects();
    virtual void RemoveAllObjectsUnsafe() { RemoveAllObjects(); }
    virtual bool RemoveObjectAtIndex (int i);
    virtual bool RemoveObjectAtIndexUnsafe (int i) { return RemoveObjectAtIndex (i); }
    virtual bool RemoveObjects (const VObjectContainer* other);
    virtual bool ReplaceObjectAtIndex (VObject* obj, int i);
    virtual bool InsertObjectAtIndex (VObject* obj, int i);
    virtual bool SwapObjectsAtIndicies (int i, int j);
    virtual bool SwapObjectsAtIndexes (int i, int j) { return SwapObjectsAtIndicies (i, j); }
    virtual VObjectContainer* DeepCopy() const;
    virtual VObject** GetObjectsMutable() { return m_objects; }
    virtual VObject* const* GetObjects() const { return m_objects; }
    virtual VObject** GetObjectsMutable (VCriticalSectionScopeTmpl<VCriticalSection>&) { return m_objects; }
    virtual VObject* const* GetObjects (VCriticalSectionScopeTmpl<VCriticalSection>&) const { return m_objects; }
    virtual bool ContainsObject (const VObject* obj) const { return IndexOfObject (obj) >= 0; }
    virtual int IndexOfObject (const VObject* obj) const;
    virtual void SetGrowSize (int n) { m_growSize = n; }
    virtual int GetGrowSize() const { return m_growSize; }
    virtual int AllocatedCapacity() const { return m_capacity; }
    virtual bool operator== (const VObjectContainer& other) const;
    virtual bool operator!= (const VObjectContainer& other) const { return ! (*this == other); }

protected:
    bool GrowIfFull();
    void FillFrom (const VObjectContainer& source, bool deep);

    int m_capacity = 0;
    int m_growSize = 32;
    VData* m_storage = nullptr;
    int m_count = 0;
    VObject** m_objects = nullptr;
};

/** Object array: copying, searches by equivalence and an XML form. */
class VObjectArray : public VObjectContainer
{
    V_DECLARE_CLASS (VObjectArray)

    VObjectArray (VClass* cls = nullptr, int initialCapacity = 0);
    VObjectArray (const VObjectArray& other);

    VObject* Copy() const override;
    VObjectContainer* DeepCopy() const override;
    void SerializeAsXML (VXMLFile& file) override;

    virtual bool AddObjectUnique (VObject* obj);
    virtual void CopyContents (const VObjectArray& other);
    virtual void DeepCopyContents (const VObjectArray& other);
    virtual VClass* ClassOfContents() const;
    virtual int IndexOfEquivalentObject (const VObject* obj) const;

    VObjectArray& operator= (const VObjectArray& other);
    void SortWithComparisonFn (int (*cmp) (const VObject**, const VObject**));
};

/** Typed face of VObjectArray for element class T; its objects carry the
    record "VObjectArray". */
template <class T>
class VObjectArrayTmpl : public VObjectArray
{
public:
    VObjectArrayTmpl (VClass* cls = nullptr, int initialCapacity = 0) : VObjectArray (cls, initialCapacity) {}
    VObjectArrayTmpl (const VObjectArrayTmpl& other) : VObjectArray (other) {}
    ~VObjectArrayTmpl() override = default;

    VObjectArrayTmpl& operator= (const VObjectArrayTmpl& other)
    {
        VObjectArray::operator= (other);
        return *this;
    }

    VObjectContainer* DeepCopy() const override
    {
        auto* copy = new VObjectArrayTmpl<T>();
        copy->DeepCopyContents (*this);
        return copy;
    }

    T* TypedObjectAtIndex (int i) const { return static_cast<T*> (ObjectAtIndex (i)); }
    T* operator[] (int i) const { return TypedObjectAtIndex (i); }

    virtual int IndexOfEquivalentObjectTyped (const T* obj) const { return IndexOfEquivalentObject (obj); }
    virtual bool AddObjectsTyped (const VObjectArrayTmpl<T>* other)
    {
        if (other == nullptr)
            return true;
        bool ok = true;
        for (int i = 0; i < other->Count(); ++i)
            ok = AddObject (other->ObjectAtIndex (i)) && ok;
        return ok;
    }
    virtual bool RemoveObjectTyped (const T* obj) { return RemoveObject (obj); }
    virtual bool ReplaceObjectAtIndexTyped (T* obj, int i) { return ReplaceObjectAtIndex (obj, i); }
    virtual bool InsertObjectAtIndexTyped (T* obj, int i) { return InsertObjectAtIndex (obj, i); }
};
} // namespace VFoundation
