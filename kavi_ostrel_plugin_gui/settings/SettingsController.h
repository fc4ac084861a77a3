#pragma once

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_fetch/Future.h"
#include "kavi_fetch/Http.h"
#include "kavi_nexlo_api/AnalyticsConsent.h"
#include "kavi_nexlo_api/ProfileSource.h"
#include "kavi_ostrel_gui_framework/PageFrame.h"

#include "kavi_ostrel_plugin_gui/settings/SettingsViews.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kavi
{
class KeyboardState;
class OstrelPluginParameters;

/** The settings overlay's behaviour: binds the advanced switches, wires the
    buttons, fills the account box, downloads the avatar in the background
    and, when the plug-in has an audio device manager, builds the audio and
    MIDI page's controllers. Built afresh each time the overlay opens. */
class SettingsController : public gui::OverlayContentController
{
public:
    /** The web pages the overlay links to; settings of the build. */
    static const juce::String forumAddress;
    static const juce::String storeAddress;

    /** The largest avatar image accepted, in bytes. */

    /** `showWelcomeScreens` shows the welcome screens in place of this
        overlay (the navigator's onboarding overlay). */
    SettingsController (SettingsView& view, DeviceManager& deviceManager, KeyboardState& keyboardState, int numOutputChannels,
                        OstrelPluginParameters& parameters, nexlo::ProfileSource& profileSource,
                        future::LifetimeOwner& lifetimeOwner, Analytics& analytics, std::function<void()> showWelcomeScreens,
                        AnalyticsConsent& analyticsConsent = AnalyticsConsent::getInstance());
    ~SettingsController() override;

    /** Opens the address in the default browser; logs "web_redirect" when
        the browser was opened. */
    void launchWebsite (const juce::String& address);

    /** Starts the avatar download for the profile read at construction. */
    void loadUserProfile();

    /** The name shown for a user: the first character in upper case. */
    static juce::String getDisplayName (const juce::String& username);

    /** Fetches and decodes an avatar through the account library: a null
        image for anything but an https address answering 2xx with a
        decodable image within its size cap. Runs on a background thread. */
    static juce::Image downloadAvatar (const juce::URL& url);

    /** Replaceable for tests: opens a web address, true when it opened. */
    std::function<bool (const juce::String&)> browserLauncher = [] (const juce::String& address) {
        return juce::URL (address).launchInDefaultBrowser();
    };
    /** Replaceable for tests: the avatar download run on the task's thread. */
    static std::function<juce::Image (const juce::URL&)>& avatarDownloader();

    /** Replaceable for tests: starts the download task on a thread of its
        own and posts its result to the message thread. */
    using TaskStarter = std::function<std::future<void> (std::function<juce::Image()>, std::function<void (juce::Image)>)>;
    static TaskStarter& avatarTaskStarter();

    DeviceSettingsController* getDeviceSettingsController() const noexcept { return deviceSettingsController.get(); }

private:
    void installClickActions();
    void clearClickActions();
    void bindAnalyticsConsent();

    nexlo::ProfileSource& profileSource;
    future::LifetimeOwner& lifetimeOwner;
    Analytics& analytics;
    SettingsView& view;
    settings::TrackerBundle clickTrackers;
    std::unique_ptr<DeviceSettingsController> deviceSettingsController;
    settings::TrackerBundle toggleTrackers;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;

    std::function<void()> showWelcomeScreens;
    AnalyticsConsent& analyticsConsent;
    int consentListenerId = 0;
    std::optional<nexlo::UserProfile> profile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingsController)
    JUCE_DECLARE_NON_COPYABLE (SettingsController)
};
} // namespace kavi
