#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/Chip.h"
#include "kavi_gui/DefaultTheme.h"

#include <array>

namespace kavi::gui
{
namespace Styles
{
/** The common button style: state colours, icon and text layout, desired size. */
class ButtonStyle : public Style<Button>
{
public:
    struct Params
    {
        std::array<ColourKind, 2> backgroundColours { ColourKind::control, ColourKind::accent };
        std::array<ColourKind, 2> foregroundColours { ColourKind::buttonText, ColourKind::buttonText };
        ColourKind disabledColour = ColourKind::muted;
        TypefaceKind typeface = TypefaceKind::button;
        float minHeight = 20.0f;
        float minWidth = 20.0f;
        float cornerSize = 0.0f;
        float margin = 7.0f;
        float iconMargin = 10.0f;
        float iconGap = 6.0f;
        juce::Justification justification { juce::Justification::centred };
    };

    explicit ButtonStyle (const Params& p);

    using Style<Button>::paint;
    void paint (juce::Graphics&, const Button&) const override;
    juce::Rectangle<float> getDesiredSize (const Button&) const override;

    virtual void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const {}
    virtual void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const {}
    virtual bool isSelected (const Button&) const;

    void setBackgroundColourForState (juce::Graphics&, const Button&, const ColourScheme&) const;
    void setForegroundColourForState (juce::Graphics&, const Button&, const ColourScheme&) const;
    float getIconWidth (const Button&) const;

    std::array<ColourKind, 2> backgroundColours;
    std::array<ColourKind, 2> foregroundColours;
    ColourKind disabledColour;
    TypefaceKind typeface;
    float minHeight, minWidth, cornerSize, margin, iconMargin, iconGap;
    juce::Justification justification;

protected:
    /** Icon then text, shared by the text, tab and contained styles; iconWidth
        is the room given to the icon. */
    void drawTextWithIcon (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&, float iconWidth) const;
    float textWidth (const Button&, const TypefaceScheme&) const;
};

/** The state overlay a button style lays over a colour for the button's own state. */
juce::Colour getButtonStateOverlay (juce::Colour c, const juce::Button& button);

/** The chip style: two state colour pairs and a label. */
class ChipStyle : public Style<Chip>
{
public:
    struct Params
    {
        std::array<std::pair<ColourKind, ColourKind>, 2> stateColours {
            std::pair<ColourKind, ColourKind> { ColourKind::control, ColourKind::onControl },
            std::pair<ColourKind, ColourKind> { ColourKind::accent, ColourKind::buttonText } };
        float offTextAlpha = 0.73f;
        float minHeight = 24.0f, minWidth = 48.0f, margin = 12.0f;
        juce::Justification justification { juce::Justification::centred };
    };

    explicit ChipStyle (const Params& p);

    using Style<Chip>::paint;
    void paint (juce::Graphics&, const Chip&) const override;
    juce::Rectangle<float> getDesiredSize (const Chip&) const override;

    virtual void drawBackground (juce::Graphics&, const Chip&, const ColourScheme&) const {}
    virtual void drawForeground (juce::Graphics&, const Chip&, const ColourScheme&, const TypefaceScheme&) const {}

    std::array<std::pair<ColourKind, ColourKind>, 2> stateColours;
    float offTextAlpha, minHeight, minWidth, margin;
    juce::Justification justification;
};
} // namespace Styles

struct DefaultTheme::ButtonStyles
{
    using ButtonStyle = Styles::ButtonStyle;

    class Text : public ButtonStyle
    {
    public:
        using ButtonStyle::ButtonStyle;
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
        bool isSelected (const Button&) const override;
    };

    class ListItem : public Text
    {
    public:
        using Text::Text;
    };

    class Hyperlink : public Text
    {
    public:
        using Text::Text;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
    };

    class Contained : public ButtonStyle
    {
    public:
        using ButtonStyle::ButtonStyle;
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
    };

    class ContainedSecondary : public Contained
    {
    public:
        using Contained::Contained;
        bool isSelected (const Button&) const override;
    };

    class ContainedIcon : public Contained
    {
    public:
        using Contained::Contained;
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
        juce::Rectangle<float> getDesiredSize (const Button&) const override;
    };

    class Arrow : public Contained
    {
    public:
        Arrow (const Params& p, int arrowDirection) : Contained (p), direction (arrowDirection) {}
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
        juce::Rectangle<float> getDesiredSize (const Button&) const override;

        int direction;
        static const Icon left;
        static const Icon right;
    };

    class IconToolbar : public Contained
    {
    public:
        using Contained::Contained;
        bool isSelected (const Button&) const override;
        juce::Rectangle<float> getDesiredSize (const Button&) const override;
    };

    class IconRound : public IconToolbar
    {
    public:
        using IconToolbar::IconToolbar;
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
        juce::Rectangle<float> getDesiredSize (const Button&) const override;
    };

    class Tab : public ButtonStyle
    {
    public:
        using ButtonStyle::ButtonStyle;
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
    };

    class Favourite : public ButtonStyle
    {
    public:
        using ButtonStyle::ButtonStyle;
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
    };

    class IconPlain : public ButtonStyle
    {
    public:
        using ButtonStyle::ButtonStyle;
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
        juce::Rectangle<float> getDesiredSize (const Button&) const override;
    };

    class IncDec : public ButtonStyle
    {
    public:
        IncDec (Direction direction, const Icon& icon);
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Button&, const ColourScheme&, const TypefaceScheme&) const override;
        juce::Rectangle<float> getDesiredSize (const Button&) const override;

        Direction direction;
        Icon icon;

    protected:
        void fillHalfRounded (juce::Graphics&, float w, float h) const;
    };

    class IncDecRaised : public IncDec
    {
    public:
        IncDecRaised (Direction direction, const Icon& icon);
        void drawBackground (juce::Graphics&, const Button&, const ColourScheme&) const override;
    };
};

struct DefaultTheme::ChipStyles
{
    class Filter : public Styles::ChipStyle
    {
    public:
        using Styles::ChipStyle::ChipStyle;
        void drawBackground (juce::Graphics&, const Chip&, const ColourScheme&) const override;
        void drawForeground (juce::Graphics&, const Chip&, const ColourScheme&, const TypefaceScheme&) const override;
    };
};
} // namespace kavi::gui
