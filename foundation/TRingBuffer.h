#pragma once

#include "foundation/VObject.h"

#include <atomic>
#include <cstdint>

namespace VFoundation
{
class VString;

/** Ownership policy: an object is retained when it enters the ring and that
    reference goes to whoever takes it out. */
struct TRefCounted
{
    template <class T> static void Acquire (T* object) { object->Retain(); }
    template <class T> static void Drop (T* object) { object->Release(); }
};

/** Lock-free ring of reference-counted objects: any number of threads may
    Push and Pop at once; neither waits nor allocates. */
template <class T, class Policy = TRefCounted>
class TRingBufferCore
{
public:
    TRingBufferCore() = default;
    ~TRingBufferCore() { FreeSlots(); }
    TRingBufferCore (const TRingBufferCore&) = delete;
    TRingBufferCore& operator= (const TRingBufferCore&) = delete;

    /** Drains and releases what the ring holds, then makes n empty slots.
        Needs exclusive access. */
    void SetCapacity (unsigned long n)
    {
        FreeSlots();
        m_capacity = static_cast<std::int32_t> (n);
        m_free.store (m_capacity);
        m_filled.store (0);
        if (n > 0)
        {
            m_slots = new std::atomic<T*>[n];
            for (unsigned long i = 0; i < n; ++i)
                m_slots[i].store (nullptr);
        }
        m_readCursor.store (m_slots);
        m_writeCursor.store (m_slots);
    }

    bool Push (T* object)
    {
        if (object == nullptr)
            return false;
        if (m_free.fetch_sub (1) - 1 < 0)
        {
            m_free.fetch_add (1);
            return false;
        }
        Policy::Acquire (object);

        for (;;)
        {
            std::atomic<T*>* slot = findSlot (m_writeCursor.load(), false);
            if (slot == nullptr)
            {
                Policy::Drop (object);
                m_free.fetch_add (1);
                return false;
            }
            T* expected = nullptr;
            if (slot->compare_exchange_strong (expected, object))
                break;
        }
        advance (m_writeCursor);
        m_filled.fetch_add (1);
        return true;
    }

    bool Pop (T** out)
    {
        if (out == nullptr)
            return false;
        if (m_filled.fetch_sub (1) - 1 < 0)
        {
            m_filled.fetch_add (1);
            return false;
        }
        T* taken = nullptr;
        for (;;)
        {
            std::atomic<T*>* slot = findSlot (m_readCursor.load(), true);
            if (slot == nullptr)
            {
                m_filled.fetch_add (1);
                return false;
            }
            taken = slot->load();
            if (taken != nullptr && slot->compare_exchange_strong (taken, nullptr))
                break;
        }
        *out = taken;
        advance (m_readCursor);
        m_free.fetch_add (1);
        return true;
    }

    std::int32_t Capacity() const { return m_capacity; }
    std::int32_t Count() const { return m_filled.load(); }

private:
    /** Searches from `start` for a filled (or an empty) slot, wrapping at the
        end; gives up after 100 wraps. */
    std::atomic<T*>* findSlot (std::atomic<T*>* start, bool wantFilled) const
    {
        if (m_slots == nullptr || m_capacity <= 0)
            return nullptr;
        std::atomic<T*>* p = start != nullptr ? start : m_slots;
        std::atomic<T*>* const end = m_slots + m_capacity;
        int wraps = 0;
        for (;;)
        {
            const bool filled = p->load() != nullptr;
            if (filled == wantFilled)
                return p;
            if (++p == end)
            {
                p = m_slots;
                if (++wraps >= 100)
                    return nullptr;
            }
        }
    }

    void advance (std::atomic<std::atomic<T*>*>& cursor)
    {
        std::atomic<T*>* current = cursor.load();
        for (;;)
        {
            std::atomic<T*>* next = current + 1;
            if (next == m_slots + m_capacity)
                next = m_slots;
            if (cursor.compare_exchange_weak (current, next))
                return;
        }
    }

    void FreeSlots()
    {
        T* object = nullptr;
        const std::int32_t held = m_filled.load();
        for (std::int32_t i = 0; i < held && Pop (&object); ++i)
            Policy::Drop (object);
        delete[] m_slots;
        m_slots = nullptr;
        m_capacity = 0;
        m_free.store (0);
        m_filled.store (0);
        m_readCursor.store (nullptr);
        m_writeCursor.store (nullptr);
    }

    std::int32_t m_capacity = 0;
    std::atomic<std::int32_t> m_filled { 0 };
    std::atomic<std::int32_t> m_free { 0 };
    std::atomic<T*>* m_slots = nullptr;
    std::atomic<std::atomic<T*>*> m_readCursor { nullptr };
    std::atomic<std::atomic<T*>*> m_writeCursor { nullptr };
};

template <class T, class Policy = TRefCounted>
class TRingBuffer;

/** The ring over VObject: an object itself, with the record "TRingBuffer_VObject". */
template <>
class TRingBuffer<VObject, TRefCounted> : public VObject, public TRingBufferCore<VObject, TRefCounted>
{
public:
    static VClass* ms_theClass;
    static VClass* TheClass();
    static TRingBuffer* New() { return new TRingBuffer(); }
    static void InitializeClass() {}
    static void UninitializeClass() {}

    explicit TRingBuffer (VClass* cls = nullptr) : VObject (cls != nullptr ? cls : TheClass()) {}
};

/** The ring over VString (a log file's line queue); no class record. */
template <>
class TRingBuffer<VString, TRefCounted> : public VObject, public TRingBufferCore<VString, TRefCounted>
{
public:
    TRingBuffer() : VObject (VObject::TheClass()) {}
};

using TRingBuffer_VObject = TRingBuffer<VObject, TRefCounted>;
} // namespace VFoundation
