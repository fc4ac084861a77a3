#include "kavi_nexlo_api/InternetConnectionChecker.h"
#include "kavi_nexlo_api/MixpanelAnalyticsImpl.h"

#include <gtest/gtest.h>

using namespace kavi;
using Pair = AnalyticsImpl::NameValuePair;

namespace
{
juce::StringArray namesOf (const juce::var& object)
{
    juce::StringArray names;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            names.add (p.name.toString());
    return names;
}

MixpanelAnalyticsImpl::HitsFactory makeFactory()
{
    MixpanelAnalyticsImpl::HitsFactory factory ("0123456789abcdef0123456789abcdef");
    factory.sessionProperties.set ("form", "VST3");
    factory.sessionProperties.set ("instance_index", "1");
    return factory;
}
} // namespace

TEST (AnalyticsParams, ValuesConvertToVars)
{
    const AnalyticsImpl::ParamValue on ("on"), none ((const char*) nullptr), list (juce::StringArray { "a", "b" });
    EXPECT_EQ (juce::var (on), juce::var ("on"));
    EXPECT_EQ (juce::var (none).toString(), "");
    const auto array = juce::var (list);
    ASSERT_TRUE (array.isArray());
    EXPECT_EQ (array.size(), 2);
    EXPECT_EQ (array[1].toString(), "b");

    const Pair fromString { "name", juce::String ("value") };
    EXPECT_EQ (fromString.value.text, "value");
}

TEST (MixpanelHits, EventPropertiesInOrderWithReplacementInPlace)
{
    auto factory = makeFactory();
    const auto hit = factory.createEventHit ("client", "user", "App", "1.2.2", "session_initialised",
                                             { { "device_manufacturer", "Apple" }, { "app_version", "9" }, { "form", "AU" } });
    const auto json = hit.getJSON (1700000000999LL);
    EXPECT_EQ (namesOf (json), juce::StringArray ({ "event", "properties" }));
    EXPECT_EQ (json["event"].toString(), "session_initialised");
    const auto props = json["properties"];
    EXPECT_EQ (namesOf (props), juce::StringArray ({ "time", "token", "distinct_id", "client_id", "app_name", "app_version", "form",
                                                     "instance_index", "device_manufacturer" }));
    EXPECT_EQ (props["time"], juce::var ((juce::int64) 1700000000));
    EXPECT_EQ (props["app_version"].toString(), "9"); // a parameter wins, at the earlier place
    EXPECT_EQ (props["form"].toString(), "AU");

    // Time in whole seconds, truncated; none without a time.
    EXPECT_EQ (hit.getJSON (999)["properties"]["time"], juce::var ((juce::int64) 0));
    EXPECT_EQ (hit.getJSON (1000)["properties"]["time"], juce::var ((juce::int64) 1));
    EXPECT_FALSE (namesOf (hit.getJSON (std::nullopt)["properties"]).contains ("time"));

    // A list parameter is an array of texts in the JSON text.
    const auto listHit = factory.createEventHit ("c", "u", "A", "1", "picked", { { "items", juce::StringArray { "a", "b" } } });
    EXPECT_TRUE (juce::JSON::toString (listHit.getJSON (std::nullopt), true).contains ("\"items\": [\"a\", \"b\"]"));
}

TEST (MixpanelHits, SessionAndScreenHits)
{
    auto factory = makeFactory();
    const std::pair<std::optional<float>, const char*> lengths[] = { { std::nullopt, "unknown" }, { 0.0f, "0.00" }, { 90.5f, "90.50" } };
    for (const auto& [length, text] : lengths)
        EXPECT_EQ (factory.createSessionEndHit ("c", "u", "A", "1", length).properties["session_length_sec"].toString(), text);

    const auto start = factory.createSessionStartHit ("c", "u", "A", "1", "de-DE");
    EXPECT_EQ (*start.event, "session_start");
    EXPECT_EQ (start.properties["display_language"].toString(), "de-DE");
    const auto screen = factory.createScreenViewHit ("c", "u", "A", "1", "browser");
    EXPECT_EQ (*screen.event, "screen_view");
    EXPECT_EQ (screen.properties.getName (screen.properties.size() - 1).toString(), "screen_name");
}

TEST (MixpanelHits, ProfileUpdateSplitsOuterAndSetMembers)
{
    auto factory = makeFactory();
    factory.userProperties.set ("plan", "pro");
    factory.userProperties.set ("$ip", "0");
    auto hit = factory.createProfileUpdateHit ("client", "user-7");
    EXPECT_TRUE (hit.isProfileUpdate());
    hit.properties.set ("$IP", "x"); // differs in case: an ordinary property

    const auto json = hit.getJSON (5000);
    EXPECT_EQ (namesOf (json), juce::StringArray ({ "$token", "$distinct_id", "$ip", "$time", "$set" }));
    EXPECT_EQ (json["$time"], juce::var ((juce::int64) 5));
    EXPECT_EQ (json["$distinct_id"].toString(), "user-7");
    // The user id is not sent as a name.
    EXPECT_EQ (namesOf (json["$set"]), juce::StringArray ({ "plan", "$IP" }));
    EXPECT_FALSE (namesOf (hit.getJSON (std::nullopt)).contains ("$time"));
}

TEST (MixpanelHits, SavedFormRestoresBothKinds)
{
    auto factory = makeFactory();
    factory.userProperties.set ("plan", "pro");
    const auto event = factory.createEventHit ("c", "u", "A", "1", "clicked", { { "n", "3" }, { "items", juce::StringArray { "a" } } });
    const auto profile = factory.createProfileUpdateHit ("c", "u");

    for (const auto* hit : { &event, &profile })
    {
        const auto text = juce::JSON::toString (hit->getJSON (std::nullopt), false, 15);
        const auto restored = MixpanelEvent::fromSavedJSON (juce::JSON::parse (text));
        ASSERT_TRUE (restored.has_value());
        EXPECT_EQ (restored->event, hit->event);
        EXPECT_EQ (juce::JSON::toString (restored->getJSON (1000)), juce::JSON::toString (hit->getJSON (1000)));
    }
    EXPECT_FALSE (MixpanelEvent::fromSavedJSON (juce::JSON::parse ("not json")).has_value());
    EXPECT_FALSE (MixpanelEvent::fromSavedJSON (juce::JSON::parse ("{\"other\":1}")).has_value());
}

TEST (MixpanelSender, BodyAndAgent)
{
    auto factory = makeFactory();
    const std::vector<MixpanelEvent> hits { factory.createEventHit ("c", "u", "A", "1", "one", {}),
                                            factory.createEventHit ("c", "u", "A", "1", "two", {}) };
    const auto body = MixpanelAnalyticsImpl::formatBody (hits, 42000);
    ASSERT_TRUE (body.startsWith ("data="));
    EXPECT_FALSE (body.contains ("&ip="));
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, body.substring (5)));
    const auto array = juce::JSON::parse (decoded.toString());
    ASSERT_EQ (array.size(), 2);
    EXPECT_EQ (array[1]["event"].toString(), "two");
    EXPECT_EQ (array[0]["properties"]["time"], juce::var ((juce::int64) 42));

    EXPECT_EQ (MixpanelAnalyticsImpl::makeUserAgent ("PC", "", "Linux 6.1", "en"), "Mozilla/5.0 (PC; CPU Linux 6_1 ; en)");
    EXPECT_EQ (MixpanelAnalyticsImpl::makeUserAgent ("iPad", "Arm", "iOS 17.2", "fr"), "Mozilla/5.0 (iPad; Arm iPhone OS 17_2 ; fr)");
}

TEST (InternetConnectionChecker, StatusForFlags)
{
    using C = InternetConnectionChecker;
    const std::pair<juce::uint32, juce::int64> cases[] = {
        { 0, 0 },
        { C::reachable, 1 },
        { C::reachable | C::connectionRequired, 0 },
        { C::reachable | C::connectionRequired | C::connectionOnTraffic, 1 },
        { C::reachable | C::connectionRequired | C::connectionOnDemand, 1 },
        { C::reachable | C::connectionRequired | C::connectionOnDemand | C::interventionRequired, 0 },
        { C::connectionOnTraffic, 0 },
    };
    for (const auto& [flags, status] : cases)
        EXPECT_EQ (C::networkStatusForFlags (flags), status) << flags;
}
