#include "kavi_ostrel_plugin_gui/settings/HardwareSettings.h"

#include "kavi_gui/Icons.h"

namespace kavi
{
HardwareSettingsView::HardwareSettingsView()
    : title (gui::TypefaceKind (2), "Note Configuration", {}, juce::Justification::centredLeft),
      closeButton (gui::ButtonKind (8), gui::Icons::getCloseIcon(), {})
{
    addAndMakeVisible (title);
    addAndMakeVisible (noteSettingsView);
    addAndMakeVisible (closeButton);
    noteSettingsView.addSizeListener (this);
}

HardwareSettingsView::~HardwareSettingsView()
{
    noteSettingsView.removeSizeListener (this);
}

juce::Rectangle<float> HardwareSettingsView::getDesiredSize() const
{
    return { 0.0f, 0.0f, 300.0f, noteSettingsView.getDesiredSize().getHeight() + title.getDesiredSize().getHeight() + 24.0f };
}

void HardwareSettingsView::resized()
{
    using Flex = juce::FlexBox;
    const auto makeBox = [] (Flex::Direction direction) {
        Flex box;
        box.flexDirection = direction;
        box.flexWrap = Flex::Wrap::noWrap;
        box.justifyContent = Flex::JustifyContent::flexStart;
        box.alignContent = Flex::AlignContent::stretch;
        box.alignItems = Flex::AlignItems::stretch;
        return box;
    };

    const auto titleSize = title.getDesiredSize();
    const auto h = titleSize.getHeight();
    const auto s = 0.6f * h;

    auto row = makeBox (Flex::Direction::row);
    row.items.add (juce::FlexItem (titleSize.getWidth(), h, title));
    row.items.add (juce::FlexItem().withFlex (1.0f));
    row.items.add (juce::FlexItem (s, s, closeButton).withWidth (s).withHeight (s));

    auto column = makeBox (Flex::Direction::column);
    juce::FlexItem rowItem (row);
    rowItem.minHeight = h;
    column.items.add (rowItem.withMargin (6.0f));
    const auto noteSize = noteSettingsView.getDesiredSize();
    column.items.add (juce::FlexItem (noteSize.getWidth(), noteSize.getHeight(), noteSettingsView).withMargin (6.0f));

    auto bounds = getLocalBounds().toFloat().reduced (6.0f);
    column.performLayout (bounds.withSize (juce::jmax (0.0f, bounds.getWidth()), juce::jmax (0.0f, bounds.getHeight())));
}

//==============================================================================
HardwareSettingsController::HardwareSettingsController (HardwareSettingsView& v, MPEConfigurationState& mpeConfiguration,
                                                        KeyboardState& keyboardState, CubelsAssignmentState& assignments,
                                                        Analytics& analytics)
    : view (v), noteSettingsController (mpeConfiguration, keyboardState, assignments, analytics, view.noteSettingsView)
{
    // Closing destroys this controller and its view: that happens after the
    // click has run to its end.
    view.closeButton.onClick = [weak = juce::WeakReference<HardwareSettingsController> (this)] {
        juce::MessageManager::callAsync ([weak] {
            if (auto* controller = weak.get())
                controller->requestDismissal();
        });
    };
}

HardwareSettingsController::~HardwareSettingsController()
{
    view.closeButton.onClick = nullptr;
    masterReference.clear();
}
} // namespace kavi
