#pragma once

#include "synth_engine/BrimselSynth.h"

namespace kavi::test
{
/** A drum-kit interface that does nothing and reports failure; tests derive
    from it and record the calls they look at. */
struct FakeDrumKit : BrimselAPI::BrimselSynth
{
    bool AddSamplePathToDatabase (const std::string&, bool) noexcept override { return false; }
    bool RescanSamplePaths() noexcept override { return false; }
    bool LoadSampleToPad (int, const std::string&, bool, bool) noexcept override { return false; }
    bool GetPathOfSampleOnPad (int, std::string&) noexcept override { return false; }
    bool GetNameOfPadInKit (const std::string&, int, std::string&) noexcept override { return false; }
    bool LoadPadFromKitToPad (const std::string&, int, int, bool, bool) noexcept override { return false; }
    bool LoadKit (const std::string&, bool) noexcept override { return false; }
    bool SaveKit (const std::string&, bool) noexcept override { return false; }
    bool LoadPad (const std::string&, int, bool) noexcept override { return false; }
    bool SavePad (const std::string&, int, bool) noexcept override { return false; }
    std::string GetNameOfPad (int) noexcept override { return {}; }
    std::string GetUUIDOfPad (int) noexcept override { return {}; }
};
} // namespace kavi::test
