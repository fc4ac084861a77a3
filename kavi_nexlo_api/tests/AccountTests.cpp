#include "kavi_fetch/tests/TestHttpServer.h"
#include "kavi_nexlo_api/AccountPages.h"
#include "kavi_nexlo_api/AnalyticsConsent.h"
#include "kavi_nexlo_api/AvatarDownload.h"
#include "kavi_nexlo_api/ProfileSource.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kavi;
using test::TestHttpServer;

TEST (UserProfile, FromJson)
{
    const struct
    {
        const char* json;
        bool valid;
        const char* id;
        const char* username;
        const char* avatar;
    } cases[] = {
        { R"({"id":"u1","username":"mara","email":"m@x.org","first_name":"Mara","last_name":"K","avatar_url":"https://cdn.example/a.png"})",
          true, "u1", "mara", "https://cdn.example/a.png" },
        { R"({"id":"u1","username":"mara"})", true, "u1", "mara", "" },
        { R"({"id":42,"username":"n"})", true, "42", "n", "" },
        { R"({"id":"u1","username":"","email":"m@x.org"})", false, "u1", "", "" },
        { R"({"id":"u1","username":"mara","avatar_url":"not an address"})", true, "u1", "mara", "not an address" },
        { R"(["id","username"])", false, "", "", "" },
        { "12", false, "", "", "" },
    };
    for (const auto& c : cases)
    {
        const nexlo::UserProfile profile (juce::JSON::parse (c.json));
        EXPECT_EQ (profile.isValid, c.valid) << c.json;
        EXPECT_EQ (profile.id, c.id) << c.json;
        EXPECT_EQ (profile.username, c.username) << c.json;
        EXPECT_EQ (profile.avatarUrl.toString (false), c.avatar) << c.json;
    }

    const nexlo::UserProfile full (juce::JSON::parse (cases[0].json));
    const auto copy = full;
    EXPECT_EQ (copy.email, "m@x.org");
    EXPECT_EQ (copy.firstName, "Mara");
    EXPECT_EQ (copy.lastName, "K");
    EXPECT_EQ (copy.avatarUrl, full.avatarUrl);
    EXPECT_TRUE (copy.isValid);
}

TEST (ProfileSource, NobodySignedInUntilAValidProfileArrives)
{
    nexlo::ProfileSource source;
    int changes = 0;
    source.onChange = [&] { ++changes; };
    EXPECT_FALSE (source.isSignedIn());
    EXPECT_FALSE (source.getProfile().isValid);

    source.setProfile (nexlo::UserProfile (juce::JSON::parse (R"({"id":"u1","username":"mara"})")));
    EXPECT_TRUE (source.isSignedIn());
    EXPECT_EQ (source.getProfile().username, "mara");

    source.setProfile (nexlo::UserProfile (juce::JSON::parse (R"({"id":"u2"})"))); // invalid: signs out
    EXPECT_FALSE (source.isSignedIn());
    EXPECT_EQ (source.getProfile().id, "");
    EXPECT_EQ (changes, 2);

    EXPECT_FALSE (nexlo::ProfileSource::getShared().isSignedIn());
}

TEST (AccountPages, OnlyKnownPagesAreOpenedWithAnArgumentList)
{
    std::vector<juce::StringArray> launched;
    nexlo::setPageOpener ([&] (const juce::StringArray& command) {
        launched.push_back (command);
        return true;
    });

    nexlo::openPage ("main/account");
    for (const auto* page : { "main/account; rm -rf ~", "main/account --help", "", "other/page", "../main/account" })
        nexlo::openPage (page);
    nexlo::setPageOpener ({});

    ASSERT_EQ (launched.size(), 1u);
   #if JUCE_MAC
    EXPECT_EQ (launched[0], juce::StringArray ({ "open", "kavi-nexlo://main/account" }));
   #else
    EXPECT_EQ (launched[0], juce::StringArray ({ "xdg-open", "kavi-nexlo://main/account" }));
   #endif
}

TEST (Avatar, HttpsOnlyAndSizeCapped)
{
    for (const auto& [url, allowed] : std::vector<std::pair<const char*, bool>> { { "https://cdn.example/a.png", true },
                                                                                  { "HTTPS://cdn.example/a.png", true },
                                                                                  { "http://cdn.example/a.png", false },
                                                                                  { "file:///etc/passwd", false },
                                                                                  { "javascript:alert(1)", false },
                                                                                  { "", false } })
        EXPECT_EQ (nexlo::isAllowedAvatarUrl (juce::URL (url)), allowed) << url;

    // A small picture to serve.
    juce::Image picture (juce::Image::RGB, 4, 3, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    const auto pngBytes = std::string (static_cast<const char*> (png.getData()), png.getDataSize());

    TestHttpServer server ([&] (const TestHttpServer::Received& r) {
        if (r.target == "/a.png")
            return TestHttpServer::answer (200, pngBytes);
        if (r.target == "/missing.png")
            return TestHttpServer::answer (404, pngBytes);
        if (r.target == "/junk.png")
            return TestHttpServer::answer (200, "not a picture");
        TestHttpServer::Reply unbounded; // no length: the body runs until the server closes
        unbounded.bytes = "HTTP/1.0 200 OK\r\n\r\n" + std::string (4096, 'x');
        return unbounded;
    });

    const auto get = [&] (const char* path, juce::int64 limit = nexlo::maxAvatarBytes) {
        return nexlo::fetchImage (nexlo::makeAvatarRequest (juce::URL (server.getBaseUrl() + path)), limit);
    };
    const auto image = get ("/a.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 4);
    EXPECT_FALSE (get ("/missing.png").isValid());
    EXPECT_FALSE (get ("/junk.png").isValid());
    EXPECT_FALSE (get ("/a.png", 10).isValid()); // declared length above the limit
    EXPECT_FALSE (get ("/endless", 1000).isValid()); // more arrives than the limit

    // A plain-http avatar address is never requested.
    const auto before = server.getNumRequests();
    EXPECT_FALSE (nexlo::downloadAvatar (juce::URL (server.getBaseUrl() + "/a.png")).isValid());
    EXPECT_EQ (server.getNumRequests(), before);
}

TEST (AnalyticsConsent, PersistedChoiceAndInstallId)
{
    const auto folder = test::makeScratchFolder ("consent");
    const auto file = folder.getChildFile ("Analytics.settings");
    juce::String id;
    {
        AnalyticsConsent consent (file);
        EXPECT_FALSE (consent.isOptedOut());
        id = consent.getInstallId();
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
        EXPECT_EQ (consent.getInstallId(), id);

        std::vector<bool> heard;
        const auto listener = consent.addListener ([&] (bool optedOut) { heard.push_back (optedOut); });
        consent.setOptedOut (true);
        consent.setOptedOut (true); // no change, no call
        EXPECT_TRUE (consent.isOptedOut());
        consent.removeListener (listener);
        consent.setOptedOut (false);
        consent.setOptedOut (true);
        EXPECT_EQ (heard, std::vector<bool> ({ true }));
    }
    {
        AnalyticsConsent again (file);
        EXPECT_TRUE (again.isOptedOut());
        EXPECT_EQ (again.getInstallId(), id);
    }

    // Another writer changes the file: reload tells the listeners.
    AnalyticsConsent reader (file), writer (file);
    bool heard = true;
    reader.addListener ([&] (bool optedOut) { heard = optedOut; });
    writer.setOptedOut (false);
    reader.reload();
    EXPECT_FALSE (heard);
    EXPECT_FALSE (reader.isOptedOut());

    EXPECT_NE (AnalyticsConsent (folder.getChildFile ("other.settings")).getInstallId(), id);
}
