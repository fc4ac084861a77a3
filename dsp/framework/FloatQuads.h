#pragma once

// Four floats side by side in GCC's generic vectors of 16 bytes, for plain
// loops that handle four samples at a time: each lane's products and sums
// are rounded as the scalar ones are.

#include <cstring>

namespace VDSP
{
typedef float F4 __attribute__ ((vector_size (16)));

/** Four consecutive floats, at any alignment. */
inline F4 load4 (const float* p)
{
    F4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

/** Four consecutive floats, at any alignment. */
inline void store4 (float* p, F4 v) { std::memcpy (p, &v, sizeof (v)); }

/** The value in every lane. */
inline F4 splat4 (float v) { return F4 { v, v, v, v }; }
} // namespace VDSP
