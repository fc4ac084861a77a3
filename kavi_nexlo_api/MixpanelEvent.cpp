#include "kavi_nexlo_api/MixpanelEvent.h"

namespace kavi
{
namespace
{
juce::var seconds (long long timeMs)
{
    return juce::var ((juce::int64) (timeMs / 1000));
}

juce::var createProfileJSON (const juce::NamedValueSet& properties, std::optional<long long> timeMs)
{
    auto outer = std::make_unique<juce::DynamicObject>();
    auto inner = std::make_unique<juce::DynamicObject>();
    const auto& outerNames = MixpanelEvent::getOuterProps();
    for (const auto& p : properties)
        (outerNames.contains (p.name.toString()) ? outer : inner)->setProperty (p.name, p.value);
    if (timeMs.has_value())
        outer->setProperty ("$time", seconds (*timeMs));
    outer->setProperty ("$set", juce::var (inner.release()));
    return juce::var (outer.release());
}
} // namespace

const juce::StringArray& MixpanelEvent::getOuterProps()
{
    // Compared exactly: "$IP" is an ordinary property.
    static const juce::StringArray names { "$token", "$distinct_id", "$ip", "$time", "$ignore_time", "$ignore_alias" };
    return names;
}

juce::var MixpanelEvent::getJSON (std::optional<long long> timeMs) const
{
    if (! event.has_value())
        return createProfileJSON (properties, timeMs);

    auto props = std::make_unique<juce::DynamicObject>();
    if (timeMs.has_value())
        props->setProperty ("time", seconds (*timeMs));
    for (const auto& p : properties)
        props->setProperty (p.name, p.value);

    auto hit = std::make_unique<juce::DynamicObject>();
    hit->setProperty ("event", *event);
    hit->setProperty ("properties", juce::var (props.release()));
    return juce::var (hit.release());
}

std::optional<MixpanelEvent> MixpanelEvent::fromSavedJSON (const juce::var& json)
{
    auto* object = json.getDynamicObject();
    if (object == nullptr)
        return std::nullopt;

    // Saved values come back as text; lists of texts stay lists.
    const auto restoreValue = [] (const juce::var& v) { return v.isArray() ? v : juce::var (v.toString()); };

    MixpanelEvent hit;
    if (object->hasProperty ("event"))
    {
        hit.event = object->getProperty ("event").toString();
        if (auto* props = object->getProperty ("properties").getDynamicObject())
            for (const auto& p : props->getProperties())
                hit.properties.set (p.name, restoreValue (p.value));
        return hit;
    }

    if (object->hasProperty ("$set") || object->hasProperty ("$token"))
    {
        for (const auto& p : object->getProperties())
            if (p.name.toString() != "$set" && p.name.toString() != "$time")
                hit.properties.set (p.name, restoreValue (p.value));
        if (auto* set = object->getProperty ("$set").getDynamicObject())
            for (const auto& p : set->getProperties())
                hit.properties.set (p.name, restoreValue (p.value));
        return hit;
    }
    return std::nullopt;
}

void MixpanelEvent::pushProperties (juce::NamedValueSet& into, const juce::StringPairArray& properties)
{
    for (const auto& key : properties.getAllKeys())
        into.set (key, properties[key]);
}

void MixpanelEvent::pushProperties (juce::NamedValueSet& into, AnalyticsImpl::NameValuePair pair)
{
    into.set (pair.name, juce::var (pair.value));
}
} // namespace kavi
