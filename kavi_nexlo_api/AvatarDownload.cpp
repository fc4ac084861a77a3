#include "kavi_nexlo_api/AvatarDownload.h"

namespace kavi::nexlo
{
bool isAllowedAvatarUrl (const juce::URL& url)
{
    return url.getScheme().equalsIgnoreCase ("https") && url.getDomain().isNotEmpty();
}

http::Request makeAvatarRequest (const juce::URL& avatarUrl)
{
    http::Request request;
    request.method = http::Request::Method::GET;
    request.url = avatarUrl;
    return request;
}

juce::Image fetchImage (const http::Request& request, juce::int64 maxBytes)
{
    auto response = fetch::runRequest (request);
    if (response.statusCode < 200 || response.statusCode > 299 || response.body == nullptr)
        return {};

    auto& body = *response.body;
    const auto declared = body.getTotalLength();
    if (declared > maxBytes)
    {
        juce::Logger::writeToLog ("Avatar picture of " + juce::String (declared) + " bytes is over the limit");
        return {};
    }

    // Read at most one byte beyond the limit to tell an oversized body.
    juce::MemoryBlock data;
    char chunk[8192];
    while ((juce::int64) data.getSize() <= maxBytes)
    {
        const auto wanted = (int) juce::jmin<juce::int64> ((juce::int64) sizeof (chunk), maxBytes + 1 - (juce::int64) data.getSize());
        const auto got = body.read (chunk, wanted);
        if (got <= 0)
            break;
        data.append (chunk, (size_t) got);
    }
    if ((juce::int64) data.getSize() > maxBytes)
    {
        juce::Logger::writeToLog ("Avatar picture is over the limit of " + juce::String (maxBytes) + " bytes");
        return {};
    }
    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

juce::Image downloadAvatar (const juce::URL& avatarUrl)
{
    if (! isAllowedAvatarUrl (avatarUrl))
    {
        juce::Logger::writeToLog ("Avatar address refused (https only): " + avatarUrl.toString (false));
        return {};
    }
    return fetchImage (makeAvatarRequest (avatarUrl));
}
} // namespace kavi::nexlo
