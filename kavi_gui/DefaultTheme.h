#pragma once

#include "kavi_gui/Theme.h"

namespace kavi::gui
{
/** The built-in theme that applies wherever no component carries a theme. */
class DefaultTheme : public Theme
{
public:
    enum class Direction : std::int32_t { right = 0, left = 1 };

    struct ButtonStyles;
    struct ChipStyles;

    /** Builds the theme for the system it runs on. */
    DefaultTheme();
    /** Builds the theme for the given operating system (its Windows bit picks
        the Windows text heights). */
    explicit DefaultTheme (juce::SystemStats::OperatingSystemType os);

    /** A font from an embedded face; the framework's default sans-serif face
        when the data holds no usable face. */
    static juce::Font makeFaceFont (const void* data, std::size_t size);
};
} // namespace kavi::gui
