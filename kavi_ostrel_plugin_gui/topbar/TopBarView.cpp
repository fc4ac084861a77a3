#include "kavi_ostrel_plugin_gui/topbar/TopBarView.h"

#include "kavi_gui/Icons.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <cmath>

namespace kavi
{
namespace
{
gui::Icon withOffset (gui::Icon icon, float offset)
{
    icon.verticalOffset = offset;
    return icon;
}

juce::FlexItem itemFor (juce::Component& c, juce::Rectangle<float> desired)
{
    juce::FlexItem item (c);
    item.currentBounds = { 0.0f, 0.0f, desired.getWidth(), desired.getHeight() };
    item.minWidth = desired.getWidth();
    item.minHeight = desired.getHeight();
    item.flexGrow = 0.0f;
    item.flexShrink = 1.0f;
    item.flexBasis = 0.0f;
    return item;
}

template <typename C>
juce::FlexItem itemFor (C& c)
{
    return itemFor (c, c.getDesiredSize());
}

juce::FlexItem spacer (float width)
{
    juce::FlexItem item;
    item.width = width;
    item.flexShrink = 1.0f;
    item.flexBasis = 0.0f;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    return item;
}

juce::FlexItem separatorItem (gui::Separator& s)
{
    auto item = itemFor (s);
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    item.margin = juce::FlexItem::Margin (6.0f);
    return item;
}

juce::FlexItem centred (juce::FlexItem item)
{
    item.alignSelf = juce::FlexItem::AlignSelf::center;
    return item;
}
} // namespace

//==============================================================================
ConnectedCubelsButtonView::ConnectedCubelsButtonView()
    : juce::Button ({}), gui::ThemeHolder (this), arrowIcon (gui::Icons::getDownArrowIcon())
{
    setRepaintsOnMouseActivity (true);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ConnectedCubelsButtonView::~ConnectedCubelsButtonView() = default;

juce::String ConnectedCubelsButtonView::getCountText (int count)
{
    return count < 10 ? juce::String (count) : juce::String ("9+");
}

juce::Rectangle<float> ConnectedCubelsButtonView::getDesiredSize() const
{
    return { 0.0f, 0.0f, 44.0f, 20.0f };
}

void ConnectedCubelsButtonView::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
    if (isEnabled())
        repaint();
}

void ConnectedCubelsButtonView::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ConnectedCubelsButtonView::drawBackground (juce::Graphics& g, juce::Rectangle<float> bounds, const gui::ColourScheme& scheme) const
{
    g.setColour (gui::getColourForState (scheme.get (gui::ColourKind::well), scheme.get (gui::ColourKind::onControl), *this, true));
    g.fillRoundedRectangle (bounds, juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f);
}

void ConnectedCubelsButtonView::paintButton (juce::Graphics& g, bool, bool)
{
    auto scheme = getScheme<gui::ColourScheme>();
    auto typefaces = getScheme<gui::TypefaceScheme>();
    if (scheme == nullptr || typefaces == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    drawBackground (g, { 0.0f, 0.0f, w, h }, *scheme);

    const auto foreground = gui::getColourForState (scheme->get (gui::ColourKind::onControl), scheme->get (gui::ColourKind::onControl), *this, true);
    g.setColour (foreground);

    const float usable = juce::jmax (juce::jmax (w - 8.0f, 0.0f) - 2.0f, 0.0f);
    const float m = juce::jmin (usable, h);
    const float cellX = 8.0f + usable - m;
    const float s = juce::jmin (8.0f, m);
    arrowIcon.draw (g, { cellX + (m - s) * 0.5f, (h - s) * 0.5f, s, s });

    const auto& typeface = typefaces->get (gui::TypefaceKind::body);
    g.setFont (typeface.font);
    g.drawText (typeface.apply (getCountText (connectedCount)),
                juce::Rectangle<float> (8.0f, typeface.yOffset, usable - m, h),
                juce::Justification::centredLeft, true);
}

//==============================================================================
AppNameLabelsComponent::AppNameLabelsComponent()
    : prefixLabel (gui::TypefaceKind::headingCaps, AppNameLabels::appNamePrefix, {}, juce::Justification::centredLeft),
      suffixLabel (gui::TypefaceKind::bodyCaps, getAppNameSuffix(), {}, juce::Justification::centredLeft)
{
    suffixLabel.colourKind = gui::ColourKind::contrastSoft;
    addAndMakeVisible (prefixLabel);
    addAndMakeVisible (suffixLabel);
}

AppNameLabelsComponent::~AppNameLabelsComponent() = default;

juce::String AppNameLabelsComponent::getAppNameSuffix (const juce::String& productName)
{
    const int index = productName.indexOfIgnoreCase (AppNameLabels::appNamePrefix);
    if (index < 0)
        return {};
    return productName.substring (index + AppNameLabels::appNamePrefix.length()).toUpperCase();
}

juce::Rectangle<float> AppNameLabelsComponent::getDesiredSize() const
{
    const auto p = prefixLabel.getDesiredSize(), s = suffixLabel.getDesiredSize();
    return { 0.0f, 0.0f, p.getWidth() + s.getWidth(), juce::jmax (p.getHeight(), s.getHeight()) };
}

void AppNameLabelsComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int p = (int) juce::jmin (std::ceil (prefixLabel.getDesiredSize().getWidth()), (float) W);
    prefixLabel.setBounds (0, 0, p, H);
    suffixLabel.setBounds (p, 0, (int) juce::jmin (std::ceil (suffixLabel.getDesiredSize().getWidth()), (float) (W - p)), H);
}

//==============================================================================
TopBarView::TopBarView()
    : hardwareControlButton (gui::ButtonKind::containedIcon, "Hardware Control",
                             withOffset (gui::Icons::getPowerIcon(), -0.075f), OstrelTooltipCopy::hardwareControl),
      aboutButton (gui::ButtonKind::iconPlain, gui::Icons::getKaviIcon(), OstrelTooltipCopy::aboutButton),
      undoButton (gui::ButtonKind::iconRound, gui::Icons::getUndoIcon(), "Undo"),
      redoButton (gui::ButtonKind::iconRound, gui::Icons::getRedoIcon(), "Redo"),
      settingsButton (gui::ButtonKind::iconRound, gui::Icons::getCogIcon(), OstrelTooltipCopy::settingsButton),
      volumeControl (gui::Icons::getVolumeIcon(), OstrelTooltipCopy::masterVolume),
      bpmLabel (gui::TypefaceKind::button, "BPM", {}, juce::Justification::centredLeft),
      bpmSpinner (OstrelTooltipCopy::bpmSpinner),
      separators { gui::Separator (gui::ColourKind::control, 0), gui::Separator (gui::ColourKind::control, 0),
                   gui::Separator (gui::ColourKind::control, 0), gui::Separator (gui::ColourKind::control, 0) }
{
    connectedCubelsButton.setTooltip (OstrelTooltipCopy::globalAssign);
    hardwareControlButton.setClickingTogglesState (true);

    auto& fader = volumeControl.content;
    fader.label.setTypefaceKind (gui::TypefaceKind::body);
    fader.label.justification = juce::Justification::centredLeft;
    fader.fader.setTooltip (OstrelTooltipCopy::masterVolume);
    fader.iconColour = gui::ColourKind::buttonText;

    bpmSpinner.stepSize = 1.0;

    updateVolumeTheme();

    addAndMakeVisible (aboutButton);
    addAndMakeVisible (appNameLabels);
    addAndMakeVisible (connectedCubelsButton);
    addAndMakeVisible (hardwareControlButton);
    addAndMakeVisible (volumeControl);
    addAndMakeVisible (bpmLabel);
    addAndMakeVisible (bpmSpinner);
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
    addAndMakeVisible (settingsButton);
    for (auto& s : separators)
        addAndMakeVisible (s);
}

TopBarView::~TopBarView() = default;

void TopBarView::updateVolumeTheme()
{
    constexpr juce::uint32 volumeColour = 0xFF09D4EB;
    gui::setColours (volumeControl, { { gui::ColourKind::accent, juce::Colour (volumeColour) } });

    juce::Colour accent (volumeColour);
    if (auto scheme = getScheme<gui::ColourScheme>())
        accent = scheme->get (gui::ColourKind::accent);

    gui::setColours (volumeControl.content, { { gui::ColourKind::accent, accent },
                                              { gui::ColourKind::onControl, juce::Colour (volumeColour) } });
}

void TopBarView::lookAndFeelChanged()
{
    updateVolumeTheme();
}

void TopBarView::paint (juce::Graphics& g)
{
    if (auto scheme = getScheme<gui::ColourScheme>())
    {
        g.setColour (scheme->get (gui::ColourKind::divider));
        const auto b = getLocalBounds().toFloat();
        g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) * 0.5f);
    }
}

float TopBarView::getMaxContentDesiredHeight() const
{
    float result = 0.0f;
    auto consider = [&result] (const juce::Component& c, juce::Rectangle<float> desired) {
        if (c.isVisible())
            result = juce::jmax (result, desired.getHeight());
    };

    consider (aboutButton, aboutButton.getDesiredSize());
    consider (appNameLabels, appNameLabels.getDesiredSize());
    consider (connectedCubelsButton, connectedCubelsButton.getDesiredSize());
    consider (hardwareControlButton, hardwareControlButton.getDesiredSize());
    consider (undoButton, undoButton.getDesiredSize());
    consider (redoButton, redoButton.getDesiredSize());
    consider (bpmLabel, bpmLabel.getDesiredSize());
    consider (bpmSpinner, bpmSpinner.getDesiredSize());
    consider (settingsButton, settingsButton.getDesiredSize());
    return result;
}

juce::Rectangle<float> TopBarView::getDesiredSize() const
{
    return { 0.0f, 0.0f, -1.0f, getMaxContentDesiredHeight() + 12.0f };
}

void TopBarView::resized()
{
    juce::FlexBox box;

    box.items.add (centred (itemFor (aboutButton)));
    {
        auto item = centred (itemFor (appNameLabels));
        item.margin = juce::FlexItem::Margin (6.0f);
        box.items.add (item);
    }
    {
        juce::FlexItem grow;
        grow.flexGrow = 1.0f;
        grow.flexShrink = 1.0f;
        grow.flexBasis = 0.0f;
        grow.alignSelf = juce::FlexItem::AlignSelf::stretch;
        box.items.add (grow);
    }
    box.items.add (spacer (6.0f));
    box.items.add (centred (itemFor (hardwareControlButton)));
    box.items.add (centred (itemFor (connectedCubelsButton)));
    box.items.add (separatorItem (separators[0]));
    {
        const auto desired = volumeControl.getDesiredSize();
        juce::FlexItem item (volumeControl);
        item.alignSelf = juce::FlexItem::AlignSelf::center;
        item.flexGrow = 1000.0f;
        item.flexShrink = 1.0f;
        item.flexBasis = 0.0f;
        item.minWidth = 0.0f;
        item.maxWidth = volumeControl.content.getDesiredSize().getWidth();
        item.height = desired.getHeight();
        item.minHeight = 0.0f;
        box.items.add (item);
    }
    if (bpmSpinner.isVisible())
    {
        box.items.add (separatorItem (separators[1]));
        box.items.add (spacer (3.0f));
        box.items.add (centred (itemFor (bpmLabel)));
        box.items.add (spacer (6.0f));
        box.items.add (centred (itemFor (bpmSpinner)));
    }
    box.items.add (separatorItem (separators[2]));
    box.items.add (centred (itemFor (undoButton)));
    box.items.add (spacer (3.0f));
    box.items.add (centred (itemFor (redoButton)));
    box.items.add (separatorItem (separators[3]));
    box.items.add (centred (itemFor (settingsButton)));

    const int W = getWidth(), H = getHeight();
    const int pad = (H - (int) std::ceil (aboutButton.getDesiredSize().getHeight())) / 2;
    const int width = juce::jmax (0, juce::jmax (0, W - pad) - pad + 1);
    box.performLayout (juce::Rectangle<int> (pad, 0, width, H));
}
} // namespace kavi
