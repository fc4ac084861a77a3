#include "kavi_patterns/PatternParameter.h"

#include <cmath>

namespace kavi
{
PatternParamBase::PatternParamBase (const juce::String& n, double minimum, double maximum, double interval, ValueToText toText)
    : name (n), valueToText (std::move (toText))
{
    // Set the fields directly: NormalisableRange's constructor asserts on an
    // empty range, which a parameter may have.
    range.start = minimum;
    range.end = maximum;
    range.interval = interval;
    range.skew = 1.0;
    range.symmetricSkew = false;

    if (! valueToText)
        valueToText = [this] (double v) { return juce::String (snapToRange ((float) v)); };
}

float PatternParamBase::snapToRange (float total) const
{
    const auto minimum = (float) range.start;
    const auto maximum = (float) range.end;
    const auto interval = (float) range.interval;

    if (interval > 0.0f)
        total = minimum + interval * std::floor ((total - minimum) / interval + 0.5f);
    if (total <= minimum || maximum <= minimum)
        return minimum;
    if (total >= maximum)
        return maximum;
    return total;
}

float PatternParamBase::sumModulations (float base) const
{
    float offset;
    {
        const juce::SpinLock::ScopedTryLockType sl (modulationLock);
        if (sl.isLocked())
        {
            const auto span = (float) (juce::jmax (range.end, range.start) - range.start);
            offset = 0.0f;
            for (auto& m : modulations)
                if (! m.sourceId.isNull())
                    offset += m.depth * m.sourceValue * span;
            lastModulationOffset.store (offset);
        }
        else
        {
            offset = lastModulationOffset.load();
        }
    }
    return snapToRange (base + offset);
}

namespace
{
float evaluateLine (const MultiPointLine& line, float x)
{
    const auto& points = line.points;
    if (line.bipolar)
        x = (x + 1.0f) * 0.5f;
    if (points.size() < 2)
        return line.bipolar ? x * 2.0f - 1.0f : x;

    int end = points.size() - 1;
    for (int i = 1; i < points.size(); ++i)
        if (points.getReference (i).x > x)
        {
            end = i;
            break;
        }

    const juce::Line<float> segment (points.getReference (end - 1), points.getReference (end));
    const juce::Line<float> vertical (x, 0.0f, x, 1.0f);
    juce::Point<float> crossing;
    // Lines that do not cross within their lengths still meet where their
    // extensions cross; an upright segment keeps its start.
    if (! segment.intersects (vertical, crossing))
    {
        const auto a = segment.getStart(), b = segment.getEnd();
        crossing.y = (b.x != a.x) ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : a.y;
    }
    auto y = crossing.y;
    return line.bipolar ? y * 2.0f - 1.0f : y;
}
} // namespace

void PatternParamBase::updateSource (const juce::Identifier& sourceId, const MultiPointLine* line, float value)
{
    const auto shaped = line != nullptr ? evaluateLine (*line, value) : value;
    const juce::SpinLock::ScopedLockType sl (modulationLock);
    for (auto& m : modulations)
        if (m.sourceId == sourceId)
            m.sourceValue = shaped;
}

bool PatternParamBase::addModulation (const juce::Identifier& sourceId, float depth)
{
    const juce::SpinLock::ScopedLockType sl (modulationLock);
    for (auto& m : modulations)
        if (m.sourceId.isNull())
        {
            m.sourceId = sourceId;
            m.depth = depth;
            return true;
        }
    return false;
}

void PatternParamBase::removeModulationSource (const juce::Identifier& sourceId)
{
    const juce::SpinLock::ScopedLockType sl (modulationLock);
    for (auto& m : modulations)
        if (m.sourceId == sourceId)
        {
            m.sourceId = {};
            m.depth = 0.0f;
        }
}
} // namespace kavi
