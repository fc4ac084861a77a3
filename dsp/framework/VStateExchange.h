#pragma once

#include "foundation/VObject.h"

#include <atomic>

namespace VDSP
{
/** Lock-free single-slot hand-off of counted objects from an editing thread
    to the audio thread.

    The editing thread publishes a complete new object into the pending slot;
    the audio thread takes it at the start of a block, making it current and
    moving the old current object into the retired slot; only the editing
    thread releases objects (the retired one, or a pending one that the audio
    thread never took). Every step is one atomic exchange owned by one side, so
    no object is released while the other side may still use it, and the audio
    side never releases or allocates.

    One editing thread and one audio thread; each slot holds one reference. */
template <class T>
class VStateExchange
{
public:
    VStateExchange() = default;
    ~VStateExchange()
    {
        releaseSlot (m_pending);
        releaseSlot (m_retired);
        releaseSlot (m_current);
    }
    VStateExchange (const VStateExchange&) = delete;
    VStateExchange& operator= (const VStateExchange&) = delete;

    // Editing side ----------------------------------------------------------
    /** Sets the current object before any audio thread uses the exchange
        (retains it). */
    void SetInitial (T* object)
    {
        if (object != nullptr)
            object->Retain();
        T* old = m_current.exchange (object, std::memory_order_acq_rel);
        if (old != nullptr)
            old->Release();
    }

    /** Publishes object (retained) into the pending slot. A pending object
        that the audio thread has not taken is replaced and released here: the
        audio thread never saw it. */
    void Publish (T* object)
    {
        if (object != nullptr)
            object->Retain();
        T* replaced = m_pending.exchange (object, std::memory_order_acq_rel);
        if (replaced != nullptr)
            replaced->Release();
    }

    /** Releases the object the audio thread stopped using, if any. */
    bool ReleaseRetired()
    {
        T* retired = m_retired.exchange (nullptr, std::memory_order_acq_rel);
        if (retired == nullptr)
            return false;
        retired->Release();
        return true;
    }

    bool HasPending() const { return m_pending.load (std::memory_order_acquire) != nullptr; }
    bool HasRetired() const { return m_retired.load (std::memory_order_acquire) != nullptr; }

    /** The newest object from the editing thread's view: the pending one, else
        the current one. It stays alive until the editing thread releases it. */
    T* Latest() const
    {
        T* pending = m_pending.load (std::memory_order_acquire);
        return pending != nullptr ? pending : m_current.load (std::memory_order_acquire);
    }

    // Audio side ------------------------------------------------------------
    /** Takes the pending object when the previous one has been released;
        returns true when the current object changed. */
    bool Take()
    {
        if (m_retired.load (std::memory_order_acquire) != nullptr)
            return false;
        T* pending = m_pending.exchange (nullptr, std::memory_order_acq_rel);
        if (pending == nullptr)
            return false;
        T* old = m_current.exchange (pending, std::memory_order_acq_rel);
        m_retired.store (old, std::memory_order_release);
        return true;
    }

    /** The object the audio side uses. */
    T* Current() const { return m_current.load (std::memory_order_acquire); }

private:
    static void releaseSlot (std::atomic<T*>& slot)
    {
        T* object = slot.exchange (nullptr);
        if (object != nullptr)
            object->Release();
    }

    std::atomic<T*> m_retired { nullptr };
    std::atomic<T*> m_pending { nullptr };
    std::atomic<T*> m_current { nullptr };
};
} // namespace VDSP
