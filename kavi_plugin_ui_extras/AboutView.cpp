#include "kavi_plugin_ui_extras/AboutView.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_gui_framework/EditorTexts.h"
#include "kavi_plugin_ui_extras/GeneratedArt.h"

#include <cmath>

namespace kavi
{
namespace
{
constexpr const char* productName = "Kavi Kelvane Rodev";

juce::Image imageFrom (BinaryAssets::PngData png)
{
    if (png.data == nullptr)
        return {};
    return juce::ImageCache::getFromMemory (png.data, png.size);
}

juce::FlexItem atDesiredSize (juce::Component& c, const gui::DesiredSize& d)
{
    const auto size = d.getDesiredSize();
    return juce::FlexItem (size.getWidth(), size.getHeight(), c).withFlex (0.0f, 1.0f);
}

juce::FlexItem spacer (float grow)
{
    return juce::FlexItem().withFlex (grow, 1.0f, 0.0f).withAlignSelf (juce::FlexItem::AlignSelf::stretch);
}
} // namespace

//==============================================================================
BigAppName::BigAppName()
    : prefixLabel (gui::TypefaceKind::largeTitle, AppNameLabels::appNamePrefix.toUpperCase(), {}, juce::Justification::centredLeft),
      suffixLabel (gui::TypefaceKind::largeBody, getAppNameSuffix().toUpperCase(), {}, juce::Justification::centredLeft)
{
    suffixLabel.colourKind = gui::ColourKind::contrastSoft;
    suffixLabel.repaint();
    addAndMakeVisible (prefixLabel);
    addAndMakeVisible (suffixLabel);
}

juce::String BigAppName::getAppNameSuffix (const juce::String& name)
{
    const int index = name.indexOfIgnoreCase (AppNameLabels::appNamePrefix);
    if (index < 0)
        return name;
    return name.substring (index + AppNameLabels::appNamePrefix.length());
}

void BigAppName::resized()
{
    const int w = getWidth(), h = getHeight();
    const int wp = juce::jmin ((int) std::ceil (prefixLabel.getDesiredSize().getWidth()), w);
    prefixLabel.setBounds (0, 0, wp, h);
    suffixLabel.setBounds (wp, 0, w - wp, h);
}

juce::Rectangle<float> BigAppName::getDesiredSize() const
{
    return { 0.0f, 0.0f, prefixLabel.getDesiredSize().getWidth() + suffixLabel.getDesiredSize().getWidth(),
             prefixLabel.getDesiredSize().getHeight() };
}

//==============================================================================
VersionInfoComponent::VersionInfoComponent()
    : versionLabel (gui::TypefaceKind::label, VersionInfo::versionString, {}, juce::Justification::centred),
      buildLabel (gui::TypefaceKind::body, VersionInfo::buildString, {}, juce::Justification::centred),
      copyButton (gui::ButtonKind::text, "Copy version info to clipboard", std::nullopt, {})
{
    buildLabel.setEnabled (false);
    fade.currentValue = 1.0f;
    fade.startValue = fade.endValue = 0.0f;
    fade.duration = 0;
    fade.finished = true;
    fade.easingFunction = gui::easing::quinticEaseOut;
    fade.onUpdate = [this] (double v) { applyFade ((float) v); };

    addAndMakeVisible (versionLabel);
    addAndMakeVisible (buildLabel);
    addAndMakeVisible (copyButton);
    copyButton.addMouseListener (this, true);
    copyButton.onClick = [] { juce::SystemClipboard::copyTextToClipboard (getCopyText()); };
    applyFade (fade.currentValue);
}

VersionInfoComponent::~VersionInfoComponent()
{
    fade.stopTimer();
    copyButton.removeMouseListener (this);
    copyButton.onClick = nullptr;
}

juce::String VersionInfoComponent::getCopyText()
{
    return juce::String (productName) + " " + VersionInfo::versionString + ", " + VersionInfo::buildString;
}

void VersionInfoComponent::applyFade (float v)
{
    versionLabel.setAlpha (v * v * v);
    buildLabel.setAlpha (v * v * v);
    copyButton.setAlpha (1.0f - v);
}

void VersionInfoComponent::fadeTo (float target)
{
    fade.startValue = fade.currentValue;
    fade.endValue = target;
    fade.startTime = fade.clock();
    fade.duration = 1000;
    fade.finished = (fade.currentValue == target);
    if (! fade.finished)
        fade.startTimer (16);
    else if (fade.onFinished)
        fade.onFinished();
}

void VersionInfoComponent::mouseEnter (const juce::MouseEvent&) { fadeTo (0.0f); }
void VersionInfoComponent::mouseExit (const juce::MouseEvent&)  { fadeTo (1.0f); }

void VersionInfoComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    copyButton.setBounds (0, 0, w, h);
    const int h1 = juce::jmin ((int) std::ceil (versionLabel.getDesiredSize().getHeight()), h);
    versionLabel.setBounds (0, 0, w, h1);
    const int h2 = juce::jmin ((int) std::ceil (buildLabel.getDesiredSize().getHeight()), h - h1);
    buildLabel.setBounds (0, h - h2, w, h2);
}

juce::Rectangle<float> VersionInfoComponent::getDesiredSize() const
{
    const auto v = versionLabel.getDesiredSize(), b = buildLabel.getDesiredSize(), c = copyButton.getDesiredSize();
    return { 0.0f, 0.0f, juce::jmax (v.getWidth(), b.getWidth(), c.getWidth()),
             juce::jmax (v.getHeight() + b.getHeight() + 10.0f, c.getHeight()) };
}

//==============================================================================
AboutView::BgImageComponent::BgImageComponent() : image (imageFrom (BinaryAssets::getAboutPicture())) {}

void AboutView::BgImageComponent::paint (juce::Graphics& g)
{
    juce::Path clip;
    clip.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), 12.0f, 12.0f, true, true, true, true);
    g.reduceClipRegion (clip);
    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, false);
}

AboutView::CreatedByItems::CreatedByItems()
    : createdWithLabel (gui::TypefaceKind::body, "Created with ", {}, juce::Justification::centred),
      rightsLabel (gui::TypefaceKind::body, " - all rights reserved by the makers of Kavi", {}, juce::Justification::centred),
      juceButton (gui::ButtonKind::text, "JUCE", std::nullopt, {})
{
    createdWithLabel.setEnabled (false);
    rightsLabel.setEnabled (false);
    addAndMakeVisible (createdWithLabel);
    addAndMakeVisible (rightsLabel);
    addAndMakeVisible (juceButton);
}

void AboutView::CreatedByItems::resized()
{
    const int w = getWidth(), h = getHeight();
    const int w1 = juce::jmin ((int) std::ceil (createdWithLabel.getDesiredSize().getWidth()), w);
    createdWithLabel.setBounds (0, 0, w1, h);
    const int w2 = juce::jmin ((int) std::ceil (rightsLabel.getDesiredSize().getWidth()), w - w1);
    rightsLabel.setBounds (w - w2, 0, w2, h);
    juceButton.setBounds (w1, 0, w - w1 - w2, h);
}

juce::Rectangle<float> AboutView::CreatedByItems::getDesiredSize() const
{
    float textWidth = 0.0f;
    if (auto scheme = getScheme<gui::TypefaceScheme>())
    {
        const auto& typeface = scheme->get (gui::TypefaceKind::button);
        textWidth = typeface.font.getStringWidthFloat (typeface.apply (juceButton.text));
    }
    return { 0.0f, 0.0f,
             createdWithLabel.getDesiredSize().getWidth() + rightsLabel.getDesiredSize().getWidth() + textWidth + 6.0f,
             juceButton.getDesiredSize().getHeight() };
}

//==============================================================================
AboutView::AboutView()
    : background (gui::BackgroundKind::card, this),
      logo (imageFrom (BinaryAssets::getLogo())),
      messageLabel (gui::TypefaceKind::body,
                    "We hope you enjoy using Kavi Kelvane Rodev.\nWe would love your feedback, so if you have any\n"
                    "questions or comments please check out the\n",
                    {}, juce::Justification::centred),
      forumLabel (gui::TypefaceKind::body, "forum found ", {}, juce::Justification::centred),
      periodLabel (gui::TypefaceKind::body, ".", {}, juce::Justification::centred),
      signOffLabel (gui::TypefaceKind::body, "Thank you, from everyone at Kavi", {}, juce::Justification::centred),
      forumLinkButton (gui::ButtonKind::hyperlink, "here", std::nullopt, {})
{
    background.setVisible (false);
    messageLabel.setLineMode (gui::Label::LineMode::multiLine);
    messageLabel.repaint();

    for (juce::Component* c : std::initializer_list<juce::Component*> { &bgImage, &logo, &appName, &createdByItems, &messageLabel,
                                                                        &forumLabel, &periodLabel, &signOffLabel,
                                                                        &forumLinkButton, &versionInfo })
        addAndMakeVisible (c);
}

AboutView::~AboutView() = default;

juce::Rectangle<int> AboutView::getShadowBounds() const
{
    return { 0, 64, getWidth(), juce::jmax (0, getHeight() - 64) };
}

void AboutView::resized()
{
    const int w = getWidth(), h = getHeight();
    bgImage.setBounds (0, 64, w, juce::jmax (0, h - 64));

    const float w48 = (float) juce::jmax (0, w - 48);
    const float h24 = (float) juce::jmax (0, juce::jmax (0, h) - 24);

    juce::FlexBox row;
    row.items.add (atDesiredSize (forumLabel, forumLabel));
    row.items.add (atDesiredSize (forumLinkButton, forumLinkButton));
    row.items.add (atDesiredSize (periodLabel, periodLabel));

    const float messageHeight = messageLabel.getRequiredHeightForLines (messageLabel.getOptimalNumLines (w48));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.alignItems = juce::FlexBox::AlignItems::center;
    column.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    column.items.add (juce::FlexItem (150.0f, 150.0f, logo).withMinWidth (150.0f).withMinHeight (150.0f));
    column.items.add (spacer (0.1f));
    column.items.add (atDesiredSize (appName, appName));
    column.items.add (spacer (0.1f));
    column.items.add (atDesiredSize (versionInfo, versionInfo));
    column.items.add (spacer (0.1f));
    column.items.add (atDesiredSize (createdByItems, createdByItems));
    column.items.add (spacer (0.2f));
    column.items.add (juce::FlexItem (w48, messageHeight, messageLabel).withMinWidth (w48).withMinHeight (messageHeight));
    const float rowWidth = forumLabel.getDesiredSize().getWidth() + forumLinkButton.getDesiredSize().getWidth()
                           + periodLabel.getDesiredSize().getWidth();
    column.items.add (juce::FlexItem (rowWidth, forumLabel.getDesiredSize().getHeight(), row)
                          .withAlignSelf (juce::FlexItem::AlignSelf::center));
    column.items.add (spacer (0.1f));
    column.items.add (atDesiredSize (signOffLabel, signOffLabel));
    column.items.add (spacer (0.1f));

    column.performLayout (juce::Rectangle<float> (24.0f, 0.0f, w48, h24));
}

//==============================================================================
const juce::String AboutController::forumUrl { "https://forum.kavi-instruments.com/" };
const juce::String AboutController::juceUrl { "https://juce.com/" };

AboutController::AboutController (AboutView& v, Analytics& a, UrlLauncher& l) : analytics (a), view (v), launcher (l)
{
    view.forumLinkButton.onClick = [this] { launchWebsite (forumUrl); };
    view.createdByItems.juceButton.onClick = [this] { launchWebsite (juceUrl); };
}

AboutController::~AboutController()
{
    view.forumLinkButton.onClick = nullptr;
    view.createdByItems.juceButton.onClick = nullptr;
}

bool AboutController::launchWebsite (const juce::String& url)
{
    if (! launcher.openInBrowser (url))
        return false;

    AnalyticsImpl::NameValuePair pair;
    pair.name = "url";
    pair.value.text = url;
    analytics.logEvent ("web_redirect", { pair }, {});
    return true;
}
} // namespace kavi
