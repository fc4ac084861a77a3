#include "kavi_ostrel_plugin_gui/settings/SettingsViews.h"

#include "kavi_gui/Icons.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <cmath>

namespace kavi
{
namespace
{
using Flex = juce::FlexBox;

Flex makeBox (Flex::Direction direction)
{
    Flex box;
    box.flexDirection = direction;
    box.flexWrap = Flex::Wrap::noWrap;
    box.justifyContent = Flex::JustifyContent::flexStart;
    box.alignItems = Flex::AlignItems::stretch;
    return box;
}

juce::FlexItem sizedItem (juce::Component& c, const gui::DesiredSize& d)
{
    const auto size = d.getDesiredSize();
    return juce::FlexItem (size.getWidth(), size.getHeight(), c);
}

gui::Icon filledCentred (gui::Icon icon)
{
    icon.stroke = false;
    icon.placement = juce::RectanglePlacement::centred;
    return icon;
}

constexpr auto listButton = gui::ButtonKind (16);
constexpr int avatarSize = 50;
constexpr int textLeft = 82;
} // namespace

//==============================================================================
SettingsMainView::AccountInfo::AccountInfo()
    : background (gui::BackgroundKind (2), this),
      nameLabel (gui::TypefaceKind (2), {}, {}, juce::Justification::centredLeft),
      profileButton (gui::ButtonKind (15), "Go to profile", std::nullopt, OstrelTooltipCopy::goToProfile)
{
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (profileButton);
}

juce::Rectangle<int> SettingsMainView::AccountInfo::getAvatarBounds() const
{
    const auto w = getWidth(), h = getHeight();
    const auto x = w > 81 ? 16 : (w - avatarSize) / 2;
    const auto y = (h - avatarSize) / 2;
    return { x, y, avatarSize, avatarSize };
}

void SettingsMainView::AccountInfo::paintOverChildren (juce::Graphics& g)
{
    const auto area = getAvatarBounds().toFloat();
    juce::Graphics::ScopedSaveState state (g);
    juce::Path circle;
    circle.addRoundedRectangle (area, avatarSize / 2.0f);
    g.reduceClipRegion (circle);
    if (avatar.isValid())
        g.drawImage (avatar, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
}

void SettingsMainView::AccountInfo::resized()
{
    auto box = makeBox (Flex::Direction::column);
    box.items.add (juce::FlexItem().withFlex (1.0f));
    box.items.add (sizedItem (nameLabel, nameLabel).withAlignSelf (juce::FlexItem::AlignSelf::flexStart));
    box.items.add (sizedItem (profileButton, profileButton).withAlignSelf (juce::FlexItem::AlignSelf::flexStart));
    box.items.add (juce::FlexItem().withFlex (1.0f));
    box.performLayout (juce::Rectangle<int> (textLeft, 0, juce::jmax (0, getWidth() - textLeft), getHeight()));
}

juce::Rectangle<float> SettingsMainView::AccountInfo::getDesiredSize() const
{
    const auto width = juce::jmax (nameLabel.getDesiredSize().getWidth(), profileButton.getDesiredSize().getWidth()) + textLeft + 16.0f;
    return { 0.0f, 0.0f, width, 82.0f };
}

void SettingsMainView::Divider::paint (juce::Graphics& g)
{
    if (auto colours = getScheme<gui::ColourScheme>())
        g.fillAll (colours->get (gui::ColourKind::divider));
}

//==============================================================================
SettingsMainView::SettingsMainView()
    : profileButton (accountInfo.profileButton),
      deviceSettingsButton (listButton, "Audio & MIDI Settings", filledCentred (gui::Icons::getDeviceSettingsIcon()),
                            OstrelTooltipCopy::deviceSettingsButton),
      forumButton (listButton, "Visit the Forum", filledCentred (gui::Icons::getSupportIcon()), {}),
      storeButton (listButton, "Store", filledCentred (gui::Icons::getStoreIcon()), {}),
      advancedSettingsButton (listButton, "Advanced Settings", filledCentred (gui::Icons::getCogIcon()), {}),
      welcomeScreensButton (listButton, "Show Welcome Screens", filledCentred (gui::Icons::getKaviIcon()), {})
{
    addAndMakeVisible (accountInfo);
    for (auto& divider : dividers)
        addAndMakeVisible (divider);
    for (auto* button : getButtons())
        addAndMakeVisible (*button);
}

std::array<gui::Button*, 5> SettingsMainView::getButtons() noexcept
{
    return { &deviceSettingsButton, &forumButton, &storeButton, &advancedSettingsButton, &welcomeScreensButton };
}

std::array<const gui::Button*, 5> SettingsMainView::getButtons() const noexcept
{
    return { &deviceSettingsButton, &forumButton, &storeButton, &advancedSettingsButton, &welcomeScreensButton };
}

void SettingsMainView::resized()
{
    const auto rowHeight = forumButton.getDesiredSize().getHeight() + 16.0f;
    auto box = makeBox (Flex::Direction::column);
    box.items.add (sizedItem (accountInfo, accountInfo));

    const auto buttons = getButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (! buttons[i]->isVisible())
            continue;
        // Divider i - 1 always sits right above button i.
        if (i > 0)
        {
            juce::FlexItem line (dividers[i - 1]);
            line.height = 1.0f;
            line.minHeight = 1.0f;
            box.items.add (line);
        }
        box.items.add (juce::FlexItem (buttons[i]->getDesiredSize().getWidth(), rowHeight, *buttons[i]));
    }
    box.performLayout (getLocalBounds());
}

juce::Rectangle<float> SettingsMainView::getDesiredSize() const
{
    const auto account = accountInfo.getDesiredSize();
    auto width = account.getWidth();
    auto height = account.getHeight() + 4.0f;
    for (const auto* button : getButtons())
    {
        const auto size = button->getDesiredSize();
        width = juce::jmax (width, size.getWidth() + 16.0f);
        if (button->isVisible())
            height += size.getHeight() + 16.0f;
    }
    return { 0.0f, 0.0f, width, height };
}

//==============================================================================
SettingsSubView::Header::Header()
    : background (gui::BackgroundKind (2), this),
      backButton (gui::ButtonKind (8), filledCentred (gui::Icons::getLeftArrowWithLineIcon()), {}),
      title (gui::TypefaceKind (2), {}, {}, juce::Justification::centredLeft)
{
    addAndMakeVisible (backButton);
    addAndMakeVisible (title);
}

void SettingsSubView::Header::resized()
{
    const auto s = title.getDesiredSize().getHeight();
    auto box = makeBox (Flex::Direction::row);
    box.items.add (juce::FlexItem (s, s, backButton).withAlignSelf (juce::FlexItem::AlignSelf::center).withMargin (6.0f));
    box.items.add (sizedItem (title, title).withAlignSelf (juce::FlexItem::AlignSelf::center).withMargin (6.0f));
    box.performLayout (juce::Rectangle<int> (6, 0, juce::jmax (0, getWidth() - 12), getHeight()));
}

juce::Rectangle<float> SettingsSubView::Header::getDesiredSize() const
{
    const auto back = backButton.getDesiredSize();
    const auto text = title.getDesiredSize();
    return { 0.0f, 0.0f, back.getWidth() + text.getWidth() + 24.0f, juce::jmax (back.getHeight(), text.getHeight()) + 12.0f };
}

SettingsSubView::SettingsSubView()
{
    addAndMakeVisible (header);
    addAndMakeVisible (content);
}

void SettingsSubView::resized()
{
    const auto headerHeight = juce::jmin ((int) std::ceil (header.getDesiredSize().getHeight()), getHeight());
    auto area = getLocalBounds();
    header.setBounds (area.removeFromTop (headerHeight));
    content.setBounds (area);
}

void SettingsSubView::setContent (const juce::String& titleText, juce::Component& page)
{
    content.setContent (&page, false);
    header.title.setText (titleText);
    header.resized();
}

//==============================================================================
SettingsView::SettingsView()
{
    viewType = ViewType::main;
    addAndMakeVisible (mainView);
    addChildComponent (subView);
    deviceSettingsView.audioSettingsView.addSizeListener (this);
}

SettingsView::~SettingsView()
{
    deviceSettingsView.audioSettingsView.removeSizeListener (this);
}

void SettingsView::setViewType (ViewType type)
{
    viewType = type;
    notifyDesiredSizeChanged();
    mainView.setVisible (type == ViewType::main);
    subView.setVisible (type != ViewType::main);
    if (type == ViewType::audioAndMidi)
        subView.setContent ("Audio & MIDI Settings", deviceSettingsView);
    else if (type == ViewType::advanced)
        subView.setContent ("Advanced Settings", advancedSettingsView);
    resized();
}

void SettingsView::resized()
{
    mainView.setBounds (getLocalBounds());
    subView.setBounds (getLocalBounds());
}

juce::Rectangle<float> SettingsView::getDesiredSize() const
{
    const auto withHeader = [this] (juce::Rectangle<float> page) {
        const auto headerHeight = subView.header.getDesiredSize().getHeight();
        auto r = juce::Rectangle<float> (page.getX(), page.getY() - headerHeight / 2.0f, page.getWidth(), page.getHeight() + headerHeight);
        return r.withSize (juce::jmax (0.0f, r.getWidth()), juce::jmax (0.0f, r.getHeight()));
    };

    switch (viewType)
    {
        case ViewType::main:         return mainView.getDesiredSize();
        case ViewType::audioAndMidi: return withHeader (deviceSettingsView.getDesiredSize());
        case ViewType::advanced:     return withHeader (advancedSettingsView.getDesiredSize());
    }
    return { 0.0f, 0.0f, 200.0f, 200.0f };
}
} // namespace kavi
