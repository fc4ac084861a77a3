#include "kavi_gui/ButtonStyles.h"

#include "kavi_gui/Icons.h"

namespace kavi::gui
{
namespace Styles
{
juce::Colour getButtonStateOverlay (juce::Colour c, const juce::Button& button)
{
    const auto state = button.getState();
    return getStateOverlay (c, state == juce::Button::buttonDown, state == juce::Button::buttonOver);
}

ButtonStyle::ButtonStyle (const Params& p)
    : backgroundColours (p.backgroundColours),
      foregroundColours (p.foregroundColours),
      disabledColour (p.disabledColour),
      typeface (p.typeface),
      minHeight (p.minHeight),
      minWidth (p.minWidth),
      cornerSize (p.cornerSize),
      margin (p.margin),
      iconMargin (p.iconMargin),
      iconGap (p.iconGap),
      justification (p.justification)
{
}

void ButtonStyle::paint (juce::Graphics& g, const Button& button) const
{
    auto colours = button.getScheme<ColourScheme>();
    auto typefaces = button.getScheme<TypefaceScheme>();
    if (colours == nullptr || typefaces == nullptr)
        return;

    drawBackground (g, button, *colours);
    drawForeground (g, button, *colours, *typefaces);
}

bool ButtonStyle::isSelected (const Button& button) const
{
    return button.getClickingTogglesState() ? button.getToggleState() : true;
}

void ButtonStyle::setBackgroundColourForState (juce::Graphics& g, const Button& button, const ColourScheme& colours) const
{
    const auto s = isSelected (button) ? 1 : 0;
    const auto base = colours.get (backgroundColours[(size_t) s]);
    const auto highlight = colours.get (foregroundColours[(size_t) s]);

    if (! isEnabledWithAncestors (button))
        g.setColour (base.withAlpha ((juce::uint8) 0x33));
    else
        g.setColour (base.overlaidWith (getButtonStateOverlay (highlight, button)));
}

void ButtonStyle::setForegroundColourForState (juce::Graphics& g, const Button& button, const ColourScheme& colours) const
{
    const auto s = isSelected (button) ? 1 : 0;
    const auto base = colours.get (foregroundColours[(size_t) s]);

    if (! isEnabledWithAncestors (button))
        g.setColour (base.withAlpha ((juce::uint8) 0x33));
    else
        g.setColour (base.overlaidWith (getButtonStateOverlay (base, button)));
}

float ButtonStyle::getIconWidth (const Button& button) const
{
    if (! button.icon.has_value())
        return 0.0f;

    auto typefaces = button.getScheme<TypefaceScheme>();
    const float fontHeight = typefaces != nullptr ? typefaces->get (TypefaceKind::button).font.getHeight() : 0.0f;
    const auto bounds = button.icon->path.getBounds();
    if (bounds.getHeight() <= 0.0f)
        return 0.0f;
    return fontHeight * bounds.getWidth() / bounds.getHeight();
}

float ButtonStyle::textWidth (const Button& button, const TypefaceScheme& typefaces) const
{
    const auto& tf = typefaces.get (typeface);
    return tf.font.getStringWidthFloat (tf.apply (button.text));
}

juce::Rectangle<float> ButtonStyle::getDesiredSize (const Button& button) const
{
    auto typefaces = button.getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return {};

    const float t = textWidth (button, *typefaces);
    const float lead = button.icon.has_value() ? iconMargin + getIconWidth (button) + iconGap : margin;
    const float fontHeight = typefaces->get (typeface).font.getHeight();
    return { 0.0f, 0.0f, juce::jmax (t + lead + margin, minWidth), juce::jmax (fontHeight, minHeight) };
}

void ButtonStyle::drawTextWithIcon (juce::Graphics& g, const Button& button, const ColourScheme& colours,
                                    const TypefaceScheme& typefaces, float iconRoom) const
{
    setForegroundColourForState (g, button, colours);

    const auto& tf = typefaces.get (typeface);
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    juce::Rectangle<float> textArea (0.0f, tf.yOffset, w, h);

    if (button.icon.has_value())
    {
        const float x = juce::jmin (w, iconMargin);
        const float remaining = w - x;
        const float iw = juce::jmin (remaining, iconRoom);
        button.icon->draw (g, { x, 0.0f, iw, h });
        const float gap = juce::jmin (remaining - iw, iconGap);
        const float start = x + iw + gap;
        const float rest = w - start;
        textArea = { start, tf.yOffset, rest - juce::jmin (rest, margin), h };
    }

    g.setFont (tf.font);
    g.drawText (tf.apply (button.text), textArea, justification, true);
}

//==============================================================================
ChipStyle::ChipStyle (const Params& p)
    : stateColours (p.stateColours),
      offTextAlpha (p.offTextAlpha),
      minHeight (p.minHeight),
      minWidth (p.minWidth),
      margin (p.margin),
      justification (p.justification)
{
}

void ChipStyle::paint (juce::Graphics& g, const Chip& chip) const
{
    auto colours = chip.getScheme<ColourScheme>();
    auto typefaces = chip.getScheme<TypefaceScheme>();
    if (colours == nullptr || typefaces == nullptr)
        return;

    drawBackground (g, chip, *colours);
    drawForeground (g, chip, *colours, *typefaces);
}

juce::Rectangle<float> ChipStyle::getDesiredSize (const Chip& chip) const
{
    auto typefaces = chip.getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return {};

    const auto& tf = typefaces->get (TypefaceKind::button);
    const float width = tf.font.getStringWidthFloat (tf.apply (chip.label.toString()));
    return { 0.0f, 0.0f, juce::jmax (width + 2.0f * margin, minWidth), juce::jmax (tf.font.getHeight(), minHeight) };
}
} // namespace Styles

//==============================================================================
using BS = DefaultTheme::ButtonStyles;

namespace
{
bool pressedOrHovered (const juce::Component& c)
{
    const auto& mouse = getMouseState();
    return mouse.isMouseButtonDown (c, true) || mouse.isMouseOver (c, true);
}

bool togglesAndIsOn (const Button& b)
{
    return b.getClickingTogglesState() && b.getToggleState();
}
} // namespace

void BS::Text::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    if (! pressedOrHovered (b))
        return;
    setBackgroundColourForState (g, b, colours);
    g.fillRoundedRectangle (b.getLocalBounds().toFloat(), cornerSize);
}

void BS::Text::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    drawTextWithIcon (g, b, colours, typefaces, typefaces.get (typeface).font.getHeight());
}

bool BS::Text::isSelected (const Button& b) const { return togglesAndIsOn (b); }

void BS::Hyperlink::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    setForegroundColourForState (g, b, colours);
    const auto& tf = typefaces.get (typeface);
    g.setFont (tf.font.withStyle (tf.font.getStyleFlags() | juce::Font::underlined));
    g.drawText (tf.apply (b.text), juce::Rectangle<float> (0.0f, tf.yOffset, (float) b.getWidth(), (float) b.getHeight()),
                justification, true);
}

void BS::Contained::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    setBackgroundColourForState (g, b, colours);
    g.fillRoundedRectangle (b.getLocalBounds().toFloat(), cornerSize);
}

void BS::Contained::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    drawTextWithIcon (g, b, colours, typefaces, getIconWidth (b));
}

bool BS::ContainedSecondary::isSelected (const Button& b) const { return togglesAndIsOn (b); }

void BS::ContainedIcon::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    setBackgroundColourForState (g, b, colours);
    const float h = (float) b.getHeight();
    const float d = juce::jmax (0.0f, minHeight);
    g.fillEllipse (0.0f, (h - d) / 2.0f, d, d);
}

void BS::ContainedIcon::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    const auto& tf = typefaces.get (typeface);
    const float w = (float) b.getWidth(), h = (float) b.getHeight();
    juce::Rectangle<float> textArea (0.0f, tf.yOffset, w, h);

    if (b.icon.has_value())
    {
        const float s = juce::jmin (w, minHeight);
        const float f = tf.font.getHeight();
        setForegroundColourForState (g, b, colours);
        b.icon->draw (g, { (s - f) / 2.0f, (h - f) / 2.0f, f, f });
        const float start = s + juce::jmin (w - s, iconGap);
        textArea = { start, tf.yOffset, w - start, h };
    }

    const auto c = colours.get (ColourKind::onControl);
    auto base = isSelected (b) ? c : c.withAlpha ((juce::uint8) 0x33);
    if (isEnabledWithAncestors (b))
        base = base.overlaidWith (Styles::getButtonStateOverlay (base, b));

    g.setColour (base);
    g.setFont (tf.font);
    g.drawText (tf.apply (b.text), textArea, justification, true);
}

juce::Rectangle<float> BS::ContainedIcon::getDesiredSize (const Button& b) const
{
    if (b.text.isEmpty() && b.icon.has_value())
        return { 0.0f, 0.0f, minHeight, minHeight };
    return Contained::getDesiredSize (b);
}

const Icon BS::Arrow::left = Icons::getLeftArrowIcon();
const Icon BS::Arrow::right = Icons::getRightArrowIcon();

void BS::Arrow::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    setForegroundColourForState (g, b, colours);
    const auto& tf = typefaces.get (typeface);
    const float w = (float) b.getWidth(), h = (float) b.getHeight();
    const float s = juce::jmin (w, h);
    const float a = juce::jmin (8.0f, s);

    juce::Rectangle<float> textArea (0.0f, tf.yOffset, w, h);
    if (direction == 0)
    {
        left.draw (g, { (s - a) / 2.0f, (h - a) / 2.0f, a, a });
        textArea = { s, tf.yOffset, (w - s) - juce::jmin (w - s, margin), h };
    }
    else if (direction == 1)
    {
        right.draw (g, { (w - s) + (s - a) / 2.0f, (h - a) / 2.0f, a, a });
        const float p = juce::jmin (w - s, margin);
        textArea = { p, tf.yOffset, (w - s) - p, h };
    }

    g.setFont (tf.font);
    g.drawText (tf.apply (b.text), textArea, justification, true);
}

juce::Rectangle<float> BS::Arrow::getDesiredSize (const Button& b) const
{
    auto typefaces = b.getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return {};
    const float t = textWidth (b, *typefaces);
    const float f = typefaces->get (typeface).font.getHeight();
    return { 0.0f, 0.0f, juce::jmax (t + iconMargin + 10.0f + iconGap + margin, minWidth), juce::jmax (f, minHeight) };
}

bool BS::IconToolbar::isSelected (const Button& b) const { return togglesAndIsOn (b); }

juce::Rectangle<float> BS::IconToolbar::getDesiredSize (const Button& b) const
{
    auto typefaces = b.getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return {};
    const float f = typefaces->get (typeface).font.getHeight();
    return { 0.0f, 0.0f, juce::jmax (margin + f + iconMargin, minWidth), juce::jmax (f, minHeight) };
}

void BS::IconRound::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    setBackgroundColourForState (g, b, colours);
    const float w = (float) b.getWidth(), h = (float) b.getHeight();
    const float d = juce::jmin (juce::jmax (w, 0.0f), juce::jmax (h, 0.0f));
    g.fillRoundedRectangle ((w - d) / 2.0f, (h - d) / 2.0f, d, d, d / 2.0f);
}

void BS::IconRound::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme&) const
{
    setForegroundColourForState (g, b, colours);
    if (! b.icon.has_value())
        return;
    const float iw = juce::jmax ((float) b.getWidth() - 2.0f * margin, 0.0f);
    const float ih = juce::jmax ((float) b.getHeight(), 0.0f);
    const float s = juce::jmin (iw, ih);
    b.icon->draw (g, { margin + (iw - s) / 2.0f, (ih - s) / 2.0f, s, s });
}

juce::Rectangle<float> BS::IconRound::getDesiredSize (const Button& b) const
{
    auto typefaces = b.getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return {};
    const float f = typefaces->get (typeface).font.getHeight();
    return { 0.0f, 0.0f, juce::jmax (2.0f * margin + f, minWidth), juce::jmax (f, minHeight) };
}

void BS::Tab::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    const bool enabled = isEnabledWithAncestors (b);
    const auto base = colours.get (enabled ? backgroundColours[1] : disabledColour);
    const auto highlight = colours.get (foregroundColours[1]);
    g.setColour (enabled ? base.overlaidWith (Styles::getButtonStateOverlay (highlight, b)) : base.withAlpha ((juce::uint8) 0x33));

    const float w = (float) b.getWidth(), h = (float) b.getHeight();
    if (b.getToggleState() && w >= 1.0f)
    {
        g.fillRect (juce::Rectangle<float> (0.0f, h - 1.0f, w, 1.0f));
        g.fillRect (juce::Rectangle<float> (0.0f, h - 2.0f, w, 1.0f));
    }
}

void BS::Tab::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    drawTextWithIcon (g, b, colours, typefaces, typefaces.get (typeface).font.getHeight());
}

void BS::Favourite::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    setBackgroundColourForState (g, b, colours);
    g.fillEllipse (b.getLocalBounds().toFloat());
}

void BS::Favourite::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    setForegroundColourForState (g, b, colours);
    if (! b.icon.has_value())
        return;
    const float f = typefaces.get (typeface).font.getHeight();
    const float w = (float) b.getWidth(), h = (float) b.getHeight();
    b.icon->draw (g, { (w - f) / 2.0f, (h - f) / 2.0f, f, f });
}

void BS::IconPlain::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    if (! pressedOrHovered (b))
        return;
    setBackgroundColourForState (g, b, colours);
    g.fillRoundedRectangle (b.getLocalBounds().toFloat(), cornerSize);
}

void BS::IconPlain::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme&) const
{
    setForegroundColourForState (g, b, colours);
    if (b.icon.has_value())
        b.icon->draw (g, { margin, 0.0f, juce::jmax (0.0f, (float) b.getWidth() - 2.0f * margin), juce::jmax (0.0f, (float) b.getHeight()) });
}

juce::Rectangle<float> BS::IconPlain::getDesiredSize (const Button& b) const
{
    auto typefaces = b.getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return {};
    const float height = juce::jmax (typefaces->get (typeface).font.getHeight(), minHeight);
    return { 0.0f, 0.0f, juce::jmax (height, minWidth), height };
}

namespace
{
Styles::ButtonStyle::Params genericIncDecParams()
{
    Styles::ButtonStyle::Params p;
    p.backgroundColours = { ColourKind::control, ColourKind::accent };
    p.foregroundColours = { ColourKind::buttonText, ColourKind::buttonText };
    p.cornerSize = 0.0f;
    return p;
}
} // namespace

BS::IncDec::IncDec (Direction d, const Icon& i)
    : ButtonStyle (genericIncDecParams()), direction (d), icon (i)
{
    backgroundColours = { ColourKind::well, ColourKind::well };
    foregroundColours = { ColourKind::onControl, ColourKind::onControl };
    minHeight = 16.0f;
}

void BS::IncDec::fillHalfRounded (juce::Graphics& g, float w, float h) const
{
    const bool leftSide = direction == Direction::left;
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.0f, w, h, 0.6f * h, 0.6f * h, leftSide, ! leftSide, leftSide, ! leftSide);
    g.fillPath (p);
}

void BS::IncDec::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    if (! pressedOrHovered (b) || ! isEnabledWithAncestors (b))
        return;
    setBackgroundColourForState (g, b, colours);
    fillHalfRounded (g, (float) b.getWidth(), (float) b.getHeight());
}

void BS::IncDec::drawForeground (juce::Graphics& g, const Button& b, const ColourScheme& colours, const TypefaceScheme&) const
{
    setForegroundColourForState (g, b, colours);
    const float w = (float) b.getWidth(), h = (float) b.getHeight();
    const float a = juce::jmin (8.0f, juce::jmin (w, h));
    icon.draw (g, { (w - a) / 2.0f, (h - a) / 2.0f, a, a });
}

juce::Rectangle<float> BS::IncDec::getDesiredSize (const Button&) const
{
    return { 0.0f, 0.0f, minHeight, minHeight };
}

BS::IncDecRaised::IncDecRaised (Direction d, const Icon& i) : IncDec (d, i)
{
    backgroundColours = { ColourKind::control, ColourKind::control };
    minHeight = 20.0f;
}

void BS::IncDecRaised::drawBackground (juce::Graphics& g, const Button& b, const ColourScheme& colours) const
{
    auto base = colours.get (backgroundColours[0]);
    base = isEnabledWithAncestors (b) ? base.overlaidWith (Styles::getButtonStateOverlay (base, b))
                                      : base.withAlpha ((juce::uint8) 0x33);
    g.setColour (base.withAlpha ((juce::uint8) 0xff));
    fillHalfRounded (g, (float) b.getWidth(), (float) b.getHeight());
}

//==============================================================================
void DefaultTheme::ChipStyles::Filter::drawBackground (juce::Graphics& g, const Chip& chip, const ColourScheme& colours) const
{
    const auto on = chip.getToggleState() ? 1 : 0;
    const auto base = colours.get (stateColours[(size_t) on].first);
    const auto highlight = colours.get (stateColours[0].second);
    g.setColour (getColourForState (base, highlight, chip, true));
    const auto bounds = chip.getLocalBounds().toFloat();
    g.fillRoundedRectangle (bounds, juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f);
}

void DefaultTheme::ChipStyles::Filter::drawForeground (juce::Graphics& g, const Chip& chip, const ColourScheme& colours, const TypefaceScheme& typefaces) const
{
    const bool on = chip.getToggleState();
    const auto offForeground = colours.get (stateColours[0].second);
    const auto colour = on ? colours.get (stateColours[1].second) : offForeground.withAlpha (offTextAlpha);
    g.setColour (getColourForState (colour, offForeground, chip, true));

    const auto& tf = typefaces.get (on ? TypefaceKind::button : TypefaceKind::body);
    g.setFont (tf.font);
    g.drawText (tf.apply (chip.label.toString()),
                juce::Rectangle<float> (0.0f, tf.yOffset, (float) chip.getWidth(), (float) chip.getHeight()), justification, true);
}

//==============================================================================
Chip::Chip (ChipKind k, const juce::String& labelText, const juce::String& tooltip)
    : juce::Button (juce::String()), Themeable<Chip, ChipKind> (this), kind (k)
{
    label = labelText;
    setClickingTogglesState (true);
    setTooltip (tooltip);
    setWantsKeyboardFocus (false);
}

juce::Rectangle<float> Chip::getDesiredSize() const
{
    if (auto style = getStyle (kind))
        return style->getDesiredSize (*this);
    return {};
}

void Chip::paintButton (juce::Graphics& g, bool, bool)
{
    if (auto style = getStyle (kind))
        style->paint (g, *this);
}
} // namespace kavi::gui
