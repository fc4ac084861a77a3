#pragma once

#include "dsp/framework/VDSPPortConvert.h"

#include <string>
#include <vector>

namespace VDSP
{
/** A converter for choice inputs: a list of names, an optional storage text
    per choice and a number per choice. Ports that use it take the range
    0..count - 1. Node classes derive small lists from it. */
class VConvertEnum : public VDSPPortConvert
{
    V_DECLARE_CLASS (VConvertEnum)

    explicit VConvertEnum (VFoundation::VClass* cls = nullptr);
    VConvertEnum (const VConvertEnum& other);
    VConvertEnum& operator= (const VConvertEnum& other);

    const char* GetTypeName() const override { return "Enum"; }
    const char* GetTypeDescription() const override { return "(enumerated list)"; }
    float ConvertFromText (const char* text, float mode, ConvertType type) const override;
    void ConvertToText (float value, char* buf, int bufLen, float mode, ConvertType type) const override;
    float GetSnapValue (float value) const override;
    float GetDisplayPosition (float range, float value01) const override;
    float GetMouseScale (bool fine) const override;
    int EnumCount() const override { return static_cast<int> (m_names.size()); }

    void AppendItem (const char* name);
    void AppendItem (const char* name, const char* secondText);
    void AppendItem (const char* name, float value);
    /** Renames a choice and empties its storage text. */
    void UpdateName (int index, const char* name);
    void ClearItems();
    const char* Item (int index) const { return m_names[static_cast<size_t> (index)].c_str(); }
    float Val (int index) const { return m_values[static_cast<size_t> (index)]; }

private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_secondTexts;
    std::vector<float> m_values;
};
} // namespace VDSP
