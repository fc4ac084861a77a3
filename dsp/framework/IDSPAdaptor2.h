#pragma once

#include "dsp/framework/VDSPPortConvert.h"

#include <cstdint>

namespace VDSP
{
/** One parameter as the engine's parameter manager reads it. */
struct SParameterInfo
{
    std::uint8_t m_valueSupplied = 0; ///< m_value01 was set by the caller
    char m_name[64] = {};
    char m_text[64] = {};
    std::int32_t m_index = 0;
    float m_value01 = 0.0f;
};

/** The parameter interface of engine parts and slot node states. */
class IDSPAdaptor2
{
public:
    virtual ~IDSPAdaptor2() = default;
    virtual int GetParameterCount() const = 0;
    virtual float GetParameterValue01 (int index) const = 0;
    virtual void SetParameterValue01 (int index, float value01) = 0;
    virtual float GetParameterValueMod01 (int index, int slot) const = 0;
    virtual void SetParameterValueMod01 (int index, int slot, float depth01) = 0;
    virtual void GetParameterInformation (SParameterInfo& info, VDSPPortConvert::ConvertType type) = 0;
    virtual void SetParameterValue01Smooth (int index, float value01) = 0;
    virtual int GetParameterSnapMode (int index) const = 0;
    virtual int GetParameterOutCount() const = 0;
    virtual void SetVoiceCount (int) {}
    virtual void SetUnisonCount (int) {}
};
} // namespace VDSP
