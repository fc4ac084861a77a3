#include "dsp/framework/VConvertEnum.h"

#include "foundation/SString.h"

#include <algorithm>
#include <cmath>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS (VConvertEnum, VDSPPortConvert)

VConvertEnum::VConvertEnum (VClass* cls) : VDSPPortConvert (cls != nullptr ? cls : TheClass()) {}

VConvertEnum::VConvertEnum (const VConvertEnum& other) : VDSPPortConvert (other.Class())
{
    *this = other;
}

VConvertEnum& VConvertEnum::operator= (const VConvertEnum& other)
{
    if (this != &other)
    {
        m_snapModes = other.m_snapModes;
        m_names = other.m_names;
        m_secondTexts = other.m_secondTexts;
        m_values = other.m_values;
    }
    return *this;
}

void VConvertEnum::AppendItem (const char* name)
{
    AppendItem (name, static_cast<float> (m_names.size()));
}

void VConvertEnum::AppendItem (const char* name, const char* secondText)
{
    m_values.push_back (static_cast<float> (m_names.size()));
    m_names.emplace_back (name != nullptr ? name : "");
    m_secondTexts.emplace_back (secondText != nullptr ? secondText : "");
}

void VConvertEnum::AppendItem (const char* name, float value)
{
    m_names.emplace_back (name != nullptr ? name : "");
    m_secondTexts.emplace_back();
    m_values.push_back (value);
}

void VConvertEnum::UpdateName (int index, const char* name)
{
    if (index < 0 || index >= EnumCount())
        return;
    m_names[static_cast<size_t> (index)] = name != nullptr ? name : "";
    m_secondTexts[static_cast<size_t> (index)].clear();
}

void VConvertEnum::ClearItems()
{
    m_names.clear();
    m_secondTexts.clear();
    m_values.clear();
}

void VConvertEnum::ConvertToText (float value, char* buf, int bufLen, float, ConvertType type) const
{
    const int count = EnumCount();
    if (count == 0)
    {
        CopyTextOut (buf, bufLen, "");
        return;
    }
    if (std::isnan (value))
        value = 0.0f;
    value = std::min (static_cast<float> (count - 1), std::max (0.0f, value));
    const auto i = static_cast<size_t> (RoundHalfAway (value));
    if (type == kExact && ! m_secondTexts[i].empty())
        CopyTextOut (buf, bufLen, m_secondTexts[i].c_str());
    else
        CopyTextOut (buf, bufLen, m_names[i].c_str());
}

float VConvertEnum::ConvertFromText (const char* text, float, ConvertType type) const
{
    auto input = ConvertText::Copy (text);
    ConvertText::RemoveBlanks (input);

    auto candidate = [this, type] (size_t i) {
        auto c = ConvertText::Copy (type == kExact && ! m_secondTexts[i].empty() ? m_secondTexts[i].c_str()
                                                                                  : m_names[i].c_str());
        ConvertText::RemoveBlanks (c);
        return c;
    };

    for (size_t i = 0; i < m_names.size(); ++i)
        if (SString::stricmp (candidate (i).c_str(), input.c_str()) == 0)
            return static_cast<float> (i);

    if (! input.IsEmpty())
        for (size_t i = 0; i < m_names.size(); ++i)
        {
            const auto c = candidate (i);
            if (input.Length() >= c.Length() && (c.IsEmpty() || ConvertText::Find (input.c_str(), c.c_str()) >= 0))
                return static_cast<float> (i);
        }

    return ConvertFromTextExpression (input.c_str()) - 1.0f;
}

float VConvertEnum::GetSnapValue (float value) const
{
    return static_cast<float> (RoundHalfAway (value));
}

float VConvertEnum::GetDisplayPosition (float range, float value01) const
{
    if (range < 10.0f)
        return 0.5f + 0.1f * range * (value01 - 0.5f);
    return value01;
}

float VConvertEnum::GetMouseScale (bool) const
{
    const int count = EnumCount();
    if (count > 10 || count < 2)
        return 0.0025f;
    return 0.0025f * 5.0f / static_cast<float> (count - 1);
}
} // namespace VDSP
