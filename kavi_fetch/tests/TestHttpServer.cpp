#include "kavi_fetch/tests/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kavi::test
{
std::string TestHttpServer::Received::header (const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (juce::String (key).equalsIgnoreCase (juce::String (name)))
            return value;
    return {};
}

TestHttpServer::TestHttpServer (Handler h) : handler (std::move (h))
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    socklen_t length = sizeof (address);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
    port = ntohs (address.sin_port);
    start();
}

TestHttpServer::TestHttpServer (const juce::File& file, Handler h) : handler (std::move (h)), socketFile (file)
{
    file.deleteFile();
    listener = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    start();
}

void TestHttpServer::start()
{
    ::listen (listener, 16);
    thread = std::thread ([this] { run(); });
}

TestHttpServer::~TestHttpServer()
{
    stopping = true;
    thread.join();
    ::close (listener);
    if (socketFile != juce::File())
        socketFile.deleteFile();
}

juce::String TestHttpServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (port);
}

std::vector<TestHttpServer::Received> TestHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requests;
}

size_t TestHttpServer::getNumRequests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requests.size();
}

bool TestHttpServer::waitForRequests (size_t n, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (getNumRequests() < n)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

TestHttpServer::Reply TestHttpServer::answer (int status, const std::string& body, const std::string& extraHeaders)
{
    Reply reply;
    reply.bytes = "HTTP/1.0 " + std::to_string (status) + " Answer\r\nContent-Length: " + std::to_string (body.size()) + "\r\n"
                  + extraHeaders + "\r\n" + body;
    return reply;
}

void TestHttpServer::run()
{
    while (! stopping)
    {
        pollfd fd { listener, POLLIN, 0 };
        if (::poll (&fd, 1, 20) <= 0)
            continue;
        const auto connection = ::accept (listener, nullptr, nullptr);
        if (connection >= 0)
        {
            serve (connection);
            ::close (connection);
        }
    }
}

namespace
{
bool readSome (int connection, std::string& into, int timeoutMs)
{
    pollfd fd { connection, POLLIN, 0 };
    if (::poll (&fd, 1, timeoutMs) <= 0)
        return false;
    char chunk[4096];
    const auto got = ::recv (connection, chunk, sizeof (chunk), 0);
    if (got <= 0)
        return false;
    into.append (chunk, (size_t) got);
    return true;
}
} // namespace

void TestHttpServer::serve (int connection)
{
    Received received;
    Reply reply;
    std::string& raw = received.raw;

    // Peek at the handler's wish first only through the request it sees.
    size_t headEnd = std::string::npos;
    while ((headEnd = raw.find ("\r\n\r\n")) == std::string::npos)
        if (! readSome (connection, raw, 2000))
            break;

    if (headEnd != std::string::npos)
    {
        const auto head = raw.substr (0, headEnd);
        juce::StringArray lines;
        lines.addLines (juce::String (head));
        juce::StringArray first;
        first.addTokens (lines[0], " ", {});
        received.method = first[0].toStdString();
        received.target = first[1].toStdString();
        for (int i = 1; i < lines.size(); ++i)
            received.headers.emplace_back (lines[i].upToFirstOccurrenceOf (":", false, false).toStdString(),
                                           lines[i].fromFirstOccurrenceOf (":", false, false).trim().toStdString());
        const auto length = (size_t) juce::String (received.header ("Content-Length")).getLargeIntValue();
        while (raw.size() < headEnd + 4 + length)
            if (! readSome (connection, raw, 2000))
                break;
        // The framework's web stream puts a line break between the head and
        // the body: skip it.
        if (raw.compare (headEnd + 4, 2, "\r\n") == 0 && length > 0)
        {
            while (raw.size() < headEnd + 6 + length)
                if (! readSome (connection, raw, 2000))
                    break;
            raw.erase (headEnd + 4, 2);
        }
        received.body = raw.substr (headEnd + 4);
        // A chunked body (the framework's web stream does not send one) or a
        // body without a length is read until the client stops sending.
        if (received.header ("Content-Length").empty() && received.method != "GET" && received.method != "HEAD")
            while (readSome (connection, raw, 100))
                // The framework's web stream puts a line break between the head and
        // the body: skip it.
        if (raw.compare (headEnd + 4, 2, "\r\n") == 0 && length > 0)
        {
            while (raw.size() < headEnd + 6 + length)
                if (! readSome (connection, raw, 2000))
                    break;
            raw.erase (headEnd + 4, 2);
        }
        received.body = raw.substr (headEnd + 4);
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        requests.push_back (received);
    }
    reply = handler (received);

    if (reply.delayBeforeMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (reply.delayBeforeMs));
    size_t sent = 0;
    while (sent < reply.bytes.size())
    {
        const auto n = ::send (connection, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (size_t) n;
    }
    if (reply.holdOpenAfterMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (reply.holdOpenAfterMs));
}
} // namespace kavi::test
