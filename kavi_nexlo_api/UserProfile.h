#pragma once

#include <juce_core/juce_core.h>

namespace kavi::nexlo
{
/** Keys of the account profile's JSON object. */
namespace jsonIds
{
extern const juce::Identifier id;
extern const juce::Identifier username;
extern const juce::Identifier email;
extern const juce::Identifier first_name;
extern const juce::Identifier last_name;
extern const juce::Identifier avatar_url;
} // namespace jsonIds

/** The account profile of the signed-in user, as the account service
    describes it in a JSON object. A plain value. */
struct UserProfile
{
    UserProfile() = default;
    /** Reads the profile from a parsed JSON object; a missing key gives an
        empty text, a value that is not an object an empty, invalid profile. */
    explicit UserProfile (const juce::var& json);
    UserProfile (const UserProfile&) = default;
    UserProfile& operator= (const UserProfile&) = default;
    ~UserProfile() = default;

    juce::String id;
    juce::String username;
    juce::String email;
    juce::String firstName;
    juce::String lastName;
    juce::URL avatarUrl;
    /** True when id and username are both non-empty. */
    bool isValid = false;
};
} // namespace kavi::nexlo
