#include "kavi_ostrel_plugin_gui/settings/SettingsController.h"

#include "kavi_nexlo_api/AccountPages.h"
#include "kavi_nexlo_api/AvatarDownload.h"
#include "kavi_ostrel_gui_framework/CardAttachments.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"

#include <locale>
#include <memory>
#include <system_error>

#ifndef KAVI_FORUM_URL
 #define KAVI_FORUM_URL "https://www.kavi-audio.com/forum"
#endif
#ifndef KAVI_STORE_URL
 #define KAVI_STORE_URL "https://www.kavi-audio.com/kelvane-rodev"
#endif

namespace kavi
{
namespace
{
/** The upper-case form of any letter: the framework's mapping, else a
    Unicode-aware locale's when one is installed. */
juce::juce_wchar toUpperCase (juce::juce_wchar c)
{
    static const auto unicodeLocale = []() -> std::unique_ptr<std::locale> {
        for (const auto* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8", "UTF-8" })
        {
            try
            {
                return std::make_unique<std::locale> (name);
            }
            catch (const std::exception&)
            {
            }
        }
        return nullptr;
    }();

    const auto upper = juce::CharacterFunctions::toUpperCase (c);
    if (upper != c || unicodeLocale == nullptr)
        return upper;
    return (juce::juce_wchar) std::use_facet<std::ctype<wchar_t>> (*unicodeLocale).toupper ((wchar_t) c);
}
} // namespace

const juce::String SettingsController::forumAddress { KAVI_FORUM_URL };
const juce::String SettingsController::storeAddress { KAVI_STORE_URL };

std::function<juce::Image (const juce::URL&)>& SettingsController::avatarDownloader()
{
    static std::function<juce::Image (const juce::URL&)> downloader = &SettingsController::downloadAvatar;
    return downloader;
}

SettingsController::TaskStarter& SettingsController::avatarTaskStarter()
{
    static TaskStarter starter = [] (std::function<juce::Image()> task, std::function<void (juce::Image)> callback) {
        return future::getAsyncResultOnMainThread (std::move (task), std::move (callback));
    };
    return starter;
}

SettingsController::SettingsController (SettingsView& v, DeviceManager& deviceManager, KeyboardState& keyboardState, int numOutputChannels,
                                        OstrelPluginParameters& parameters, nexlo::ProfileSource& source, future::LifetimeOwner& owner,
                                        Analytics& a, std::function<void()> showWelcome, AnalyticsConsent& consent)
    : profileSource (source),
      lifetimeOwner (owner),
      analytics (a),
      view (v),
      clickTrackers (a),
      toggleTrackers (a),
      showWelcomeScreens (std::move (showWelcome)),
      analyticsConsent (consent)
{
    auto& advanced = view.advancedSettingsView;
    const auto bind = [this] (juce::AudioProcessorParameter* parameter, juce::Button& toggle) {
        if (parameter != nullptr)
            attachments.push_back (std::make_unique<ErasedAttachment<PluginToggleAttachment>> (*parameter, toggle, nullptr, false));
    };
    bind (parameters.drumsSynth.synthEnabled, advanced.synthEnabledItem.toggle);
    bind (parameters.global.syncToHost, advanced.hostSyncItem.toggle);
    bind (parameters.global.autoFilterByHardware, advanced.autoFilterItem.toggle);

    advanced.synthEnabledItem.setVisible (false);
    advanced.hostSyncItem.setVisible (true);
    advanced.autoFilterItem.setVisible (false);
    bindAnalyticsConsent();

    toggleTrackers.trackButtonToggledOnOrOff (advanced.synthEnabledItem.toggle, "synth_enabled", "synth_disabled");
    toggleTrackers.trackButtonToggledOnOrOff (advanced.hostSyncItem.toggle, "host_sync_toggle_on", "host_sync_toggle_off");

    installClickActions();

    auto& main = view.mainView;
    main.deviceSettingsButton.setVisible (deviceManager.getAudioDeviceManager() != nullptr);
    main.advancedSettingsButton.setVisible (true);

    if (profileSource.isSignedIn())
    {
        profile = profileSource.getProfile();
        main.accountInfo.nameLabel.setText (getDisplayName (profile->username));
        loadUserProfile();
    }

    if (deviceManager.getAudioDeviceManager() != nullptr)
        deviceSettingsController = std::make_unique<DeviceSettingsController> (deviceManager, keyboardState, numOutputChannels, analytics,
                                                                               view.deviceSettingsView);

    clickTrackers.trackButtonClicked (main.deviceSettingsButton, "audio_midi_settings_selected");
    clickTrackers.trackButtonClicked (main.profileButton, "go_to_profile_selected");

    main.resized();
}

SettingsController::~SettingsController()
{
    clearClickActions();
    masterReference.clear();
    if (consentListenerId != 0)
        analyticsConsent.removeListener (consentListenerId);
    view.advancedSettingsView.analyticsItem.toggle.onClick = nullptr;

    while (! attachments.empty())
        attachments.pop_back();
}

void SettingsController::installClickActions()
{
    auto& main = view.mainView;
    main.deviceSettingsButton.onClick = [this] { view.setViewType (SettingsView::ViewType::audioAndMidi); };
    main.advancedSettingsButton.onClick = [this] { view.setViewType (SettingsView::ViewType::advanced); };
    main.forumButton.onClick = [this] { launchWebsite (forumAddress); };
    main.storeButton.onClick = [this] { launchWebsite (storeAddress); };
    main.profileButton.onClick = [] { nexlo::openPage (nexlo::accountPage); };
    view.subView.header.backButton.onClick = [this] { view.setViewType (SettingsView::ViewType::main); };

    // Showing the welcome screens replaces (and so destroys) this overlay:
    // that happens after the click has run to its end, and only while the
    // overlay is still open.
    main.welcomeScreensButton.onClick = [weak = juce::WeakReference<SettingsController> (this), show = showWelcomeScreens] {
        juce::MessageManager::callAsync ([weak, show] {
            if (weak != nullptr && show)
                show();
        });
    };
}

void SettingsController::clearClickActions()
{
    auto& main = view.mainView;
    for (auto* button : main.getButtons())
        button->onClick = nullptr;
    main.profileButton.onClick = nullptr;
    view.subView.header.backButton.onClick = nullptr;
}

void SettingsController::bindAnalyticsConsent()
{
    auto& toggle = view.advancedSettingsView.analyticsItem.toggle;
    toggle.setClickingTogglesState (true);
    toggle.setToggleState (! analyticsConsent.isOptedOut(), juce::dontSendNotification);
    toggle.onClick = [this] { analyticsConsent.setOptedOut (! view.advancedSettingsView.analyticsItem.toggle.getToggleState()); };

    consentListenerId = analyticsConsent.addListener ([weak = juce::WeakReference<SettingsController> (this)] (bool optedOut) {
        juce::MessageManager::callAsync ([weak, optedOut] {
            if (weak != nullptr)
                weak->view.advancedSettingsView.analyticsItem.toggle.setToggleState (! optedOut, juce::dontSendNotification);
        });
    });
    view.advancedSettingsView.analyticsItem.setVisible (true);
}

void SettingsController::launchWebsite (const juce::String& address)
{
    if (browserLauncher && browserLauncher (address))
        settings::logEvent (analytics, "web_redirect", { settings::textPair ("url", address) });
}

juce::String SettingsController::getDisplayName (const juce::String& username)
{
    if (username.isEmpty())
        return {};
    return juce::String::charToString (toUpperCase (username[0])) + username.substring (1);
}

void SettingsController::loadUserProfile()
{
    if (! profile.has_value())
        return;

    const auto url = profile->avatarUrl;
    juce::WeakReference<SettingsController> weak (this);
    auto downloader = avatarDownloader();

    try
    {
        auto task = avatarTaskStarter() ([url, downloader] { return downloader ? downloader (url) : juce::Image(); },
                                         [weak] (juce::Image image) {
                                             if (auto* controller = weak.get())
                                             {
                                                 auto& box = controller->view.mainView.accountInfo;
                                                 box.avatar = image;
                                                 box.repaint();
                                             }
                                         });
        lifetimeOwner.add (std::move (task));
    }
    catch (const std::system_error& e)
    {
        juce::Logger::writeToLog ("Settings: the avatar download could not start: " + juce::String (e.what()));
    }
}

juce::Image SettingsController::downloadAvatar (const juce::URL& url)
{
    return nexlo::downloadAvatar (url);
}
} // namespace kavi
