#pragma once

#include "kavi_gui/Background.h"
#include "kavi_gui/Button.h"
#include "kavi_preset_browser/BrowserView.h"

namespace kavi
{
/** The strip above the browser: the "Kits" and "Parts" tabs and the
    "Clear All Filters" button. */
class BrowserHeader : public gui::ThemeHoldingComponent,
                      public gui::DesiredSize
{
public:
    BrowserHeader();

    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    gui::Background background { gui::BackgroundKind::cardHeader, this };
    gui::Button kitsButton;
    gui::Button partsButton;
    gui::Button clearAllFiltersButton;
};

/** The preset-browser card of the main view: the header above the browser. */
class PresetBrowserCard : public gui::ThemeHoldingComponent
{
public:
    PresetBrowserCard();

    void resized() override;

    gui::Background background { gui::BackgroundKind::card, this };
    BrowserHeader header;
    PresetBrowser::BrowserView browserView;
};
} // namespace kavi
