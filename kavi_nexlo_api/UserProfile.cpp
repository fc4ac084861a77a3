#include "kavi_nexlo_api/UserProfile.h"

namespace kavi::nexlo
{
namespace jsonIds
{
const juce::Identifier id ("id");
const juce::Identifier username ("username");
const juce::Identifier email ("email");
const juce::Identifier first_name ("first_name");
const juce::Identifier last_name ("last_name");
const juce::Identifier avatar_url ("avatar_url");
} // namespace jsonIds

UserProfile::UserProfile (const juce::var& json)
{
    const auto text = [&json] (const juce::Identifier& key) { return json.getProperty (key, juce::var()).toString(); };
    id = text (jsonIds::id);
    username = text (jsonIds::username);
    email = text (jsonIds::email);
    firstName = text (jsonIds::first_name);
    lastName = text (jsonIds::last_name);
    avatarUrl = juce::URL (text (jsonIds::avatar_url));
    isValid = id.isNotEmpty() && username.isNotEmpty();
}
} // namespace kavi::nexlo
