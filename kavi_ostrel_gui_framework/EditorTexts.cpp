#include "kavi_ostrel_gui_framework/EditorTexts.h"

#ifndef KAVI_BUILD_STAMP
 #define KAVI_BUILD_STAMP "00000000000000-0000000000"
#endif

namespace kavi::VersionInfo
{
const juce::String versionString { juce::String ("Version ") + "1.2.2" };
const juce::String buildString { juce::String ("Build ") + KAVI_BUILD_STAMP };
} // namespace kavi::VersionInfo
