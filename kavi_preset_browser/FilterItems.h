#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/Separator.h"
#include "kavi_gui/SynthLogoHelpers.h"
#include "kavi_preset_browser/FilterData.h"
#include "kavi_preset_browser/FilterTagData.h"

#include <functional>
#include <memory>

namespace kavi::PresetBrowser
{
/** The clickable component of one filter item. The click is reported on press. */
class FilterItem : public gui::ThemeHoldingComponent,
                   private juce::AsyncUpdater
{
public:
    FilterItem (const juce::String& name, const juce::String& tooltip);
    ~FilterItem() override;

    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    virtual float getDesiredAspectRatio() const = 0;
    virtual float getDesiredHeight() const = 0;
    virtual void loadImagesIfVisible() {}
    void handleAsyncUpdate() override;
    virtual void drawBackground (juce::Graphics&, juce::Rectangle<float>) = 0;
    virtual void drawForeground (juce::Graphics&, juce::Rectangle<float>) = 0;
    virtual void selectionChanged() {}

    std::function<void()> onClick;
    juce::String name;
    bool selected = false;

protected:
    /** White (or another colour) at the alpha of the item's mouse state. */
    juce::Colour getStateOverlay (juce::Colour colour) const;
    juce::Colour getColour (gui::ColourKind kind) const;
    void drawBackgroundRect (juce::Graphics&, juce::Rectangle<float>, juce::Colour fill);
    void drawBackgroundPill (juce::Graphics&, juce::Rectangle<float>, juce::Colour fill);
    void drawBackgroundImage (juce::Graphics&, juce::Rectangle<float>, const juce::Image& image);
    void drawBottomGradient (juce::Graphics&, juce::Rectangle<float>);
};

namespace CustomFilterItems
{
class Text : public FilterItem
{
public:
    Text (const juce::String& name, const juce::String& tooltip, std::optional<juce::Colour> selectedColour);

    float getDesiredAspectRatio() const override { return 1.0f; }
    float getDesiredHeight() const override { return 20.0f; }
    void resized() override;
    void drawBackground (juce::Graphics&, juce::Rectangle<float>) override;
    void drawForeground (juce::Graphics&, juce::Rectangle<float>) override {}

    gui::Label label;
    std::optional<juce::Colour> selectedColour;
};

class Tag : public FilterItem
{
public:
    Tag (const juce::String& name, const juce::String& tooltip, gui::Icon icon, juce::Colour colour);

    float getDesiredAspectRatio() const override { return 1.0f; }
    float getDesiredHeight() const override { return 74.0f; }
    void drawBackground (juce::Graphics&, juce::Rectangle<float>) override;
    void drawForeground (juce::Graphics&, juce::Rectangle<float>) override;

    gui::Icon icon;
    juce::Colour colour;
};

class Soundpack : public FilterItem
{
public:
    Soundpack (const juce::String& name, const juce::String& tooltip, const juce::String& subtitle, const juce::File& coverArt);

    float getDesiredAspectRatio() const override { return 0.7f; }
    float getDesiredHeight() const override { return 122.0f; }
    void resized() override;
    void loadImagesIfVisible() override;
    void drawBackground (juce::Graphics&, juce::Rectangle<float>) override;
    void drawForeground (juce::Graphics&, juce::Rectangle<float>) override {}

    gui::Label nameLabel;
    gui::Label subtitleLabel;
    juce::File coverArtFile;
    juce::Image coverImage;
};

class PluginType : public FilterItem
{
public:
    PluginType (const gui::SynthLogoData& record, const juce::String& tooltip);
    ~PluginType() override;

    float getDesiredAspectRatio() const override { return 0.7f; }
    float getDesiredHeight() const override { return 64.0f; }
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    void loadImagesIfVisible() override;
    void drawBackground (juce::Graphics&, juce::Rectangle<float>) override;
    void drawForeground (juce::Graphics&, juce::Rectangle<float>) override {}
    void setFindOutMoreHighlighted (bool highlighted);

    gui::Button findOutMoreButton;
    gui::SynthLogoData engineRecord;
    gui::ImageComponent logo;
    juce::Image backgroundImage;
};

std::unique_ptr<FilterItem> makeLocationItem (const FilterData::Item& item);
std::unique_ptr<FilterItem> makeDimensionItem (const FilterData::Item& item);
std::unique_ptr<FilterItem> makeTagItem (const FilterData::Item& item);
std::unique_ptr<FilterItem> makeSoundpackItem (const FilterData::Item& item);
} // namespace CustomFilterItems
} // namespace kavi::PresetBrowser
