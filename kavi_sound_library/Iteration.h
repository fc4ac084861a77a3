#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

/** Small generic iteration helpers. */
namespace kavi::it
{
/** Applies fn to each argument in order; false at the first false. */
template <typename Fn, typename... Args>
bool allOf (Fn&& fn, Args&&... args)
{
    return (fn (std::forward<Args> (args)) && ...);
}

/** Applies fn to each argument in order; true at the first true. */
template <typename Fn, typename... Args>
bool anyOf (Fn&& fn, Args&&... args)
{
    return (fn (std::forward<Args> (args)) || ...);
}

/** Copies the elements of a range that satisfy pred to the back of out. */
template <typename Range, typename Out, typename Pred>
void copy_if (const Range& range, Out& out, Pred&& pred)
{
    std::copy_if (std::begin (range), std::end (range), std::back_inserter (out), std::forward<Pred> (pred));
}
} // namespace kavi::it
