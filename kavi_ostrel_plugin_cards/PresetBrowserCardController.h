#pragma once

#include "kavi_ostrel_plugin_cards/PresetBrowserCard.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/state/SharedStates.h"
#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"
#include "kavi_preset_browser/BrowserController.h"

#include <memory>

namespace kavi
{
/** Brings the preset-browser card to life: the tabs choose between the kit
    and the part list, and a preset chosen in the list goes to the drum
    synth (kits) or to the selected pad (parts). The tab lives in the
    preset-browser GUI state; the browser's own controller is rebuilt for
    each tab. */
class PresetBrowserCardController : private PresetList::DataSource::Listener
{
public:
    enum Tab : int
    {
        kitsTab = 0,
        partsTab = 1
    };

    /** What the card needs in the drums desktop mode. */
    struct ModeRefs
    {
        PresetList::DataSource& synthDataSource;
        PresetList::DataSource& partDataSource;
        DrumPad::State& padState;
        SoundLibrary& soundLibrary;
        PresetBrowserGUIState& presetBrowserGUIState;
        PresetBrowser::BrowserView& browserView;
        juce::Button& kitsButton;
        juce::Button& partsButton;
    };

    /** The references of the card itself, for a caller that has the card. */
    static ModeRefs makeModeRefs (PresetList::DataSource& synthDataSource, PresetList::DataSource& partDataSource,
                                  DrumPad::State& padState, SoundLibrary& soundLibrary,
                                  PresetBrowserGUIState& presetBrowserGUIState, PresetBrowserCard& card);

    PresetBrowserCardController (SynthState& synthState,
                                 CubelsAssignmentState& assignmentState,
                                 PresetList::DataSource& synthPresetDataSource,
                                 params::Global& globalParameters,
                                 Analytics& analytics,
                                 PresetBrowserCard& card,
                                 ModeRefs refs);
    ~PresetBrowserCardController() override;

    /** The tab shown: the GUI state's, with anything but the parts tab read as kits. */
    Tab getShownTab() const noexcept { return shownTab; }
    /** The controller of the shown tab's list. */
    PresetBrowser::BrowserController* getBrowserController() const noexcept { return browserController.get(); }

private:
    void presetListDataUpdated() override;
    /** Rebuilds the browser's controller for the GUI state's tab. */
    void updateSelectedTab();
    /** Marks the preset in use in the list. */
    void showPresetInUse();
    PresetList::DataSource& getShownDataSource() const;

    SynthState& synthState;
    CubelsAssignmentState& assignmentState;
    PresetList::DataSource& synthPresetDataSource;
    params::Global& globalParameters;
    Analytics& analytics;
    PresetBrowserCard& card;
    ModeRefs refs;

    Tab shownTab = kitsTab;
    std::unique_ptr<PresetBrowser::BrowserController> browserController;
    std::vector<ScopedConnection> connections;
};
} // namespace kavi
