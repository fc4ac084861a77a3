#pragma once

#include "kavi_fetch/Http.h"
#include "kavi_nexlo_api/UserProfile.h"

#include <juce_graphics/juce_graphics.h>

namespace kavi::nexlo
{
/** The largest avatar picture that is downloaded. */
constexpr juce::int64 maxAvatarBytes = 2 * 1024 * 1024;

/** True for an avatar address the plug-in downloads: https only. */
bool isAllowedAvatarUrl (const juce::URL& url);

/** The avatar request of a profile: a GET with the request defaults. */
http::Request makeAvatarRequest (const juce::URL& avatarUrl);

/** Runs the request and decodes the picture; a null image when the status
    is outside 200 to 299, there is no body, the body is larger than maxBytes
    (by its Content-Length or by what arrives) or is no picture. Background
    thread. */
juce::Image fetchImage (const http::Request& request, juce::int64 maxBytes = maxAvatarBytes);

/** The profile's avatar picture: a null image for an address that is not
    https, otherwise fetchImage. Background thread (for example the task of
    future::getAsyncResultOnMainThread). */
juce::Image downloadAvatar (const juce::URL& avatarUrl);
} // namespace kavi::nexlo
