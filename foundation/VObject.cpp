#include "foundation/VObject.h"

#include "foundation/VLog.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VFoundation
{
namespace
{
/** Registration, lookups and teardown are serialised: engine state and
    presets are read (and objects created by class name) on more than one
    thread. The lock is recursive because registering a class registers its
    base classes and runs class hooks, which may register further classes. */
std::recursive_mutex& registryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::vector<VClass*>* ms_classArray = nullptr;
bool ms_bClassArrayIsSorted = false;
VClass* lastClass = nullptr;
std::map<std::string, VClass*>* ms_classSubstitution = nullptr;
VClass* ms_classVClass = nullptr;
bool ms_bStartUp = false;
bool ms_bTearingDown = false;

/** Records that outlived a registry teardown because objects of their class
    (or of a derived class) were still alive. The next registry takes them in
    again so that a library that is stopped and started in one process still
    finds them by name. */
std::vector<VClass*>& survivors()
{
    static std::vector<VClass*> list;
    return list;
}

bool s_bStartup = false;  // the root record was created in this library cycle

void forgetRecord (VClass* record)
{
    if (ms_classArray != nullptr)
        for (auto& entry : *ms_classArray)
            if (entry == record)
                entry = nullptr;
    auto& s = survivors();
    s.erase (std::remove (s.begin(), s.end(), record), s.end());
    if (lastClass == record)
        lastClass = nullptr;
    if (ms_classSubstitution != nullptr)
        for (auto it = ms_classSubstitution->begin(); it != ms_classSubstitution->end();)
            it = it->second == record ? ms_classSubstitution->erase (it) : std::next (it);
}

bool nameLess (const VClass* a, const VClass* b)
{
    if (a == nullptr || b == nullptr)
        return a != nullptr && b == nullptr;
    return std::strcmp (a->Name(), b->Name()) < 0;  // strcmp compares bytes as unsigned char
}
} // namespace

//==============================================================================
VClass::VClass (const char* name, VClass* parent, NewFn newFn, int version, HookFn initFn, HookFn uninitFn,
                unsigned long instanceSize, VClass** theClassSlot)
    : m_version (version),
      m_parent (parent),
      m_theClassSlot (theClassSlot),
      m_newFn (newFn),
      m_initFn (initFn),
      m_uninitFn (uninitFn),
      m_instanceSize (instanceSize)
{
    const char* n = name != nullptr ? name : "";
    const size_t len = std::strlen (n);
    m_name = new char[len + 1];
    std::memcpy (m_name, n, len + 1);

    std::lock_guard<std::recursive_mutex> g (registryLock());
    ConstructorCommonInitialize();
}

void VClass::ConstructorCommonInitialize()
{
    if (ms_classArray == nullptr)
        ms_classArray = new std::vector<VClass*>();

    if (! ms_bStartUp)
    {
        ms_bStartUp = true;
        if (ms_classVClass == nullptr)
            EnsureRegistryLocked();
        ms_bStartUp = false;
    }

    if (std::find (ms_classArray->begin(), ms_classArray->end(), this) == ms_classArray->end())
    {
        ms_classArray->push_back (this);
        ms_bClassArrayIsSorted = false;
    }

    if (ms_classVClass != nullptr && ms_classVClass != this)
        ms_classVClass->IncrementLiveCount();
}

void VClass::EnsureRegistryLocked()
{
    if (ms_classArray == nullptr)
        ms_classArray = new std::vector<VClass*>();
    if (ms_classVClass != nullptr)
        return;

    const bool wasStartingUp = ms_bStartUp;
    ms_bStartUp = true;
    ms_classVClass = new VClass ("VClass", nullptr, nullptr, 1, nullptr, nullptr, sizeof (VClass), nullptr);

    // Records that survived an earlier teardown join the new registry.
    auto pending = std::move (survivors());
    survivors().clear();
    for (auto* record : pending)
    {
        if (std::find (ms_classArray->begin(), ms_classArray->end(), record) == ms_classArray->end())
        {
            ms_classArray->push_back (record);
            ms_bClassArrayIsSorted = false;
        }
        ms_classVClass->IncrementLiveCount();
    }
    ms_bStartUp = wasStartingUp;
}

VClass::~VClass()
{
    std::lock_guard<std::recursive_mutex> g (registryLock());

    if (this != ms_classVClass && ms_classVClass != nullptr)
    {
        ms_classVClass->DecrementLiveCount();
        if (ms_classVClass->LiveCount() == 1 && ! ms_bTearingDown)
        {
            VClass* vclass = ms_classVClass;
            ms_classVClass = nullptr;
            forgetRecord (vclass);
            delete vclass;
        }
    }

    // A deleted record never stays reachable through the registry.
    forgetRecord (this);
    if (this == ms_classVClass)
        ms_classVClass = nullptr;

    delete[] m_name;
    m_name = nullptr;
    if (m_theClassSlot != nullptr && *m_theClassSlot != nullptr)
        __atomic_store_n (m_theClassSlot, nullptr, __ATOMIC_RELEASE);
    m_theClassSlot = nullptr;
    if (m_uninitFn != nullptr)
        m_uninitFn();
}

void VClass::InitializeClass()
{
    if (m_initFn != nullptr)
        m_initFn();
}

bool VClass::IsSubClassOfClass (const VClass* cls) const
{
    for (const VClass* c = this; c != nullptr; c = c->m_parent)
        if (c == cls)
            return true;
    return false;
}

VObject* VClass::NewInstance() const
{
    return m_newFn != nullptr ? m_newFn() : nullptr;
}

VClass* VClass::TheClass()
{
    std::lock_guard<std::recursive_mutex> g (registryLock());
    EnsureRegistryLocked();
    return ms_classVClass;
}

VClass* VClass::CreateRecordForSlot (const char* name, VClass* (*parentFn)(), NewFn newFn, HookFn initFn,
                                     HookFn uninitFn, unsigned long instanceSize, VClass** slot)
{
    std::lock_guard<std::recursive_mutex> g (registryLock());
    if (VClass* existing = LoadSlot (slot))
        return existing;

    VClass* parent = parentFn != nullptr ? parentFn() : nullptr;
    if (VClass* existing = LoadSlot (slot))  // registering the base may have registered this class
        return existing;

    auto* record = new VClass (name, parent, newFn, 1, initFn, uninitFn, instanceSize, slot);
    __atomic_store_n (slot, record, __ATOMIC_RELEASE);
    record->m_theClassSlot = slot;
    record->InitializeClass();
    return record;
}

int VClass::RegistrySize()
{
    std::lock_guard<std::recursive_mutex> g (registryLock());
    return ms_classArray != nullptr ? static_cast<int> (ms_classArray->size()) : 0;
}

void VClass::SortClassArray()
{
    std::sort (ms_classArray->begin(), ms_classArray->end(), nameLess);
    ms_bClassArrayIsSorted = true;
}

VClass* VClass::ClassForClassName (const char* name)
{
    if (name == nullptr)
        return nullptr;

    std::lock_guard<std::recursive_mutex> g (registryLock());
    if (ms_classArray == nullptr)
        return nullptr;
    if (lastClass != nullptr && std::strcmp (lastClass->Name(), name) == 0)
        return lastClass;
    if (! ms_bClassArrayIsSorted)
        SortClassArray();

    int lo = 0, hi = static_cast<int> (ms_classArray->size()) - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        VClass* c = (*ms_classArray)[static_cast<size_t> (mid)];
        const int cmp = c == nullptr ? 1 : std::strcmp (c->Name(), name);
        if (cmp == 0)
        {
            lastClass = c;
            return c;
        }
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

bool VClass::AddClassSubstitution (const char* oldName, VClass* cls)
{
    std::lock_guard<std::recursive_mutex> g (registryLock());
    if (ms_classSubstitution == nullptr)
        ms_classSubstitution = new std::map<std::string, VClass*>();
    (*ms_classSubstitution)[oldName != nullptr ? oldName : ""] = cls;
    return true;
}

VClass* VClass::GetClassSubstitution (const char* name)
{
    std::lock_guard<std::recursive_mutex> g (registryLock());
    if (ms_classSubstitution == nullptr || name == nullptr)
        return nullptr;
    auto it = ms_classSubstitution->find (name);
    return it != ms_classSubstitution->end() ? it->second : nullptr;
}

bool VClass::DestroyClassRegistry()
{
    std::lock_guard<std::recursive_mutex> g (registryLock());
    VClass* root = VObject::TheClass();
    ms_bTearingDown = true;

    std::vector<VClass*> candidates;
    if (ms_classArray != nullptr)
    {
        try
        {
            for (int i = static_cast<int> (ms_classArray->size()) - 1; i >= 0; --i)
            {
                VClass* c = (*ms_classArray)[static_cast<size_t> (i)];
                if (c == nullptr || c == ms_classVClass)
                    continue;
                (*ms_classArray)[static_cast<size_t> (i)] = nullptr;
                if (c->m_theClassSlot == nullptr || *c->m_theClassSlot == nullptr)
                    continue;  // not ours to delete
                if (c->LiveCount() > 0 && c->m_uninitFn != nullptr)
                    c->m_uninitFn();  // may release the class's own static objects
                candidates.push_back (c);
            }
        }
        catch (...)
        {
        }
    }

    // A record stays alive while objects of it exist; so do its base records,
    // which those objects' class checks still walk through.
    std::vector<VClass*> keep;
    for (auto* c : candidates)
        if (c->LiveCount() > 0)
            for (VClass* p = c; p != nullptr; p = p->m_parent)
                if (std::find (keep.begin(), keep.end(), p) == keep.end())
                    keep.push_back (p);

    try
    {
        for (auto* c : candidates)
        {
            const bool kept = std::find (keep.begin(), keep.end(), c) != keep.end();
            if (kept)
            {
                if (c != root)
                    survivors().push_back (c);
                continue;
            }
            if (c == root)
                continue;  // the object model deletes the root record at its own stop
            if (c->m_theClassSlot != nullptr)
                __atomic_store_n (c->m_theClassSlot, nullptr, __ATOMIC_RELEASE);
            c->m_theClassSlot = nullptr;
            delete c;
        }
    }
    catch (...)
    {
    }

    delete ms_classArray;
    ms_classArray = nullptr;
    delete ms_classSubstitution;
    ms_classSubstitution = nullptr;
    lastClass = nullptr;
    ms_bClassArrayIsSorted = false;
    VClass* vclass = ms_classVClass;
    ms_classVClass = nullptr;
    delete vclass;
    ms_bTearingDown = false;
    return true;
}

//==============================================================================
VClass* VObject::ms_theClass = nullptr;
unsigned long long VObject::ms_mainThreadID = 0;

VClass* VObject::TheClass()
{
    if (VClass* c = VClass::LoadSlot (&ms_theClass))
        return c;
    std::lock_guard<std::recursive_mutex> g (registryLock());
    if (ms_theClass == nullptr && ! s_bStartup)
    {
        s_bStartup = true;
        auto* record = new VClass ("VObject", nullptr, nullptr, 1, nullptr, nullptr, sizeof (VObject), &ms_theClass);
        __atomic_store_n (&ms_theClass, record, __ATOMIC_RELEASE);
    }
    return ms_theClass;
}

void VObject::InitializeVObject() {}

void VObject::UninitializeVObject()
{
    std::lock_guard<std::recursive_mutex> g (registryLock());
    if (VClass* root = ms_theClass)
    {
        // Objects of the root class, or records that survived the teardown
        // and name it as their base, still point at it: keep it for them.
        bool inUse = root->LiveCount() > 0;
        for (auto* s : survivors())
            inUse = inUse || s->IsSubClassOfClass (root);
        if (inUse)
        {
            if (std::find (survivors().begin(), survivors().end(), root) == survivors().end())
                survivors().push_back (root);
            s_bStartup = false;
            return;
        }
        root->m_theClassSlot = nullptr;
        __atomic_store_n (&ms_theClass, nullptr, __ATOMIC_RELEASE);
        delete root;
    }
    __atomic_store_n (&ms_theClass, nullptr, __ATOMIC_RELEASE);
    s_bStartup = false;
}

VObject::VObject (VClass* cls) : m_class (cls != nullptr ? cls : TheClass())
{
    if (m_class != nullptr)
        m_class->IncrementLiveCount();
}

VObject::VObject (const VObject& other) : m_class (other.m_class)
{
    if (m_class != nullptr)
        m_class->IncrementLiveCount();
}

VObject::~VObject()
{
    if (m_class != nullptr)
        m_class->DecrementLiveCount();
}

std::int32_t VObject::Retain() const { return VAtomicOp::AtomicIncrement32 (&m_refCount); }

std::int32_t VObject::Release() const
{
    const std::int32_t n = VAtomicOp::AtomicDecrement32 (&m_refCount);
    if (n == 0)
        DeleteInstance();
    return n;
}

void VObject::DeleteInstance() const { delete this; }

VObject* VObject::Copy() const { return m_class != nullptr ? m_class->NewInstance() : nullptr; }

void VObject::Serialize (VAIFile&) {}
void VObject::SerializeAsXML (VXMLFile&) {}

bool VObject::IsEqual (const VObject& other) const { return this == &other; }

//==============================================================================
VRegistry::Entry* VRegistry::ms_theRegistry = nullptr;

void VRegistry::ReleaseApplicationRegistry()
{
    delete ms_theRegistry;
    ms_theRegistry = nullptr;
}
} // namespace VFoundation

namespace VFoundation
{
// ReadFromXMLFile and WriteToXMLFile live with the XML serialiser (VCoreForms.cpp).
} // namespace VFoundation
