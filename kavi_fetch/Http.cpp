#include "kavi_fetch/Http.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace kavi::http
{
namespace
{
juce::int64 nowMs()
{
    timeval tv {};
    gettimeofday (&tv, nullptr);
    return (juce::int64) tv.tv_sec * 1000 + (juce::int64) tv.tv_usec / 1000;
}

Response noResponse()
{
    return {};
}

/** One connection to a local server; closing shuts it down both ways. */
struct UnixSocket
{
    UnixSocket() = default;
    UnixSocket (const UnixSocket&) = delete;
    UnixSocket& operator= (const UnixSocket&) = delete;
    ~UnixSocket() { close(); }

    void close()
    {
        if (descriptor >= 0)
        {
            connected = false;
            ::shutdown (descriptor, SHUT_RDWR);
            ::close (descriptor);
            descriptor = -1;
        }
    }

    int descriptor = -1;
    bool connected = false;
};

/** The body stream of a local request: bytes that came with the head, then
    the socket. */
class SocketInputStream final : public juce::InputStream
{
public:
    SocketInputStream (std::unique_ptr<UnixSocket> s, int readTimeoutMs)
        : socket (std::move (s)), timeoutMs (readTimeoutMs)
    {
    }

    juce::int64 getTotalLength() override
    {
        // A missing, malformed or oversized length counts as unknown.
        if (! headers.containsKey ("Content-Length"))
            return -1;
        const auto value = parseDecimal (headers["Content-Length"]);
        if (! value.has_value() || *value < 0)
            return -1;
        return *value;
    }

    bool isExhausted() override { return false; }

    int read (void* destination, int count) override
    {
        if (count <= 0)
            return 0;

        auto* out = static_cast<char*> (destination);
        const auto fromBuffer = (int) std::min<size_t> ((size_t) count, buffer.size());
        std::memcpy (out, buffer.data(), (size_t) fromBuffer);
        buffer.erase (0, (size_t) fromBuffer);

        auto total = fromBuffer;
        if (total < count)
            total += performIO (IODirection::read, socket->descriptor, out + total, count - total, timeoutMs);
        position += total;
        return total;
    }

    juce::String readEntireStreamAsString() override
    {
        if (! headers.containsKey ("Content-Length"))
            return {};
        const auto length = getTotalLength();
        if (length < 0)
        {
            DBG ("Local HTTP response with a malformed Content-Length: " << headers["Content-Length"]);
            juce::Logger::writeToLog ("Local HTTP response with a malformed Content-Length");
            return {};
        }
        if (length > maxResponseBodyBytes)
        {
            juce::Logger::writeToLog ("Local HTTP response body of " + juce::String (length) + " bytes exceeds the limit of "
                                      + juce::String (maxResponseBodyBytes) + " bytes");
            return {};
        }

        textStore.setSize ((size_t) length, true);
        int done = 0;
        while (done < (int) length)
        {
            const auto got = read (static_cast<char*> (textStore.getData()) + done, (int) length - done);
            if (got <= 0)
                return {};
            done += got;
        }
        if (length == 0)
            return {};
        return juce::String::fromUTF8 (static_cast<const char*> (textStore.getData()),
                                       (int) strnlen (static_cast<const char*> (textStore.getData()), (size_t) length));
    }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition < 0)
            return false;
        position = newPosition;
        return true;
    }

    std::string buffer;
    juce::int64 position = 0;
    std::unique_ptr<UnixSocket> socket;
    int timeoutMs;
    int statusCode = -1;
    juce::StringPairArray headers { true };
    juce::MemoryBlock textStore;
};

/** The host name of the URL without its port. */
juce::String hostWithoutPort (const juce::URL& url)
{
    return url.getDomain().upToFirstOccurrenceOf (":", false, false);
}

bool hasHostHeader (const juce::StringPairArray& headers)
{
    const auto keys = headers.getAllKeys();
    for (const auto& key : keys)
        if (headers.getIgnoresCase() ? key.equalsIgnoreCase ("Host") : key == "Host")
            return true;
    return false;
}

bool hasContentLengthHeader (const juce::StringPairArray& headers)
{
    for (const auto& key : headers.getAllKeys())
        if (key.equalsIgnoreCase ("Content-Length"))
            return true;
    return false;
}

void parseHead (const juce::String& head, SocketInputStream& stream)
{
    juce::StringArray lines;
    lines.addLines (head);

    juce::StringArray tokens;
    tokens.addTokens (lines.isEmpty() ? juce::String() : lines[0], " ", {});
    if (tokens.size() >= 3)
        stream.statusCode = parseDecimal (tokens[1]).value_or (-1);

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto colon = line.indexOfChar (':');
        const auto name = colon < 0 ? line : line.substring (0, colon);
        const auto value = colon < 0 ? juce::String() : line.substring (colon + 1).trim();
        stream.headers.set (name, value);
    }
}

Response runLocal (Request request)
{
    request.version = Request::Version::http1_0;

    auto socket = std::make_unique<UnixSocket>();

    // The full path goes into the address: a path that does not fit is
    // refused rather than cut (which would name another socket).
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = request.socketPath.toStdString();
    if (path.empty() || path.size() >= sizeof (address.sun_path))
    {
        juce::Logger::writeToLog ("Local socket path too long or empty: " + request.socketPath);
        return noResponse();
    }
    std::memcpy (address.sun_path, path.c_str(), path.size());

    socket->descriptor = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket->descriptor < 0)
        return noResponse();

    if (::connect (socket->descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return noResponse();
    socket->connected = true;

    // The request text.
    const auto& url = request.url;
    auto text = Request::methodAsString (request.method) + " /" + url.getSubPath (true) + " HTTP/1.0\r\n";
    if (! hasHostHeader (request.headers))
        text << "Host: " << hostWithoutPort (url) << "\r\n";
    text << request.headersAsString();

    const auto& body = url.getPostDataAsMemoryBlock();
    if (body.getSize() > 0 && ! hasContentLengthHeader (request.headers))
        text << "Content-Length: " << juce::String ((juce::int64) body.getSize()) << "\r\n";
    text << "\r\n";

    juce::MemoryBlock message (text.toRawUTF8(), text.getNumBytesAsUTF8());
    message.append (body.getData(), body.getSize());

    size_t sent = 0;
    while (sent < message.getSize())
    {
        const auto chunk = (int) std::min<size_t> (message.getSize() - sent, (size_t) INT_MAX);
        const auto moved = performIO (IODirection::write, socket->descriptor, static_cast<char*> (message.getData()) + sent, chunk,
                                      request.socketTimeoutMs);
        if (moved < 1)
            return noResponse();
        sent += (size_t) moved;
    }

    // The response head, read in chunks until the blank line.
    auto stream = std::make_unique<SocketInputStream> (std::move (socket), request.socketTimeoutMs);
    std::string& buffer = stream->buffer;
    size_t terminator = std::string::npos;
    char scratch[64];
    while (terminator == std::string::npos)
    {
        if ((int) buffer.size() >= maxResponseHeadBytes)
        {
            juce::Logger::writeToLog ("Local HTTP response head exceeds " + juce::String (maxResponseHeadBytes) + " bytes");
            Response response;
            response.statusCode = -1;
            return response;
        }
        const auto got = performIO (IODirection::read, stream->socket->descriptor, scratch, (int) sizeof (scratch), request.socketTimeoutMs);
        if (got <= 0)
            break;
        const auto searchFrom = buffer.size() >= 3 ? buffer.size() - 3 : 0;
        buffer.append (scratch, (size_t) got);
        terminator = buffer.find ("\r\n\r\n", searchFrom);
    }

    juce::String head;
    if (terminator != std::string::npos)
    {
        head = juce::String::fromUTF8 (buffer.data(), (int) terminator);
        buffer.erase (0, terminator + 4);
    }
    else
    {
        head = juce::String::fromUTF8 (buffer.data(), (int) buffer.size());
        buffer.clear();
    }
    parseHead (head, *stream);

    Response response;
    response.statusCode = stream->statusCode;
    response.headers = stream->headers;
    response.body = std::move (stream);
    return response;
}
} // namespace

juce::String Request::methodAsString (Method method)
{
    switch (method)
    {
        case Method::HEAD: return "HEAD";
        case Method::GET: return "GET";
        case Method::POST: return "POST";
        case Method::PUT: return "PUT";
        case Method::PATCH: return "PATCH";
        case Method::DELETE: return "DELETE";
    }
    return {};
}

juce::String Request::headersAsString() const
{
    juce::String text;
    for (const auto& key : headers.getAllKeys())
        text << key << ": " << headers[key] << "\r\n";
    return text;
}

std::optional<int> parseDecimal (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    if (! juce::CharacterFunctions::isDigit (*p))
        return std::nullopt;

    long long value = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = value * 10 + (*p - '0');
        if (value > (long long) INT_MAX + 1)
            return std::nullopt;
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return std::nullopt;
    return (int) value;
}

int performIO (IODirection direction, int descriptor, void* buffer, int length, int timeoutMs)
{
    const auto start = nowMs();
    if (descriptor <= 0 || length <= 0)
        return 0;

    const auto deadline = start + timeoutMs;
    int moved = 0;
    while (moved < length)
    {
        int waitMs = -1;
        if (timeoutMs > 0)
        {
            const auto remaining = deadline - nowMs();
            if (remaining <= 0)
                break;
            waitMs = (int) remaining;
        }

        pollfd fd {};
        fd.fd = descriptor;
        fd.events = direction == IODirection::read ? POLLIN : POLLOUT;
        const auto ready = ::poll (&fd, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;

        auto* at = static_cast<char*> (buffer) + moved;
        const auto result = direction == IODirection::read ? ::recv (descriptor, at, (size_t) (length - moved), 0)
                                                           : ::send (descriptor, at, (size_t) (length - moved), MSG_NOSIGNAL);
        if (result <= 0)
            break;
        moved += (int) result;
    }
    return moved;
}

std::unique_ptr<juce::WebInputStream> makeWebInputStream (const Request& request)
{
    if (request.url.isLocalFile() || request.url.getScheme() == "file")
        return nullptr;

    const auto usesBody = request.method == Request::Method::POST || request.method == Request::Method::PUT
                          || request.method == Request::Method::PATCH;
    auto stream = std::make_unique<juce::WebInputStream> (request.url, usesBody);

    const auto headerText = request.headersAsString();
    if (headerText.isNotEmpty())
        stream->withExtraHeaders (headerText);
    if (request.timeoutMs != 0)
        stream->withConnectionTimeout (request.timeoutMs);
    const auto command = Request::methodAsString (request.method);
    if (command.isNotEmpty())
        stream->withCustomRequestCommand (command);
    stream->withNumRedirectsToFollow (request.numRedirectsToFollow);

    if (! stream->connect (nullptr) || stream->isError())
        return nullptr;
    return stream;
}
} // namespace kavi::http

namespace kavi::fetch
{
http::Response runRequest (http::Request request)
{
    if (request.url.toString (true).isEmpty())
        return {};

    if (request.socketPath.isNotEmpty())
        return http::runLocal (std::move (request));

    auto stream = http::makeWebInputStream (request);
    if (stream == nullptr)
        return {};

    http::Response response;
    response.statusCode = stream->getStatusCode();
    response.headers = stream->getResponseHeaders();
    response.body = std::move (stream);
    return response;
}
} // namespace kavi::fetch
