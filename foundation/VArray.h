#pragma once

#include "foundation/VData.h"
#include "foundation/VObject.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace VFoundation
{
/** Base of the numeric arrays; it cannot be created by class name. */
class VArrayBase : public VObject
{
    V_DECLARE_CLASS (VArrayBase)

    VArrayBase (VClass* cls = nullptr);
};

/** One-dimensional array without index checks, built for the audio path and
    sized outside it. Plain element types are copied as bytes; class types are
    constructed, assigned and destroyed. */
template <class T>
class VArray1 : public VArrayBase
{
public:
    enum Flags : int
    {
        kOwned = 1,
        kAligned = 2
    };

    VArray1() = default;
    VArray1 (const VArray1& other) : VArrayBase()
    {
        internal_init (other.m_count, (other.m_flags & kAligned) != 0);
        copyElements (m_data, other.m_data, other.m_count);
    }
    VArray1& operator= (const VArray1& other)
    {
        if (this != &other)
        {
            internal_init (other.m_count, (other.m_flags & kAligned) != 0);
            copyElements (m_data, other.m_data, other.m_count);
        }
        return *this;
    }
    ~VArray1() override
    {
        release();
        m_flags = kOwned;
    }

    void internal_init (int count, bool aligned)
    {
        const int wanted = kOwned | (aligned ? kAligned : 0);
        if ((m_flags & kOwned) != 0 && m_count == count && (m_flags & kAligned) == (wanted & kAligned)
            && (m_data != nullptr || count <= 0))
            return;
        release();
        m_count = m_capacity = count > 0 ? count : 0;
        m_flags = wanted;
        if (count > 0)
            m_data = allocate (count, aligned ? 64 : 0);
    }

    void init (int count, const T& value)
    {
        internal_init (count, true);
        for (int i = 0; i < m_count; ++i)
            m_data[i] = value;
    }
    void init_aligned (int count, const T& value) { init (count, value); }

    bool Expand (int increment)
    {
        if (increment < 1)
            increment = m_capacity > 0 ? m_capacity : 16;
        const int newCapacity = m_capacity + increment;
        if (newCapacity <= 0)
            return false;
        T* fresh = allocate (newCapacity, (m_flags & kAligned) != 0 ? 16 : 0);
        copyElements (fresh, m_data, m_count);
        const int keepCount = m_count;
        release();
        m_data = fresh;
        m_capacity = newCapacity;
        m_count = keepCount;
        m_flags |= kOwned;
        return true;
    }

    /** Appends one element, growing the capacity from 16 by doubling. */
    bool Append (const T& value)
    {
        if (m_count >= m_capacity && ! Expand (0))
            return false;
        m_data[m_count++] = value;
        return true;
    }

    VObject* Copy() const override { return new VArray1 (*this); }

    T& operator[] (int i) { return m_data[i]; }
    const T& operator[] (int i) const { return m_data[i]; }
    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    T* Data() const { return m_data; }
    bool IsAligned() const { return (m_flags & kAligned) != 0; }

    // Fields are public: some owners fill them directly.
    T* m_data = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    int m_flags = kOwned;

private:
    static constexpr bool kPlain = std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value;

    static T* allocate (int count, size_t alignment)
    {
        const size_t bytes = sizeof (T) * static_cast<size_t> (count);
        void* p = nullptr;
        if (alignment != 0)
        {
            if (::posix_memalign (&p, alignment < sizeof (void*) ? sizeof (void*) : alignment, bytes) != 0)
                p = nullptr;
        }
        else
            p = std::malloc (bytes);
        if (p == nullptr)
            throw std::bad_alloc();
        T* data = static_cast<T*> (p);
        if constexpr (! kPlain)
            for (int i = 0; i < count; ++i)
                new (data + i) T();
        return data;
    }

    static void copyElements (T* dst, const T* src, int count)
    {
        if (count <= 0 || dst == nullptr || src == nullptr)
            return;
        if constexpr (kPlain)
            std::memcpy (static_cast<void*> (dst), static_cast<const void*> (src), sizeof (T) * static_cast<size_t> (count));
        else
            for (int i = 0; i < count; ++i)
                dst[i] = src[i];
    }

    void release()
    {
        if ((m_flags & kOwned) != 0 && m_data != nullptr && m_capacity != 0)
        {
            if constexpr (! kPlain)
                for (int i = m_capacity - 1; i >= 0; --i)
                    m_data[i].~T();
            std::free (m_data);
        }
        m_data = nullptr;
        m_count = m_capacity = 0;
    }
};

/** Two-dimensional array, row after row; owned storage is 64-byte aligned. */
template <class T>
class VArray2 : public VArrayBase
{
public:
    VArray2() = default;
    VArray2 (const VArray2& other) : VArrayBase() { *this = other; }
    ~VArray2() override { release(); }

    VArray2& operator= (const VArray2& other)
    {
        if (this == &other)
            return *this;
        if (other.m_shared != 0)
        {
            release();
            m_data = other.m_data;
            m_rows = other.m_rows;
            m_columns = other.m_columns;
            m_count = m_rows * m_columns;
            m_shared = 1;
            return *this;
        }
        m_rows = other.m_rows;
        m_columns = other.m_columns;
        reallocate (other.m_count);
        if (m_count > 0 && other.m_data != nullptr)
            std::memcpy (m_data, other.m_data, sizeof (T) * static_cast<size_t> (m_count));
        return *this;
    }

    /** Sizes to rows x columns (reusing owned storage of the same count) and
        fills every element with zeros. */
    void SetSize (int rows, int columns)
    {
        m_rows = rows;
        m_columns = columns;
        reallocate (rows * columns);
        if (m_data != nullptr && m_count > 0)
            std::memset (static_cast<void*> (m_data), 0, sizeof (T) * static_cast<size_t> (m_count));
    }

    T* Row (int r) const { return m_data + r * m_columns; }
    T& At (int r, int c) const { return m_data[r * m_columns + c]; }

    T* m_data = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    int m_count = 0;
    int m_shared = 0;

private:
    void reallocate (int count)
    {
        if (m_shared == 0 && m_data != nullptr && m_count == count)
            return;
        release();
        m_count = count > 0 ? count : 0;
        m_shared = 0;
        if (m_count > 0)
        {
            void* p = nullptr;
            if (::posix_memalign (&p, 64, sizeof (T) * static_cast<size_t> (m_count)) != 0)
                throw std::bad_alloc();
            m_data = static_cast<T*> (p);
        }
    }

    void release()
    {
        if (m_shared == 0 && m_data != nullptr && m_count != 0)
            std::free (m_data);
        m_data = nullptr;
        m_count = 0;
        m_shared = 0;
    }
};

/** A growable run of floats in a VData; shrinking keeps the storage. */
class VFloatVector : public VObject
{
    V_DECLARE_CLASS (VFloatVector)

    explicit VFloatVector (unsigned int length = 0, VClass* cls = nullptr);
    ~VFloatVector() override;

    bool SetLength (unsigned int length);
    unsigned int Length() const { return m_length; }
    const float* Elements() const { return m_elements; }
    float* MutableElements() { return m_elements; }

private:
    float* m_elements = nullptr;
    unsigned int m_length = 0;
    VData* m_storage = nullptr;
};

/** Points (x[i], y[i]) held as two float vectors of one length. */
class VFloatVectorMapXY : public VObject
{
    V_DECLARE_CLASS (VFloatVectorMapXY)

    VFloatVectorMapXY (VClass* cls = nullptr);

    void SerializeAsXML (VXMLFile& file) override;

    VFloatVector m_x;
    VFloatVector m_y;

    static const char* ms_strCountTag;
    static const char* ms_strElementTag;
};

/** A complex value of two doubles. */
class VComplex
{
public:
    VComplex (double re = 0.0, double im = 0.0) : m_re (re), m_im (im) {}
    virtual ~VComplex() = default;

    static VComplex expj (double x) { return VComplex (std::cos (x), std::sin (x)); }

    double m_re;
    double m_im;
};
} // namespace VFoundation
