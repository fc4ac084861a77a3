#include <gtest/gtest.h>

#include "tests/support/BareProcessor.h"
#include "tests/support/FixedMPEConfigurationState.h"

#include "kavi_nexlo_api/AccountPages.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_ostrel_plugin_gui/settings/HardwareSettings.h"
#include "kavi_ostrel_plugin_gui/settings/SettingsController.h"
#include "kavi_ostrel_plugin_gui/settings/tests/SettingsTestSupport.h"

#include <atomic>
#include <future>
#include <system_error>

using namespace kavi;
using namespace kavi::settings::test;

namespace
{
nexlo::UserProfile makeProfile (const juce::String& username, const juce::String& avatar)
{
    juce::DynamicObject::Ptr json (new juce::DynamicObject());
    json->setProperty ("id", "42");
    json->setProperty ("username", username);
    json->setProperty ("avatar_url", avatar);
    return nexlo::UserProfile (juce::var (json.get()));
}

juce::Image redImage (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), juce::Colours::red);
    return image;
}

/** Replaces the avatar download for one test. */
struct ScopedDownloader
{
    explicit ScopedDownloader (std::function<juce::Image (const juce::URL&)> fake) : saved (SettingsController::avatarDownloader())
    {
        SettingsController::avatarDownloader() = std::move (fake);
    }
    ~ScopedDownloader() { SettingsController::avatarDownloader() = saved; }
    std::function<juce::Image (const juce::URL&)> saved;
};

struct SettingsFixture : testing::Test
{
    std::unique_ptr<SettingsController> makeController (int numOutputChannels = 2)
    {
        auto controller = std::make_unique<SettingsController> (*view, deviceManager, keyboardState, numOutputChannels, parameters, profiles,
                                                                lifetimeOwner, analytics, [this] { ++welcomeShown; }, consent);
        controller->browserLauncher = [this] (const juce::String& address) {
            launched.add (address);
            return browserOpens;
        };
        return controller;
    }

    void TearDown() override { pumpMessages (50); }

    kavi::test::BareProcessor processor;
    juce::UndoManager undoManager;
    OstrelPluginParameters parameters { processor, undoManager };
    DeviceManager deviceManager;
    KeyboardState keyboardState { deviceManager };
    nexlo::ProfileSource profiles;
    future::LifetimeOwner lifetimeOwner;
    RecordingAnalytics analytics;
    juce::TemporaryFile consentFile { ".settings" };
    AnalyticsConsent consent { consentFile.getFile() };
    std::unique_ptr<SettingsView> view = std::make_unique<SettingsView>();
    int welcomeShown = 0;
    juce::StringArray launched;
    bool browserOpens = true;
};
} // namespace

TEST_F (SettingsFixture, InsideAPluginHostTheDevicePageIsUnreachable)
{
    auto controller = makeController();
    EXPECT_FALSE (view->mainView.deviceSettingsButton.isVisible());
    EXPECT_TRUE (view->mainView.advancedSettingsButton.isVisible());
    EXPECT_EQ (controller->getDeviceSettingsController(), nullptr);

    auto& advanced = view->advancedSettingsView;
    EXPECT_FALSE (advanced.synthEnabledItem.isVisible());
    EXPECT_TRUE (advanced.hostSyncItem.isVisible());
    EXPECT_FALSE (advanced.autoFilterItem.isVisible());
    EXPECT_TRUE (advanced.analyticsItem.isVisible());

    // Switches start from their parameters.
    EXPECT_TRUE (advanced.synthEnabledItem.toggle.getToggleState());
    EXPECT_TRUE (advanced.hostSyncItem.toggle.getToggleState());
    EXPECT_FALSE (advanced.autoFilterItem.toggle.getToggleState());
    EXPECT_TRUE (advanced.analyticsItem.toggle.getToggleState());
}

TEST_F (SettingsFixture, WithAnAudioDeviceManagerTheDevicePageIsBuilt)
{
    juce::AudioDeviceManager audioDevices;
    FakeDeviceSpec spec;
    spec.name = "Two";
    spec.outputs = { "L", "R" };
    std::vector<std::unique_ptr<FakeDeviceType>> types;
    types.push_back (std::make_unique<FakeDeviceType> ("Fake", std::vector<FakeDeviceSpec> { spec }));
    setUpDeviceManager (audioDevices, std::move (types), "Two");
    deviceManager.setAudioDeviceManager (&audioDevices);
    {
        auto controller = makeController();
        EXPECT_TRUE (view->mainView.deviceSettingsButton.isVisible());
        ASSERT_NE (controller->getDeviceSettingsController(), nullptr);
        EXPECT_NE (controller->getDeviceSettingsController()->audioSettingsController, nullptr);
        EXPECT_EQ (view->deviceSettingsView.audioSettingsView.audioDeviceSettingsView.outputDeviceSelector.getText(), "Two");

        view->mainView.deviceSettingsButton.onClick();
        EXPECT_EQ (view->getViewType(), SettingsView::ViewType::audioAndMidi);
        view->subView.header.backButton.onClick();
        EXPECT_EQ (view->getViewType(), SettingsView::ViewType::main);
        view->mainView.advancedSettingsButton.onClick();
        EXPECT_EQ (view->getViewType(), SettingsView::ViewType::advanced);
    }
    // The view outlives its controllers and calls none of them.
    EXPECT_FALSE (view->mainView.deviceSettingsButton.onClick);
    EXPECT_FALSE (view->subView.header.backButton.onClick);
    EXPECT_FALSE (view->deviceSettingsView.audioSettingsView.audioDeviceSettingsView.outputDeviceSelector.onChange);
    deviceManager.setAudioDeviceManager (nullptr);
    audioDevices.closeAudioDevice();
}

TEST_F (SettingsFixture, HostSyncSwitchAndParameterFollowEachOther)
{
    auto controller = makeController();
    auto& toggle = view->advancedSettingsView.hostSyncItem.toggle;

    parameters.global.syncToHost->setValueNotifyingHost (0.0f);
    pumpMessages();
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (analytics.events.isEmpty());

    toggle.triggerClick();
    pumpMessages();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_GT (static_cast<juce::AudioProcessorParameter&> (*parameters.global.syncToHost).getValue(), 0.0f);

}

TEST (SettingsDisplayName, FirstLetterInUpperCase)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "bob", "Bob" },
        { "bOB", "BOB" },
        { juce::CharPointer_UTF8 ("\xc3\xa9mile"), juce::CharPointer_UTF8 ("\xc3\x89mile") },
        { "9lives", "9lives" },
        { "_x", "_x" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SettingsController::getDisplayName (c.first), c.second) << c.first;
}

TEST_F (SettingsFixture, SignedInUserGetsNameAndAvatarNobodyGetsNothing)
{
    std::atomic<int> downloads { 0 };
    ScopedDownloader fake ([&downloads] (const juce::URL& url) {
        ++downloads;
        return url.toString (false).endsWith ("a.png") ? redImage (80, 40) : juce::Image();
    });
    {
        auto controller = makeController();
        pumpMessages();
        EXPECT_EQ (downloads.load(), 0);
        EXPECT_TRUE (view->mainView.accountInfo.nameLabel.getText().isEmpty());
        EXPECT_FALSE (view->mainView.accountInfo.avatar.isValid());
    }

    profiles.setProfile (makeProfile ("tove", "https://example.invalid/a.png"));
    auto controller = makeController();
    EXPECT_EQ (view->mainView.accountInfo.nameLabel.getText(), "Tove");
    for (int i = 0; i < 50 && ! view->mainView.accountInfo.avatar.isValid(); ++i)
        pumpMessages (10);
    EXPECT_EQ (downloads.load(), 1);
    EXPECT_EQ (view->mainView.accountInfo.avatar.getWidth(), 80);
}

TEST_F (SettingsFixture, ClosingWhileTheAvatarDownloadsDropsTheResult)
{
    std::promise<void> release;
    auto released = release.get_future().share();
    ScopedDownloader fake ([released] (const juce::URL&) {
        released.wait();
        return redImage (10, 10);
    });
    profiles.setProfile (makeProfile ("tove", "https://example.invalid/a.png"));

    auto controller = makeController();
    EXPECT_EQ (lifetimeOwner.size(), 1u);
    controller.reset();
    release.set_value();
    pumpMessages (100);
    EXPECT_FALSE (view->mainView.accountInfo.avatar.isValid());
}

TEST_F (SettingsFixture, ADownloadThatCannotStartIsLoggedNotThrown)
{
    const auto saved = SettingsController::avatarTaskStarter();
    SettingsController::avatarTaskStarter() = [] (std::function<juce::Image()>, std::function<void (juce::Image)>) -> std::future<void> {
        throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again), "thread constructor failed");
    };
    profiles.setProfile (makeProfile ("tove", "https://example.invalid/a.png"));

    std::unique_ptr<SettingsController> controller;
    EXPECT_NO_THROW (controller = makeController());
    SettingsController::avatarTaskStarter() = saved;
    ASSERT_NE (controller, nullptr);
    EXPECT_EQ (view->mainView.accountInfo.nameLabel.getText(), "Tove");
    EXPECT_EQ (lifetimeOwner.size(), 0u);
}

TEST (AvatarDownload, OnlyHttpsAddressesAreFetched)
{
    EXPECT_FALSE (SettingsController::downloadAvatar (juce::URL ("http://127.0.0.1:1/a.png")).isValid());
    EXPECT_FALSE (SettingsController::downloadAvatar (juce::URL ("file:///etc/hostname")).isValid());
    EXPECT_FALSE (SettingsController::downloadAvatar (juce::URL()).isValid());
}

TEST_F (SettingsFixture, WebButtonsOpenTheirPagesAndLogOnlyWhenOpened)
{
    auto controller = makeController();
    view->mainView.forumButton.onClick();
    view->mainView.storeButton.onClick();
    juce::StringArray addresses, events;
    addresses.add (SettingsController::forumAddress);
    addresses.add (SettingsController::storeAddress);
    events.add ("web_redirect url=" + SettingsController::forumAddress);
    events.add ("web_redirect url=" + SettingsController::storeAddress);
    EXPECT_EQ (launched, addresses);
    EXPECT_EQ (analytics.events, events);
    EXPECT_TRUE (analytics.allEndpoints);

    browserOpens = false;
    analytics.events.clear();
    view->mainView.forumButton.onClick();
    EXPECT_TRUE (analytics.events.isEmpty());
}

TEST_F (SettingsFixture, GoToProfileOpensTheAccountPage)
{
    juce::StringArray opened;
    nexlo::setPageOpener ([&opened] (const juce::StringArray& command) {
        opened.addArray (command);
        return true;
    });
    auto controller = makeController();
    view->mainView.profileButton.onClick();
    nexlo::setPageOpener ({});
    EXPECT_TRUE (opened.contains ("kavi-nexlo://main/account")) << opened.joinIntoString (" ");
}

TEST_F (SettingsFixture, WelcomeScreensReplaceTheOverlayAfterTheClickHasEnded)
{
    std::unique_ptr<SettingsController> controller;
    controller = std::make_unique<SettingsController> (*view, deviceManager, keyboardState, 2, parameters, profiles, lifetimeOwner, analytics,
                                                       [this, &controller] {
                                                           ++welcomeShown;
                                                           controller.reset();
                                                           view.reset();
                                                       },
                                                       consent);
    view->mainView.welcomeScreensButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (welcomeShown, 1);
    EXPECT_EQ (view, nullptr);

    // An overlay closed before the deferred call shows nothing.
    view = std::make_unique<SettingsView>();
    controller = makeController();
    view->mainView.welcomeScreensButton.onClick();
    EXPECT_EQ (welcomeShown, 1);
    controller.reset();
    pumpMessages();
    EXPECT_EQ (welcomeShown, 1);
}

TEST_F (SettingsFixture, AnalyticsSwitchFollowsThePersistedOptOut)
{
    auto controller = makeController();
    auto& toggle = view->advancedSettingsView.analyticsItem.toggle;
    toggle.triggerClick();
    pumpMessages();
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_TRUE (consent.isOptedOut());

    consent.setOptedOut (false);
    pumpMessages();
    EXPECT_TRUE (toggle.getToggleState());
}

TEST (NoteConfigurationOverlay, CloseButtonDismissesAfterTheClick)
{
    struct Dismissals : gui::OverlayContentController::Listener
    {
        void contentWantsToBeDismissed (gui::OverlayContentController*) override { ++count; }
        int count = 0;
    } dismissals;

    kavi::test::BareProcessor processor;
    juce::UndoManager undoManager;
    OstrelPluginParameters parameters { processor, undoManager };
    DeviceManager deviceManager;
    KeyboardState keyboardState { deviceManager };
    KHWDClient client;
    CubelsAssignmentState assignments { client, parameters };
    kavi::test::FixedMPEConfigurationState mpe;
    RecordingAnalytics analytics;

    HardwareSettingsView view;
    {
        HardwareSettingsController controller (view, mpe, keyboardState, assignments, analytics);
        controller.addListener (&dismissals);
        view.closeButton.onClick();
        EXPECT_EQ (dismissals.count, 0);
        pumpMessages();
        EXPECT_EQ (dismissals.count, 1);
        controller.removeListener (&dismissals);
    }
    EXPECT_FALSE (view.closeButton.onClick);
}
