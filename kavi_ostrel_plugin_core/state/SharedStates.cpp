#include "kavi_ostrel_plugin_core/state/SharedStates.h"

namespace kavi
{
namespace
{
const juce::String productName { "Kavi Kelvane Rodev" };
}

//==============================================================================
const juce::String OnboardingOverlayState::showOnboardingId { "showOnboarding" };

OnboardingOverlayState::OnboardingOverlayState (juce::PropertiesFile& s)
    : settings (s), showOnboarding (s.getBoolValue (showOnboardingId, true))
{
}

//==============================================================================
int SharedInstanceState::lastInstanceIndex = 0;
juce::String SharedInstanceState::lastKnownRootNote;
juce::String SharedInstanceState::lastKnownScale;

juce::PropertiesFile::Options SharedInstanceState::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = ".shared";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support/KAVI/" + productName;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

namespace
{
template <typename Choice>
void alignChoice (juce::String& lastKnown, Choice& parameter, const std::function<juce::String (int)>& text)
{
    if (lastKnown.isEmpty())
    {
        lastKnown = text (parameter.getIndex());
        return;
    }

    // A text that is no choice gives -1, which the range clamps to the first choice.
    const int index = juce::jmax (0, parameter.choices.indexOf (lastKnown));
    if (index != parameter.getIndex())
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) index));
}
} // namespace

SharedInstanceState::SharedInstanceState (MPEConfigurationState& mpeConfiguration, params::Global& global)
    : settings (ProductFolders::getSharedSettingsFile(), getSettingsOptions())
{
    instanceIndex = ++lastInstanceIndex;

    if (juce::String (juce::PluginHostType().getHostDescription()).contains ("Ableton"))
    {
        mpeConfiguration.setMPEEnabled (false);
        mpeConfiguration.setLegacyFirstAndLastChannel (1, 1);
    }

    alignChoice (lastKnownRootNote, *global.root, [] (int i) { return Scales::rootAsString (static_cast<Scales::Root> (i)); });
    alignChoice (lastKnownScale, *global.scale, [] (int i) { return Scales::typeAsString (static_cast<Scales::Type> (i)); });

    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<Scales::Root>>> (
        *global.root, [] (Scales::Root root) { lastKnownRootNote = Scales::rootAsString (root); }, SendInitialUpdate::yes));
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<Scales::Type>>> (
        *global.scale, [] (Scales::Type type) { lastKnownScale = Scales::typeAsString (type); }, SendInitialUpdate::yes));
}

SharedInstanceState::~SharedInstanceState()
{
    settings.saveIfNeeded();
    attachments.clear();
}

//==============================================================================
const juce::Identifier PresetBrowserGUIState::tabId { "PresetBrowserGUIStateTab" };

PresetBrowserGUIState::PresetBrowserGUIState (gui::GUIState& g) : guiState (g)
{
    guiState.addPropertyListener (this, tabId);
}

PresetBrowserGUIState::~PresetBrowserGUIState()
{
    guiState.removePropertyListener (this, tabId);
}

int PresetBrowserGUIState::getTab() const
{
    return (int) guiState.state.getProperty (tabId, 0);
}

void PresetBrowserGUIState::setTab (int tab)
{
    guiState.state.setProperty (tabId, tab, nullptr);
}

void PresetBrowserGUIState::guiStatePropertyChanged (const juce::Identifier& property, const juce::var&)
{
    if (property == tabId)
        onTabChanged();
}
} // namespace kavi
