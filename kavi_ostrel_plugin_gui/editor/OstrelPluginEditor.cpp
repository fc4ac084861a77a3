#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"

#include "kavi_ostrel_gui_framework/AnalyticsTrackers.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
namespace AnalyticsTrackers
{
Resized::Resized (Analytics& a, juce::Component& c, const juce::String& event, const juce::String& value)
    : analytics (a), watched (c), eventName (event), valueName (value)
{
    watched.addComponentListener (this);
}

Resized::~Resized()
{
    stopTimer();
    watched.removeComponentListener (this);
}

void Resized::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        startTimer (600);
}

void Resized::timerCallback()
{
    stopTimer();
    const int W = watched.getWidth(), H = watched.getHeight();

    if (previousBounds.getWidth() > 0 && previousBounds.getHeight() > 0)
        ValueChangeTracker ({ analytics }, eventName, valueName).logValueChange (juce::String (W) + "x" + juce::String (H));

    previousBounds = { 0, 0, W, H };
}
} // namespace AnalyticsTrackers

//==============================================================================
OstrelPluginEditor::OstrelPluginEditor (juce::AudioProcessor& processor, CoreDependencyManager& core)
    : juce::AudioProcessorEditor (processor),
      guiState (&core.state.guiState),
      background (gui::BackgroundKind::page, this)
{
    guiDependencyManager = std::make_unique<OstrelGUIDependencyManager> (core, pageFrame);
    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    resizedTracker = std::make_unique<AnalyticsTrackers::Resized> (core.analytics, *this);

    addAndMakeVisible (pageFrame);
    setConstrainer (&constrainer);
    setResizable (true, true);
    restoreSizeFromGuiState();
    setOpaque (true);
    guiState->addPropertyListener (this, ids::GUIState::windowSize);
}

OstrelPluginEditor::~OstrelPluginEditor()
{
    guiState->removePropertyListener (this, ids::GUIState::windowSize);
    guiState->state.setProperty (ids::GUIState::windowSize, juce::Rectangle<int> (0, 0, getWidth(), getHeight()).toString(), nullptr);

    masterReference.clear();
    resizedTracker.reset();
    // The navigator lets go of its anchor before the views are destroyed.
    guiDependencyManager->navigator.forgetOverlayAdjacentComponent();
    guiDependencyManager.reset();
    setConstrainer (nullptr);
}

void OstrelPluginEditor::resized()
{
    pageFrame.setBounds (getLocalBounds());
}

void OstrelPluginEditor::restoreSizeFromGuiState()
{
    const auto saved = juce::Rectangle<int>::fromString (guiState->state.getProperty (ids::GUIState::windowSize).toString());
    setBounds (getX(), getY(), juce::jmax (saved.getWidth(), minimumWidth), juce::jmax (saved.getHeight(), minimumHeight));
}

void OstrelPluginEditor::guiStatePropertyChanged (const juce::Identifier& property, const juce::var&)
{
    if (property == ids::GUIState::windowSize)
        restoreSizeFromGuiState();
}
} // namespace kavi
