#pragma once

// The editor the host opens for one instance: background, page frame and
// the GUI dependency manager. Resizable from 820 x 700; its size is kept in
// the instance's GUI state ("windowSize") and so saved with the project.

#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"
#include "kavi_ostrel_gui_framework/PageFrame.h"
#include "kavi_nexlo_api/Analytics.h"

#include "kavi_gui/Background.h"

namespace kavi
{

namespace AnalyticsTrackers
{
/** Logs "window_resized" with the final size 600 ms after the last resize;
    the first size is never logged, pure moves never. */
class Resized : private juce::ComponentListener,
                private juce::Timer
{
public:
    Resized (Analytics& analytics, juce::Component& watched,
             const juce::String& eventName = "window_resized", const juce::String& valueName = "window_size");
    ~Resized() override;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    bool isWaiting() const { return isTimerRunning(); }

private:
    Analytics& analytics;
    juce::Component& watched;
    juce::String eventName, valueName;
    juce::Rectangle<int> previousBounds;
};
} // namespace AnalyticsTrackers

class OstrelPluginEditor : public juce::AudioProcessorEditor,
                           public juce::DragAndDropContainer,
                           private gui::GUIState::Listener
{
public:
    static constexpr int minimumWidth = 820;
    static constexpr int minimumHeight = 700;

    OstrelPluginEditor (juce::AudioProcessor& processor, CoreDependencyManager& core);
    ~OstrelPluginEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Sizes the editor from "windowSize", never below the minimum. */
    void restoreSizeFromGuiState();

    OstrelGUIDependencyManager& getGUIDependencies() { return *guiDependencyManager; }
    gui::PageFrame& getPageFrame() { return pageFrame; }

private:
    void guiStatePropertyChanged (const juce::Identifier& property, const juce::var& newValue) override;

    GUIState* guiState;
    gui::Background background;
    gui::PageFrame pageFrame;
    std::unique_ptr<OstrelGUIDependencyManager> guiDependencyManager;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<AnalyticsTrackers::Resized> resizedTracker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OstrelPluginEditor)
};
} // namespace kavi
