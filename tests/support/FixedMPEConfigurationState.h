#pragma once

#include "kavi_core_framework/mpe/MPEConfigurationState.h"

namespace kavi::test
{
/** MPE settings that only report `config`: the setters change nothing. For
    tests of what listens to the settings. */
struct FixedMPEConfigurationState : MPEConfigurationState
{
    MPEConfiguration getCurrentConfig() const override { return config; }
    void setMPEEnabled (bool) override {}
    void setMPEZoneType (MPEConfiguration::ZoneType) override {}
    void setLegacyFirstAndLastChannel (int, int) override {}
    void setLegacyFirstChannel (int) override {}
    void setLegacyLastChannel (int) override {}
    void setMPENumChannels (int) override {}
    void setPitchBendRange (PitchBendRangeType, int) override {}
    void resetToDefault() override {}

    MPEConfiguration config;
};
} // namespace kavi::test
