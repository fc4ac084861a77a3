#include "kavi_engine_themes/EngineThemes.h"

namespace kavi::engine_themes
{
namespace
{
gui::Theme::Ptr defaultTheme()
{
    if (auto* singleton = gui::DefaultThemeSingleton::getInstance())
        return singleton->theme;
    return nullptr;
}
} // namespace

HalvernTheme::HalvernTheme() : gui::Theme (defaultTheme())
{
    merge<gui::ColourScheme> ({ { gui::ColourKind::accent, juce::Colour (0xff1971fd) } });
}

QuorinTheme::QuorinTheme() : gui::Theme (defaultTheme())
{
    merge<gui::ColourScheme> ({ { gui::ColourKind::accent, juce::Colour (0xff00d7aa) } });
}

VelmarTheme::VelmarTheme() : gui::Theme (defaultTheme())
{
    merge<gui::ColourScheme> ({ { gui::ColourKind::accent, juce::Colour (0xff5463e7) } });
}

OmbrelithTheme::OmbrelithTheme() : gui::Theme (defaultTheme())
{
    merge<gui::ColourScheme> ({ { gui::ColourKind::accent, juce::Colour (0xffef57d8) } });
}
} // namespace kavi::engine_themes
