#pragma once

#include "kavi_gui/Theme.h"

// Themes that colour the editor after the synth engine of the current sound:
// each differs from the default theme in its accent colour only.
namespace kavi::engine_themes
{
class HalvernTheme : public gui::Theme
{
public:
    HalvernTheme();
};

class QuorinTheme : public gui::Theme
{
public:
    QuorinTheme();
};

class VelmarTheme : public gui::Theme
{
public:
    VelmarTheme();
};

class OmbrelithTheme : public gui::Theme
{
public:
    OmbrelithTheme();
};
} // namespace kavi::engine_themes
