#include "kavi_patterns/PatternGate.h"

#include "kavi_patterns/PatternIds.h"

#include <cmath>

namespace kavi
{
using P = ids::Patterns;

bool HitRule::isHit (int n, int k, int o, long long i) noexcept
{
    if (n < 1)
        return false;
    const long long nn = n, kk = k;
    const long long shifted = ((o + 1) % nn + nn) % nn;
    const long long c = ((kk * (nn - shifted)) % nn + nn) % nn;
    const long long f = (((i % nn) + nn) % nn) * kk + c;
    auto floorDiv = [nn] (long long a) { return a >= 0 ? a / nn : -((-a + nn - 1) / nn); };
    return floorDiv (f) != floorDiv (f + kk);
}

PatternGate::PatternGate()
    : length (juce::Identifier (P::lengthInBeats.toString() + "-Gate"), 8.0, "Length", 1.0, 16.0, 1.0)
{
}

std::vector<PatternParamBase*> PatternGate::getAllParams() { return { &length }; }

EuclideanGate::EuclideanGate()
    : hits (P::numHits, 0, "Hits", 0, 16, 1),
      offset (P::offset, 0, "Offset", 0, 8, 1),
      steps (P::numSteps, 16, "Steps", 1, 16, 1)
{
}

bool EuclideanGate::isActive() const { return (int) hits.getFloat() > 0; }

bool EuclideanGate::applies (double beat) const
{
    if (! isActive())
        return true;
    const double len = length.getFloat();
    const int n = (int) steps.getFloat();
    const int k = (int) hits.getFloat();
    if (k == 0 || len <= 0.0 || n < 1)
        return true;
    const double cycleStart = std::floor (beat / len) * len;
    const auto i = (long long) std::floor ((beat - cycleStart) * n / len);
    return ! HitRule::isHit (n, k, (int) offset.getFloat(), i);
}

std::vector<PatternParamBase*> EuclideanGate::getAllParams() { return { &hits, &offset, &steps, &length }; }
} // namespace kavi
