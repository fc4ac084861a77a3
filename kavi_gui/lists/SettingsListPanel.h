#pragma once

#include "kavi_gui/Label.h"
#include "kavi_gui/lists/ListPanel.h"

namespace kavi
{
/** The rounded list box of the settings pages. */
class SettingsListPanel : public gui::ThemeHoldingComponent
{
public:
    /** One row of text; selected rows show an enabled label on a lighter fill. */
    class Item : public gui::SelectableItem,
                 public gui::DesiredFlexItem,
                 private gui::ThemeHolder
    {
    public:
        Item (const juce::String& text, bool initiallySelected);

        bool isSelected() const override { return selected; }
        void setSelected (bool shouldBeSelected) override;
        juce::FlexItem getFlexItem() const override;
        void paint (juce::Graphics&) override;
        void resized() override;

        gui::Label label;

    private:
        bool selected = false;
        gui::ColourKind backgroundColourKinds[2] { gui::ColourKind::item, gui::ColourKind::control };
    };

    explicit SettingsListPanel (gui::SelectionType type);

    gui::SelectableListPanel<Item>& getSelectableListPanel() noexcept { return panel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    gui::SelectableListPanel<Item> panel;
};
} // namespace kavi
