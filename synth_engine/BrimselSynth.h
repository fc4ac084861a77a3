#pragma once

#include <string>

namespace BrimselAPI
{
/** The drum-kit interface the engine hands its host through the vendor call
    'KRVZ' / 'BRMS'. Pads are numbered 0 to 15. No method throws. */
class BrimselSynth
{
public:
    virtual ~BrimselSynth() = default;
    virtual bool AddSamplePathToDatabase (const std::string& path, bool makeDefault) noexcept = 0;
    virtual bool RescanSamplePaths() noexcept = 0;
    virtual bool LoadSampleToPad (int pad, const std::string& path, bool, bool) noexcept = 0;
    virtual bool GetPathOfSampleOnPad (int pad, std::string& path) noexcept = 0;
    virtual bool GetNameOfPadInKit (const std::string& kitPath, int pad, std::string& name) noexcept = 0;
    virtual bool LoadPadFromKitToPad (const std::string& kitPath, int sourcePad, int targetPad, bool, bool) noexcept = 0;
    virtual bool LoadKit (const std::string& path, bool) noexcept = 0;
    virtual bool SaveKit (const std::string& path, bool) noexcept = 0;
    virtual bool LoadPad (const std::string& path, int pad, bool) noexcept = 0;
    virtual bool SavePad (const std::string& path, int pad, bool) noexcept = 0;
    virtual std::string GetNameOfPad (int pad) noexcept = 0;
    virtual std::string GetUUIDOfPad (int pad) noexcept = 0;
};
} // namespace BrimselAPI
