#pragma once

// Reading back the exact texts that ports write. A converter's writing and
// reading forms need not be exact inverses (a fast exponential writes, an exact
// logarithm reads), so a value read from its own text may write a slightly
// different text, and a saved value would creep with every save and load.

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace VDSP
{
/** Floats laid out on a line of integers, in the order of their values, so
    that neighbouring floats are neighbouring integers. */
inline std::int64_t FloatOrder (float x)
{
    std::int32_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits >= 0 ? static_cast<std::int64_t> (bits) : -static_cast<std::int64_t> (bits & 0x7fffffff);
}

inline float FloatAtOrder (std::int64_t order)
{
    const std::int32_t bits = order >= 0 ? static_cast<std::int32_t> (order)
                                         : static_cast<std::int32_t> ((-order) | std::int64_t { INT32_MIN });
    float x = 0.0f;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

/** Reading a saved text gives a value close to the one that wrote it, but the
    text and reading forms of a converter need not be exact inverses, so the
    value read may write a slightly different text on the next save, and the
    value would creep with every save and load. When the value read does not
    write the saved text again, the floats around it are searched for one that
    does; the writing form grows with the value, so its number brackets the
    saved one. A text that no float near the reading writes (a hand-written
    one, or one with fewer decimals) keeps the value read. */
template <class Render>
float ValueWritingText (float v, const char* saved, Render render)
{
    if (saved == nullptr || saved[0] == 0 || ! std::isfinite (v))
        return v;
    char* end = nullptr;
    const double target = std::strtod (saved, &end);
    if (end == saved || ! std::isfinite (target))
        return v;
    // The number a value writes; false when the text written holds none.
    const auto written = [&render, saved] (float x, bool& same, double& number) {
        const std::string text = render (x);
        same = text == saved;
        char* e = nullptr;
        number = std::strtod (text.c_str(), &e);
        return e != text.c_str() && std::isfinite (number);
    };
    bool same = false;
    double at = 0.0;
    if (! written (v, same, at) || same)
        return v;
    // Walk away from the value read in growing steps until the number written
    // passes the saved one, then halve the bracket down to neighbouring floats.
    const int direction = at < target ? 1 : -1;
    const auto before = [direction, target] (double n) { return direction > 0 ? n < target : n > target; };
    constexpr std::int64_t kLargest = 0x7f7fffff; // the order of the largest finite float
    std::int64_t near = FloatOrder (v), far = near;
    for (std::int64_t step = 1; step <= (std::int64_t { 1 } << 24); step *= 2)
    {
        const std::int64_t probe = near + direction * step;
        if (probe > kLargest || probe < -kLargest)
            return v;
        double n = 0.0;
        if (! written (FloatAtOrder (probe), same, n))
            return v;
        if (same)
            return FloatAtOrder (probe);
        if (! before (n))
        {
            far = probe;
            break;
        }
        near = probe;
    }
    if (far == FloatOrder (v))
        return v;
    while (std::abs (far - near) > 1)
    {
        const std::int64_t mid = near + (far - near) / 2;
        double n = 0.0;
        if (! written (FloatAtOrder (mid), same, n))
            return v;
        if (same)
            return FloatAtOrder (mid);
        if (before (n))
            near = mid;
        else
            far = mid;
    }
    return v;
}
} // namespace VDSP
