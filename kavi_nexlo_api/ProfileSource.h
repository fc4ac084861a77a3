#pragma once

#include "kavi_nexlo_api/UserProfile.h"

#include <functional>
#include <mutex>

namespace kavi::nexlo
{
/** Where the signed-in user's account profile comes from. Nobody is signed in
    until a profile is handed over (by whatever signs the user in); callers ask
    whether someone is signed in and, if so, for a copy of the profile.
    Thread-safe; the change callback runs on the thread that made the change. */
class ProfileSource
{
public:
    ProfileSource() = default;
    virtual ~ProfileSource() = default;

    /** The process-wide source shared by every instance of the plug-in. */
    static ProfileSource& getShared();

    /** True while a valid profile is held. */
    virtual bool isSignedIn() const;
    /** The signed-in user's profile; an empty, invalid profile when nobody is. */
    virtual UserProfile getProfile() const;

    /** Takes over the profile; an invalid one signs the user out. */
    void setProfile (const UserProfile& profile);
    void signOut();

    /** Called after every change of the profile. */
    std::function<void()> onChange;

private:
    mutable std::mutex mutex;
    UserProfile profile;
};
} // namespace kavi::nexlo
