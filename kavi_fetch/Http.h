#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace kavi::http
{
/** One HTTP request: over a local Unix-domain socket when socketPath is set,
    otherwise over the web through the framework's web stream. */
struct Request
{
    enum class Method : int
    {
        HEAD = 0,
        GET = 1,
        POST = 2,
        PUT = 3,
        PATCH = 4,
        DELETE = 5
    };

    enum class Version : int
    {
        http1_0 = 0,
        http1_1 = 1,
        http2 = 2
    };

    Method method = Method::GET;
    /** Address with its parameters and post data. */
    juce::URL url;
    /** Extra header lines in insertion order. */
    juce::StringPairArray headers;
    /** Absolute path of a local socket; empty selects the web. */
    juce::String socketPath;
    /** Web only: connection time-out, 0 for the framework's default. */
    int timeoutMs = 2000;
    /** Web only: redirects the web stream may follow. */
    int numRedirectsToFollow = 0;
    /** Local socket only: the time-out of each write and of each read. */
    int socketTimeoutMs = 60000;
    Version version = Version::http1_1;

    /** "HEAD" ... "DELETE", or an empty text for any other value. */
    static juce::String methodAsString (Method method);
    /** "Key: value\r\n" for each header, in order. */
    juce::String headersAsString() const;
};

/** The answer to a request. Status 500 with no body stream when no answer
    was obtained; -1 when a local server's status line was missing or not a
    number. */
struct Response
{
    int statusCode = 500;
    juce::StringPairArray headers;
    /** Left empty by the runner; a caller may read the body into it once. */
    juce::String bodyText;
    std::unique_ptr<juce::InputStream> body;
};

/** The largest response head a local server may send. */
constexpr int maxResponseHeadBytes = 64 * 1024;
/** The largest response body that readEntireStreamAsString accepts. */
constexpr juce::int64 maxResponseBodyBytes = 16 * 1024 * 1024;

/** The web road's stream for the request, connected; null when the request
    names a local file, cannot connect or the stream reports an error. */
std::unique_ptr<juce::WebInputStream> makeWebInputStream (const Request& request);

enum class IODirection
{
    read = 0,
    write = 1
};

/** Moves up to length bytes to or from the socket, waiting at most timeoutMs
    for the whole call (no limit when timeoutMs <= 0); returns the bytes
    moved. */
int performIO (IODirection direction, int descriptor, void* buffer, int length, int timeoutMs);

/** Reads a decimal number as the response parser does: leading white space
    and a sign allowed, digits up to the first other character. Empty when
    there are no digits or the value does not fit 32 bits. */
std::optional<int> parseDecimal (const juce::String& text);
} // namespace kavi::http

namespace kavi::fetch
{
/** Performs the request and waits for the response head (local socket) or
    for the web stream to connect. Never throws for anything a server sends.
    Run on a background thread. */
http::Response runRequest (http::Request request);
} // namespace kavi::fetch
