#pragma once

#include "kavi_patterns/PatternParameter.h"

#include <vector>

namespace kavi
{
namespace HitRule
{
/** Whether step `i` of a rhythm that spreads `hits` over `steps` steps,
    shifted `offset` steps later, is a hit. */
bool isHit (int steps, int hits, int offset, long long i) noexcept;
} // namespace HitRule

class PatternGate
{
public:
    PatternGate();
    virtual ~PatternGate() = default;

    virtual bool applies (double beat) const = 0;
    virtual bool isActive() const = 0;
    virtual std::vector<PatternParamBase*> getAllParams();

    juce::ValueTree state;
    PatternParameter<double> length;
};

/** Active when it has hits: then it lets notes through on its rhythm's rests
    and holds them back on its hits. */
class EuclideanGate : public PatternGate
{
public:
    EuclideanGate();

    bool applies (double beat) const override;
    bool isActive() const override;
    std::vector<PatternParamBase*> getAllParams() override;

    PatternParameter<int> hits, offset, steps;
};
} // namespace kavi
