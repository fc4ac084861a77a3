#include "kavi_ostrel_plugin_cards/PresetBrowserCardController.h"

namespace kavi
{
namespace
{
struct TabSettings
{
    PresetBrowser::BrowserController::BrowserToolTips toolTips;
    juce::String presetKindName;
    juce::String analyticsPrefix;
};

TabSettings settingsFor (PresetBrowserCardController::Tab tab)
{
    if (tab == PresetBrowserCardController::partsTab)
        return { { "Find that exact part by searching here", "Select here to select a random part from the filtered list" }, "part", "part" };
    return { { "Find that exact kit by searching here", "Select here to select a random kit from the filtered list" }, "kit", "kit" };
}
} // namespace

PresetBrowserCardController::ModeRefs PresetBrowserCardController::makeModeRefs (PresetList::DataSource& synthDataSource,
                                                                                PresetList::DataSource& partDataSource,
                                                                                DrumPad::State& padState,
                                                                                SoundLibrary& soundLibrary,
                                                                                PresetBrowserGUIState& presetBrowserGUIState,
                                                                                PresetBrowserCard& card)
{
    return { synthDataSource, partDataSource, padState, soundLibrary, presetBrowserGUIState,
             card.browserView, card.header.kitsButton, card.header.partsButton };
}

PresetBrowserCardController::PresetBrowserCardController (SynthState& synth,
                                                          CubelsAssignmentState& assignments,
                                                          PresetList::DataSource& synthPresets,
                                                          params::Global& global,
                                                          Analytics& analyticsService,
                                                          PresetBrowserCard& browserCard,
                                                          ModeRefs modeRefs)
    : synthState (synth),
      assignmentState (assignments),
      synthPresetDataSource (synthPresets),
      globalParameters (global),
      analytics (analyticsService),
      card (browserCard),
      refs (modeRefs)
{
    refs.kitsButton.onClick = [this] { refs.presetBrowserGUIState.setTab (kitsTab); };
    refs.partsButton.onClick = [this] { refs.presetBrowserGUIState.setTab (partsTab); };
    card.header.clearAllFiltersButton.onClick = [this] { getShownDataSource().clearAllFilters(); };

    connections.emplace_back (refs.presetBrowserGUIState.onTabChanged.connect ([this] { updateSelectedTab(); }));
    connections.emplace_back (synthState.onPresetChanged.connect ([this] (const Preset&) {
        if (shownTab == kitsTab)
            showPresetInUse();
    }));
    connections.emplace_back (refs.padState.onSelectedPadChanged.connect ([this] {
        if (shownTab == partsTab)
            showPresetInUse();
    }));
    connections.emplace_back (refs.padState.onSelectedPadPresetChanged.connect ([this] (const Preset&) {
        if (shownTab == partsTab)
            showPresetInUse();
    }));

    refs.synthDataSource.addListener (this);
    if (&refs.partDataSource != &refs.synthDataSource)
        refs.partDataSource.addListener (this);

    updateSelectedTab();
}

PresetBrowserCardController::~PresetBrowserCardController()
{
    refs.synthDataSource.removeListener (this);
    refs.partDataSource.removeListener (this);
    refs.kitsButton.onClick = nullptr;
    refs.partsButton.onClick = nullptr;
    card.header.clearAllFiltersButton.onClick = nullptr;
    connections.clear();
    browserController.reset();
}

PresetList::DataSource& PresetBrowserCardController::getShownDataSource() const
{
    return shownTab == partsTab ? refs.partDataSource : refs.synthDataSource;
}

void PresetBrowserCardController::presetListDataUpdated()
{
    showPresetInUse();
}

void PresetBrowserCardController::updateSelectedTab()
{
    // Anything stored but the parts tab (an old or damaged state) shows the kits.
    shownTab = refs.presetBrowserGUIState.getTab() == partsTab ? partsTab : kitsTab;

    refs.kitsButton.setToggleState (shownTab == kitsTab, juce::dontSendNotification);
    refs.partsButton.setToggleState (shownTab == partsTab, juce::dontSendNotification);

    // The old tab's controller goes first: the view is shared by both tabs.
    browserController.reset();

    const auto settings = settingsFor (shownTab);
    std::function<void (const Preset&)> onPresetSelected;
    if (shownTab == kitsTab)
        onPresetSelected = [this] (const Preset& preset) {
            if (preset.uid.isNotEmpty() && preset.uid != synthState.getSynthPresetUid())
                synthState.setSynthPreset (preset);
        };
    else
        onPresetSelected = [this] (const Preset& preset) {
            auto& pads = refs.padState;
            if (preset.uid.isEmpty() || ! juce::isPositiveAndBelow (pads.selectedPad, (int) pads.pads.size()))
                return;
            if (pads.pads[(size_t) pads.selectedPad].preset.uid != preset.uid)
                pads.setPadPreset (pads.selectedPad, preset);
        };

    browserController = std::make_unique<PresetBrowser::BrowserController> (refs.soundLibrary, getShownDataSource(), refs.browserView, analytics,
                                                                            PresetBrowser::BrowserController::ShowSoundpacks::no, settings.toolTips,
                                                                            settings.presetKindName, onPresetSelected, settings.analyticsPrefix);

    // The quick filter narrows the part list only.
    refs.browserView.showFilterSelector = shownTab == partsTab;
    refs.browserView.applyVisibility();
    refs.browserView.listWithHeader.resized();

    browserController->listController.setTagKind (shownTab == partsTab ? std::optional<PresetList::ListItem::TagKind> (PresetList::ListItem::TagKind::instrumentType)
                                                                       : std::nullopt);
    showPresetInUse();
}

void PresetBrowserCardController::showPresetInUse()
{
    if (browserController == nullptr)
        return;

    Preset inUse;
    if (shownTab == kitsTab)
    {
        const auto uid = synthState.getSynthPresetUid();
        if (uid.isEmpty())
            return;
        inUse = refs.soundLibrary.getPresetWithUid (uid);
    }
    else
    {
        auto& pads = refs.padState;
        if (! juce::isPositiveAndBelow (pads.selectedPad, (int) pads.pads.size()))
            return;
        inUse = pads.pads[(size_t) pads.selectedPad].preset;
    }

    if (inUse.uid.isNotEmpty())
        browserController->listController.selectPreset (inUse);
}
} // namespace kavi
