#pragma once

#include "kavi_gui/Theme.h"

namespace kavi::gui
{
/** The themed panel behind a view: attached to a component it becomes the
    component's back-most child and follows its size. */
class Background : public ThemeHoldingComponent,
                   private juce::ComponentListener
{
public:
    Background (BackgroundKind kind, juce::Component* component);
    ~Background() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    BackgroundKind getKind() const noexcept { return kind; }
    const juce::Path& getShape() const noexcept { return shape; }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    BackgroundKind kind;
    juce::WeakReference<juce::Component> attachedComponent;
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Background)
};
} // namespace kavi::gui
