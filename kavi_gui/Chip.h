#pragma once

#include "kavi_gui/Theme.h"

namespace kavi::gui
{
/** Identifiers of the kit's chip lists. */
namespace ids
{
inline const juce::Identifier Chip { "Chip" };
inline const juce::Identifier ChipList { "ChipList" };
inline const juce::Identifier toggleState { "toggleState" };
inline const juce::Identifier labelText { "labelText" };
inline const juce::Identifier tooltipText { "tooltipText" };
} // namespace ids

/** A toggle button with a label, drawn by the chip style of its kind. */
class Chip : public juce::Button,
             public Themeable<Chip, ChipKind>,
             public DesiredSize
{
public:
    Chip (ChipKind kind, const juce::String& labelText, const juce::String& tooltip);

    juce::Rectangle<float> getDesiredSize() const override;

    juce::Value label;
    ChipKind kind;

protected:
    void paintButton (juce::Graphics&, bool, bool) override;
};
} // namespace kavi::gui
