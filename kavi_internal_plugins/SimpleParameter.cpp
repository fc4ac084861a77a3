#include "kavi_internal_plugins/SimpleParameter.h"

namespace kavi
{
SimpleParameter::SimpleParameter (const juce::String& n, float defaultVal, Callback cb)
    : value (defaultVal), defaultValue (defaultVal), callback (std::move (cb)), name (n)
{
    if (callback)
        callback (defaultVal);
}

void SimpleParameter::setValue (float newValue)
{
    value.store (newValue);
    if (callback)
        callback (newValue);
}

juce::String SimpleParameter::getName (int maximumStringLength) const
{
    return maximumStringLength <= 0 ? juce::String() : name.substring (0, maximumStringLength);
}

float SimpleParameter::getValueForText (const juce::String& text) const
{
    return static_cast<float> (text.getDoubleValue());
}
} // namespace kavi
