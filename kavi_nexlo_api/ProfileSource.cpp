#include "kavi_nexlo_api/ProfileSource.h"

namespace kavi::nexlo
{
ProfileSource& ProfileSource::getShared()
{
    static ProfileSource shared;
    return shared;
}

bool ProfileSource::isSignedIn() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return profile.isValid;
}

UserProfile ProfileSource::getProfile() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return profile.isValid ? profile : UserProfile();
}

void ProfileSource::setProfile (const UserProfile& newProfile)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        profile = newProfile.isValid ? newProfile : UserProfile();
    }
    if (onChange)
        onChange();
}

void ProfileSource::signOut()
{
    setProfile ({});
}
} // namespace kavi::nexlo
