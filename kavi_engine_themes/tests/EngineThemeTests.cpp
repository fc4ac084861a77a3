#include "kavi_engine_themes/EngineThemes.h"
#include "kavi_gui/SynthLogoHelpers.h"

#include <gtest/gtest.h>

using namespace kavi;
using namespace kavi::gui;

TEST (EngineThemes, AccentOnlyDiffersFromTheDefault)
{
    const auto base = DefaultThemeSingleton::getInstance()->theme->find<ColourScheme>();
    struct Row { gui::Theme::Ptr theme; juce::uint32 accent; };
    const Row rows[] = { { new engine_themes::HalvernTheme(), 0xff1971fd }, { new engine_themes::OmbrelithTheme(), 0xffef57d8 },
                         { new engine_themes::VelmarTheme(), 0xff5463e7 }, { new engine_themes::QuorinTheme(), 0xff00d7aa } };
    for (const auto& row : rows)
    {
        auto colours = row.theme->find<ColourScheme>();
        ASSERT_NE (colours, nullptr);
        EXPECT_EQ (colours->get (ColourKind::accent).getARGB(), row.accent);
        for (int k = 1; k < KindCount<ColourKind>::value; ++k)
            EXPECT_EQ (colours->get ((ColourKind) k), base->get ((ColourKind) k));
        EXPECT_EQ (row.theme->find<TypefaceScheme>(), DefaultThemeSingleton::getInstance()->theme->find<TypefaceScheme>());
    }
}

TEST (EngineThemes, RemovingTheThemeRestoresTheDefaultAccent)
{
    ThemeHoldingComponent mainView, widget;
    mainView.addAndMakeVisible (widget);
    mainView.setTheme (new engine_themes::HalvernTheme());
    EXPECT_EQ (widget.getScheme<ColourScheme>()->get (ColourKind::accent), juce::Colour (0xff1971fd));
    mainView.setTheme (nullptr);   // an engine without a theme
    EXPECT_EQ (widget.getScheme<ColourScheme>()->get (ColourKind::accent), juce::Colour (0xff987bd3));
}

TEST (SynthLogos, LookUpByExactName)
{
    const auto quorin = SynthLogoHelpers::getDataForSynth ("Quorin2");
    EXPECT_EQ (quorin.colour.getARGB(), 0xff49976au);
    EXPECT_NE (quorin.logoData, nullptr);

    const auto lower = SynthLogoHelpers::getDataForSynth ("quorin2");
    EXPECT_TRUE (lower.name.isEmpty());
    EXPECT_EQ (lower.colour.getARGB(), 0u);
    EXPECT_EQ (lower.logoData, nullptr);
    EXPECT_EQ (lower.backgroundSize, 0u);

    EXPECT_EQ (SynthLogoHelpers::getDataForSynth ("Ombrelith").backgroundData, quorin.backgroundData);
}

TEST (SynthLogos, PicturesHaveTheirSizes)
{
    struct Row { const char* name; int logoW, logoH, bgW, bgH; };
    const Row rows[] = { { "Halvern", 60, 60, 489, 198 }, { "Velmar2", 62, 60, 489, 198 }, { "Quorin2", 60, 60, 489, 198 },
                         { "TAVEM", 198, 90, 366, 138 }, { "Ombrelith", 78, 78, 489, 198 } };
    for (const auto& r : rows)
    {
        const auto data = SynthLogoHelpers::getDataForSynth (r.name);
        const auto logo = juce::ImageFileFormat::loadFrom (data.logoData, data.logoSize);
        const auto bg = juce::ImageFileFormat::loadFrom (data.backgroundData, data.backgroundSize);
        EXPECT_EQ (logo.getBounds(), juce::Rectangle<int> (0, 0, r.logoW, r.logoH)) << r.name;
        EXPECT_EQ (bg.getBounds(), juce::Rectangle<int> (0, 0, r.bgW, r.bgH)) << r.name;
    }
    EXPECT_FALSE (juce::ImageCache::getFromMemory (nullptr, 0).isValid());
}
