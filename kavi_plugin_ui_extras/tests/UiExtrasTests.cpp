#include <gtest/gtest.h>

#include "kavi_ostrel_gui_framework/EditorTexts.h"
#include "kavi_plugin_ui_extras/AboutView.h"
#include "kavi_plugin_ui_extras/GeneratedArt.h"
#include "kavi_plugin_ui_extras/OnboardingView.h"
#include "kavi_ostrel_plugin_cards/tests/CardsTestSupport.h"

using namespace kavi;

namespace
{
struct RecordingAnalytics : Analytics
{
    RecordingAnalytics() : Analytics ("test", "0") {}
    void logEvent (const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& properties,
                   std::vector<AnalyticsEndpointID>) override
    {
        names.add (name);
        for (const auto& p : properties)
            values.add (p.name + "=" + p.value.text);
    }
    juce::StringArray names, values;
};

struct FakeLauncher : UrlLauncher
{
    bool openInBrowser (const juce::String& url) override
    {
        opened.add (url);
        return succeeds;
    }
    juce::StringArray opened;
    bool succeeds = true;
};

struct DismissRecorder : gui::OverlayContentController::Listener
{
    void contentWantsToBeDismissed (gui::OverlayContentController*) override { ++count; }
    int count = 0;
};

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "UiExtrasTests";
    o.filenameSuffix = ".settings";
    o.folderName = "UiExtrasTests";
    o.osxLibrarySubFolder = "Application Support";
    return o;
}
} // namespace

//==============================================================================
TEST (UrlLauncher, OnlyPlainWebAddressesAreOpenable)
{
    struct Case { const char* url; bool ok; };
    const Case cases[] = {
        { "https://juce.com/", true },
        { "http://example.org/forum?x=1", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://a.com/ x", false },
        { "-https://a.com", false },
        { "https://", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UrlLauncher::isOpenableAddress (c.url), c.ok) << c.url;
}

TEST (AboutController, LinksOpenTheirPagesAndLogOnlyWhenOpened)
{
    RecordingAnalytics analytics;
    FakeLauncher launcher;
    AboutView view;
    {
        AboutController controller (view, analytics, launcher);
        view.forumLinkButton.triggerClick();
        view.createdByItems.juceButton.triggerClick();
        cards_test::runLoop (50);
        EXPECT_EQ (launcher.opened, juce::StringArray (AboutController::forumUrl, AboutController::juceUrl));
        EXPECT_EQ (analytics.names, juce::StringArray ("web_redirect", "web_redirect"));
        EXPECT_EQ (analytics.values, juce::StringArray ("url=" + AboutController::forumUrl, "url=" + AboutController::juceUrl));

        launcher.succeeds = false;
        EXPECT_FALSE (controller.launchWebsite (AboutController::forumUrl));
        EXPECT_EQ (analytics.names.size(), 2) << "a page that did not open is not logged";
    }
    EXPECT_FALSE ((bool) view.forumLinkButton.onClick);
    EXPECT_FALSE ((bool) view.createdByItems.juceButton.onClick);
}

TEST (AboutView, LayoutAtItsDesiredSizeAndWhenTooSmall)
{
    AboutView view;
    EXPECT_EQ (view.getDesiredSize(), juce::Rectangle<float> (0, 0, 470, 364));
    view.setBounds (0, 0, 470, 364);
    EXPECT_EQ (view.bgImage.getBounds(), juce::Rectangle<int> (0, 64, 470, 300));
    EXPECT_EQ (view.getShadowBounds(), juce::Rectangle<int> (0, 64, 470, 300));
    EXPECT_EQ (view.logo.getBounds().getWidth(), 150);
    EXPECT_EQ (view.logo.getY(), 0) << "the logo starts at the top edge";
    EXPECT_EQ (view.messageLabel.getWidth(), 422);
    EXPECT_FALSE (view.background.isVisible());
    EXPECT_TRUE (view.bgImage.image.isValid());
    EXPECT_EQ (view.bgImage.image.getWidth(), 540);
    EXPECT_EQ (view.logo.image.getHeight(), 507);

    view.setBounds (0, 0, 40, 20);
    EXPECT_EQ (view.bgImage.getHeight(), 0);
    EXPECT_EQ (view.getShadowBounds().getHeight(), 0);
    for (auto* c : view.getChildren())
    {
        EXPECT_GE (c->getWidth(), 0);
        EXPECT_GE (c->getHeight(), 0);
    }
}

TEST (AboutView, CreditLineGivesTheButtonWhatTheLabelsLeave)
{
    AboutView::CreatedByItems items;
    const int w1 = (int) std::ceil (items.createdWithLabel.getDesiredSize().getWidth());
    const int w2 = (int) std::ceil (items.rightsLabel.getDesiredSize().getWidth());

    items.setBounds (0, 0, w1 + w2 + 50, 20);
    EXPECT_EQ (items.juceButton.getBounds(), juce::Rectangle<int> (w1, 0, 50, 20));
    EXPECT_EQ (items.rightsLabel.getRight(), w1 + w2 + 50);

    items.setBounds (0, 0, w1 + 5, 20);
    EXPECT_EQ (items.rightsLabel.getWidth(), 5) << "the rights notice is cut first";
    EXPECT_EQ (items.juceButton.getWidth(), 0);
}

TEST (VersionInfo, CopyTextAndFade)
{
    EXPECT_EQ (VersionInfoComponent::getCopyText(), "Kavi Kelvane Rodev " + VersionInfo::versionString + ", " + VersionInfo::buildString);

    VersionInfoComponent info;
    EXPECT_FLOAT_EQ (info.versionLabel.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (info.copyButton.getAlpha(), 0.0f);
    EXPECT_TRUE (info.copyButton.isVisible()) << "transparent but clickable";

    juce::uint32 now = 5000;
    info.fade.clock = [&] { return now; };
    info.fadeTo (0.0f);
    EXPECT_TRUE (info.fade.isTimerRunning());
    now += 100;
    info.fade.timerCallback();
    const float reached = info.fade.currentValue;
    EXPECT_GT (reached, 0.0f);
    EXPECT_LT (reached, 1.0f);
    EXPECT_NEAR (info.versionLabel.getAlpha(), reached * reached * reached, 1.0f / 255.0f);

    info.fadeTo (1.0f);
    EXPECT_FLOAT_EQ (info.fade.startValue, reached) << "a reversal starts from the value reached";
    EXPECT_EQ (info.fade.duration, 1000u);

    info.fade.stopTimer();
    info.fade.currentValue = 0.0f;
    info.fadeTo (0.0f);
    EXPECT_FALSE (info.fade.isTimerRunning()) << "already at the target";
}

//==============================================================================
TEST (Onboarding, PicturesAreDrawnAtTheirSizes)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto png = BinaryAssets::getWelcomePicture (i);
        ASSERT_NE (png.data, nullptr);
        const auto image = juce::ImageCache::getFromMemory (png.data, png.size);
        EXPECT_EQ (image.getWidth(), 960);
        EXPECT_EQ (image.getHeight(), 960);
    }
    EXPECT_EQ (BinaryAssets::getWelcomePicture (4).data, nullptr);
    EXPECT_EQ (BinaryAssets::getWelcomePicture (0).data, BinaryAssets::getWelcomePicture (0).data) << "drawn once";
}

TEST (Onboarding, PagingThroughTheScreensAndFinishing)
{
    juce::PropertiesFile settings (settingsOptions());
    settings.removeValue (OnboardingOverlayState::showOnboardingId);
    OnboardingOverlayState state (settings);
    EXPECT_TRUE (state.showOnboarding) << "missing value means show";

    OnboardingView view;
    view.setBounds (0, 0, 1000, 500);
    OnboardingController controller (view, state);
    DismissRecorder dismissals;
    controller.addListener (&dismissals);
    controller.updateUnconditionalViewContents();
    controller.updateConditionalViewContents();

    EXPECT_EQ (view.pageLabel.getText(), "1/4");
    EXPECT_TRUE (view.appName.isVisible());
    EXPECT_EQ (view.appName.welcomeLabel.getText(), "WELCOME TO");
    EXPECT_FALSE (view.titleLabel.isVisible());
    EXPECT_FALSE (view.backButton.isVisible());
    EXPECT_EQ (view.forwardButton.text, "Next");
    EXPECT_EQ (view.getScheme<gui::ColourScheme>()->get (gui::ColourKind::accent), juce::Colour (0xff6cc05e));
    EXPECT_TRUE (view.image.image.isValid());

    controller.back();
    EXPECT_EQ (view.pageLabel.getText(), "1/4") << "Back on the first screen does nothing";

    view.forwardButton.triggerClick();
    cards_test::runLoop (20);
    EXPECT_EQ (view.pageLabel.getText(), "2/4");
    EXPECT_EQ (view.titleLabel.getText(), "Build your own expressive drum kit");
    EXPECT_TRUE (view.backButton.isVisible());
    EXPECT_FALSE (view.appName.isVisible());

    controller.forward();
    controller.forward();
    EXPECT_EQ (view.pageLabel.getText(), "4/4");
    EXPECT_EQ (view.forwardButton.text, "Start Playing");
    controller.back();
    EXPECT_EQ (view.pageLabel.getText(), "3/4");
    EXPECT_EQ (view.forwardButton.text, "Next");
    controller.forward();

    EXPECT_EQ (dismissals.count, 0);
    controller.forward();
    EXPECT_EQ (dismissals.count, 1);
    EXPECT_FALSE (state.showOnboarding);
    ASSERT_TRUE (settings.containsKey (OnboardingOverlayState::showOnboardingId));
    EXPECT_FALSE (settings.getBoolValue (OnboardingOverlayState::showOnboardingId, true));
    controller.removeListener (&dismissals);
}

TEST (Onboarding, Layout)
{
    OnboardingView view;
    view.setBounds (0, 0, 1000, 500);
    EXPECT_EQ (view.image.getBounds(), juce::Rectangle<int> (0, 0, 500, 500));
    const int r = juce::jmin (456, (int) std::ceil (view.backButton.getDesiredSize().getHeight()));
    EXPECT_EQ (view.pageLabel.getBounds(), juce::Rectangle<int> (522, 22 + 456 - r, 40, r));
    EXPECT_EQ (view.forwardButton.getRight(), 978);
    EXPECT_EQ (view.backButton.getX(), 562);
    EXPECT_TRUE (view.image.clipPath.has_value());
    EXPECT_EQ (view.bodyLabel.getX(), 522);
    EXPECT_EQ (view.bodyLabel.getWidth(), 456);

    view.setBounds (0, 0, 80, 100);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &view.appName, &view.titleLabel, &view.bodyLabel,
                                                                        &view.backButton, &view.forwardButton, &view.pageLabel })
        EXPECT_EQ (c->getWidth(), 0);
}
