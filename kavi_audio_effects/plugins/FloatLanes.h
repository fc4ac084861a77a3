#pragma once

// Four floats (or ints) in one vector register, with the compiler's vector
// arithmetic: each lane does exactly the scalar operations written.

#include <cstring>

namespace kavi::plugins
{
typedef float Vec4 __attribute__ ((vector_size (16)));
typedef int Int4 __attribute__ ((vector_size (16)));

/** The value in every lane. */
inline __attribute__ ((always_inline)) Vec4 splat (float v) noexcept { return Vec4 { v, v, v, v }; }

/** Four consecutive floats, at any alignment. */
inline __attribute__ ((always_inline)) Vec4 loadLanes (const float* p) noexcept
{
    Vec4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline __attribute__ ((always_inline)) void storeLanes (float* p, Vec4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }
} // namespace kavi::plugins
