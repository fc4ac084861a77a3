#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace VFoundation
{
class VClass;
class VObject;
class VAIFile;   // chunked binary file
class VXMLFile;  // XML object serialiser

//==============================================================================
/** 32-bit atomic operations (sequentially consistent). */
struct VAtomicOp
{
    static std::int32_t AtomicIncrement32 (std::atomic<std::int32_t>* p) { return p->fetch_add (1) + 1; }
    static std::int32_t AtomicDecrement32 (std::atomic<std::int32_t>* p) { return p->fetch_sub (1) - 1; }
    static bool AtomicCompareExchange32 (std::atomic<std::int32_t>* p, std::int32_t newValue, std::int32_t expected)
    {
        return p->compare_exchange_strong (expected, newValue);
    }
};

//==============================================================================
/** Run-time class record: name, base record, factory, version and class hooks.
    Every record lives in one process-wide registry searchable by name. */
class VClass
{
public:
    using NewFn = VObject* (*)();
    using HookFn = void (*)();

    VClass (const char* name, VClass* parent, NewFn newFn, int version, HookFn initFn, HookFn uninitFn,
            unsigned long instanceSize, VClass** theClassSlot);
    virtual ~VClass();

    VClass (const VClass&) = delete;
    VClass& operator= (const VClass&) = delete;

    void InitializeClass();
    bool IsSubClassOfClass (const VClass* cls) const;
    VObject* NewInstance() const;

    const char* Name() const { return m_name; }
    VClass* Parent() const { return m_parent; }
    int Version() const { return m_version; }
    void SetVersion (int version) { m_version = version; }
    std::int32_t LiveCount() const { return m_liveCount.load(); }
    unsigned long InstanceSize() const { return static_cast<unsigned long> (m_instanceSize); }
    VClass** TheClassSlot() const { return m_theClassSlot; }

    void IncrementLiveCount() { VAtomicOp::AtomicIncrement32 (&m_liveCount); }
    void DecrementLiveCount() { VAtomicOp::AtomicDecrement32 (&m_liveCount); }

    static VClass* TheClass();
    static VClass* ClassForClassName (const char* name);
    static bool AddClassSubstitution (const char* oldName, VClass* cls);
    static VClass* GetClassSubstitution (const char* name);
    static bool DestroyClassRegistry();

    /** Reads a class's static record slot (safe against a concurrent first
        registration on another thread). */
    static VClass* LoadSlot (VClass* const* slot) { return __atomic_load_n (slot, __ATOMIC_ACQUIRE); }

    /** The slow path of a class's TheClass(): creates, registers and
        initialises the record once, even when several threads ask at once. */
    static VClass* CreateRecordForSlot (const char* name, VClass* (*parentFn)(), NewFn newFn, HookFn initFn,
                                        HookFn uninitFn, unsigned long instanceSize, VClass** slot);

    /** Number of entries (null ones included) in the registry array; 0 when
        there is no registry. */
    static int RegistrySize();

private:
    void ConstructorCommonInitialize();
    static void EnsureRegistryLocked();
    static void SortClassArray();

    char* m_name = nullptr;
    std::atomic<std::int32_t> m_liveCount { 0 };
    int m_version = 1;
    VClass* m_parent = nullptr;
    VClass** m_theClassSlot = nullptr;
    NewFn m_newFn = nullptr;
    HookFn m_initFn = nullptr;
    HookFn m_uninitFn = nullptr;
    std::uint64_t m_instanceSize = 0;

    friend class VObject;
};

//==============================================================================
/** Reference-counted base of every serialisable object. */
class VObject
{
public:
    explicit VObject (VClass* cls = nullptr);
    VObject (const VObject& other);
    virtual ~VObject();

    virtual std::int32_t Retain() const;
    virtual std::int32_t Release() const;
    virtual void DeleteInstance() const;
    virtual VObject* Copy() const;
    virtual void Serialize (VAIFile& file);
    virtual void SerializeAsXML (VXMLFile& file);
    virtual bool ReadFromXMLFile (const char* path, const char* name);
    virtual bool WriteToXMLFile (const char* path, const char* name);
    virtual bool IsEqual (const VObject& other) const;

    bool IsA (const VClass* cls) const { return m_class == cls; }
    bool IsKindOfClass (const VClass* cls) const { return m_class != nullptr && m_class->IsSubClassOfClass (cls); }
    const char* ClassName() const { return m_class != nullptr ? m_class->Name() : ""; }
    VClass* Class() const { return m_class; }
    std::int32_t RetainCount() const { return m_refCount.load(); }

    VObject& operator= (const VObject&) { return *this; }

    static VClass* ms_theClass;
    static VClass* TheClass();
    static void InitializeVObject();
    static void UninitializeVObject();
    static void SetMainThreadID (unsigned long long id) { ms_mainThreadID = id; }
    static unsigned long long GetMainThreadID() { return ms_mainThreadID; }

private:
    VClass* m_class = nullptr;
    mutable std::atomic<std::int32_t> m_refCount { 1 };

    static unsigned long long ms_mainThreadID;
};

//==============================================================================
/** Holds one reference to a VObject (or derived) and releases it when it
    stops holding it. */
template <class T>
class VObjectRef
{
public:
    VObjectRef() = default;
    VObjectRef (T* object) : m_object (object) { if (m_object != nullptr) m_object->Retain(); }
    VObjectRef (const VObjectRef& other) : VObjectRef (other.m_object) {}
    VObjectRef (VObjectRef&& other) noexcept : m_object (other.m_object) { other.m_object = nullptr; }
    template <class U>
    VObjectRef (const VObjectRef<U>& other) : VObjectRef (other.get()) {}
    virtual ~VObjectRef() { reset(); }

    VObjectRef& operator= (const VObjectRef& other) { assign (other.m_object); return *this; }
    VObjectRef& operator= (VObjectRef&& other) noexcept
    {
        if (this != &other)
        {
            T* old = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }
    VObjectRef& operator= (T* object) { assign (object); return *this; }

    /** Takes the new object before letting go of the old one. */
    void assign (T* object)
    {
        if (object != nullptr)
            object->Retain();
        T* old = m_object;
        m_object = object;
        if (old != nullptr)
            old->Release();
    }

    void reset()
    {
        T* old = m_object;
        m_object = nullptr;
        if (old != nullptr)
            old->Release();
    }

    /** Stores an object without retaining it: the caller's reference moves in. */
    void adopt (T* object)
    {
        T* old = m_object;
        m_object = object;
        if (old != nullptr)
            old->Release();
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator== (const T* other) const { return m_object == other; }
    bool operator!= (const T* other) const { return m_object != other; }

private:
    T* m_object = nullptr;
};

/** Constructs a T and returns the only reference to it. */
template <class T, class... Args>
VObjectRef<T> MakeRef (Args&&... args)
{
    T* object = new T (std::forward<Args> (args)...);
    VObjectRef<T> ref (object);
    object->Release();
    return ref;
}

//==============================================================================
/** Slot for an application-registry object; nothing in this system fills it. */
struct VRegistry
{
    struct Entry
    {
        virtual ~Entry() = default;
    };
    static Entry* ms_theRegistry;
    static void ReleaseApplicationRegistry();
};
} // namespace VFoundation

//==============================================================================
/** Declares the class-record members every registered class carries. */
#define V_DECLARE_CLASS(ClassName)                                              \
public:                                                                         \
    static ::VFoundation::VClass* ms_theClass;                                  \
    static ::VFoundation::VClass* TheClass();                                   \
    static ClassName* New();                                                    \
    static void InitializeClass();                                              \
    static void UninitializeClass();

/** Defines ms_theClass and TheClass() of a class whose base is BaseName. */
#define V_IMPLEMENT_CLASS_RECORD(ClassName, BaseName, NameText)                                              \
    ::VFoundation::VClass* ClassName::ms_theClass = nullptr;                                                  \
    ::VFoundation::VClass* ClassName::TheClass()                                                              \
    {                                                                                                         \
        if (auto* existing = ::VFoundation::VClass::LoadSlot (&ms_theClass))                                  \
            return existing;                                                                                  \
        return ::VFoundation::VClass::CreateRecordForSlot (                                                   \
            NameText, &BaseName::TheClass, []() -> ::VFoundation::VObject* { return ClassName::New(); },      \
            &ClassName::InitializeClass, &ClassName::UninitializeClass, sizeof (ClassName), &ms_theClass);    \
    }

/** The record, a default factory and empty class hooks. */
#define V_IMPLEMENT_CLASS(ClassName, BaseName)                  \
    V_IMPLEMENT_CLASS_RECORD (ClassName, BaseName, #ClassName)  \
    ClassName* ClassName::New() { return new ClassName(); }     \
    void ClassName::InitializeClass() {}                        \
    void ClassName::UninitializeClass() {}

/** The record and a default factory; the class writes its own hooks. */
#define V_IMPLEMENT_CLASS_WITH_HOOKS(ClassName, BaseName)       \
    V_IMPLEMENT_CLASS_RECORD (ClassName, BaseName, #ClassName)  \
    ClassName* ClassName::New() { return new ClassName(); }
