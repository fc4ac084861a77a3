#include "kavi_fetch/Http.h"
#include "kavi_fetch/tests/TestHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kavi;
using test::TestHttpServer;

namespace
{
juce::File socketFile (const juce::String& name)
{
    static const auto folder = test::makeScratchFolder ("sockets");
    return folder.getChildFile (name);
}

http::Request localRequest (const juce::File& socket, const juce::String& url)
{
    http::Request request;
    request.url = juce::URL (url);
    request.socketPath = socket.getFullPathName();
    request.socketTimeoutMs = 1000;
    return request;
}

/** A server on a local socket that answers every request with the bytes. */
std::unique_ptr<TestHttpServer> rawServer (const juce::File& socket, std::string bytes, int holdOpenMs = 0)
{
    return std::make_unique<TestHttpServer> (socket, [bytes, holdOpenMs] (const TestHttpServer::Received&) {
        TestHttpServer::Reply reply;
        reply.bytes = bytes;
        reply.holdOpenAfterMs = holdOpenMs;
        return reply;
    });
}

juce::String bodyOf (http::Response& response)
{
    return response.body != nullptr ? response.body->readEntireStreamAsString() : juce::String ("<no body>");
}
} // namespace

TEST (HttpRequest, MethodTextsAndHeaderLines)
{
    using M = http::Request::Method;
    const std::pair<M, const char*> methods[] = { { M::HEAD, "HEAD" }, { M::GET, "GET" },     { M::POST, "POST" },
                                                  { M::PUT, "PUT" },   { M::PATCH, "PATCH" }, { M::DELETE, "DELETE" },
                                                  { (M) 6, "" },       { (M) -1, "" } };
    for (const auto& [method, text] : methods)
        EXPECT_EQ (http::Request::methodAsString (method), text);

    http::Request request;
    EXPECT_EQ (request.headersAsString(), "");
    request.headers.set ("Accept", "image/png");
    request.headers.set ("X-Key", "1");
    EXPECT_EQ (request.headersAsString(), "Accept: image/png\r\nX-Key: 1\r\n");
}

TEST (HttpRequest, LocalRequestText)
{
    const auto socket = socketFile ("text.sock");
    TestHttpServer server (socket, [] (const auto&) { return TestHttpServer::answer (200); });

    struct Case
    {
        const char* what;
        std::function<void (http::Request&)> setUp;
        std::string expected;
    } cases[] = {
        { "plain GET", [] (auto&) {}, "GET /v1/items?a=1 HTTP/1.0\r\nHost: localhost\r\n\r\n" },
        { "version 1.1 still 1.0", [] (auto& r) { r.version = http::Request::Version::http1_1; },
          "GET /v1/items?a=1 HTTP/1.0\r\nHost: localhost\r\n\r\n" },
        { "port left out of Host", [] (auto& r) { r.url = juce::URL ("http://localhost:8123/x"); }, "GET /x HTTP/1.0\r\nHost: localhost\r\n\r\n" },
        { "lower-case host key ignoring case", [] (auto& r) { r.headers.set ("host", "other"); },
          "GET /v1/items?a=1 HTTP/1.0\r\nhost: other\r\n\r\n" },
        { "lower-case host key compared exactly",
          [] (auto& r) {
              r.headers.setIgnoresCase (false);
              r.headers.set ("host", "other");
          },
          "GET /v1/items?a=1 HTTP/1.0\r\nHost: localhost\r\nhost: other\r\n\r\n" },
        { "unknown method", [] (auto& r) { r.method = (http::Request::Method) 9; }, " /v1/items?a=1 HTTP/1.0\r\nHost: localhost\r\n\r\n" },
    };
    for (auto& c : cases)
    {
        auto request = localRequest (socket, "http://localhost/v1/items?a=1");
        c.setUp (request);
        const auto before = server.getNumRequests();
        auto response = fetch::runRequest (request);
        ASSERT_TRUE (server.waitForRequests (before + 1, 2000)) << c.what;
        EXPECT_EQ (server.getRequests().back().raw, c.expected) << c.what;
        EXPECT_EQ (response.statusCode, 200) << c.what;
    }
}

TEST (HttpRequest, LocalBodyIsSentWholeWithItsLength)
{
    const auto socket = socketFile ("body.sock");
    TestHttpServer server (socket, [] (const auto&) { return TestHttpServer::answer (201); });

    // A body with a zero byte inside and one large enough to need many writes.
    std::string big (300000, 'x');
    big[2] = '\0';
    auto request = localRequest (socket, "http://localhost/upload");
    request.method = http::Request::Method::POST;
    request.url = request.url.withPOSTData (juce::MemoryBlock (big.data(), big.size()));
    auto response = fetch::runRequest (request);

    ASSERT_EQ (server.getNumRequests(), 1u);
    const auto received = server.getRequests()[0];
    EXPECT_EQ (received.header ("Content-Length"), std::to_string (big.size()));
    EXPECT_EQ (received.body, big);
    EXPECT_EQ (response.statusCode, 201);
}

TEST (HttpResponse, LocalResponseParsing)
{
    const struct
    {
        const char* what;
        std::string bytes;
        int status;
        juce::String body;
        juce::int64 totalLength;
    } cases[] = {
        { "ordinary", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", 5 },
        { "two tokens only", "HTTP/1.0 200\r\nContent-Length: 2\r\n\r\nok", -1, "ok", 2 },
        { "trailing space gives a third token", "HTTP/1.0 204 \r\n\r\n", 204, "", -1 },
        { "digits then letters", "HTTP/1.0 404abc Not found\r\n\r\n", 404, "", -1 },
        { "status without digits", "HTTP/1.0 abc Nope\r\nContent-Length: 2\r\n\r\nok", -1, "ok", 2 },
        { "status out of range", "HTTP/1.0 99999999999 Big\r\n\r\n", -1, "", -1 },
        { "no Content-Length", "HTTP/1.0 200 OK\r\n\r\nbody bytes", 200, "", -1 },
        { "length longer than the body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nsix by", 200, "", 10 },
        { "malformed length", "HTTP/1.0 200 OK\r\nContent-Length: lots\r\n\r\nabc", 200, "", -1 },
        { "length out of range", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999\r\n\r\nabc", 200, "", -1 },
        { "length above the cap", "HTTP/1.0 200 OK\r\nContent-Length: 2147483647\r\n\r\nabc", 200, "", 2147483647 },
        { "space before the colon", "HTTP/1.0 200 OK\r\nContent-Length : 3\r\n\r\nabc", 200, "", -1 },
        { "nothing sent", "", -1, "", -1 },
        { "head never completes", "HTTP/1.0 302 Found\r\nContent-Length: 3", 302, "", 3 },
        { "terminator split over chunks",
          "HTTP/1.0 200 OK\r\nX-Pad: " + std::string (83, 'p') + "\r\nContent-Length: 4\r\n\r\nbody", 200, "body", 4 },
    };
    for (const auto& c : cases)
    {
        const auto socket = socketFile ("parse" + juce::String (&c - cases) + ".sock");
        auto server = rawServer (socket, c.bytes);
        auto response = fetch::runRequest (localRequest (socket, "http://localhost/"));
        EXPECT_EQ (response.statusCode, c.status) << c.what;
        ASSERT_NE (response.body, nullptr) << c.what;
        EXPECT_EQ (response.body->getTotalLength(), c.totalLength) << c.what;
        EXPECT_EQ (bodyOf (response), c.body) << c.what;
    }
}

TEST (HttpResponse, HeadersAndStreamReading)
{
    const auto socket = socketFile ("headers.sock");
    auto server = rawServer (socket, "HTTP/1.0 200 OK\r\nX-Name: First\r\nx-name:  second \r\nNoColon\r\n\r\n0123456789");
    auto response = fetch::runRequest (localRequest (socket, "http://localhost/"));

    EXPECT_EQ (response.headers.getAllKeys(), juce::StringArray ({ "X-Name", "NoColon" }));
    EXPECT_EQ (response.headers["x-name"], "second");
    EXPECT_EQ (response.headers["NoColon"], "");

    auto& body = *response.body;
    EXPECT_FALSE (body.setPosition (-1));
    char bytes[4] {};
    EXPECT_EQ (body.read (bytes, 3), 3);
    EXPECT_EQ (std::string (bytes, 3), "012");
    EXPECT_TRUE (body.setPosition (5));
    EXPECT_EQ (body.read (bytes, 2), 2);
    EXPECT_EQ (std::string (bytes, 2), "34"); // positions are not seeks
    EXPECT_EQ (body.getPosition(), 7);
    EXPECT_EQ (body.read (bytes, 0), 0);
    EXPECT_FALSE (body.isExhausted());
}

TEST (HttpResponse, LocalFailuresAndTimeOuts)
{
    // No server, an over-long path and an empty URL: no response, no throw.
    EXPECT_EQ (fetch::runRequest (localRequest (socketFile ("nobody.sock"), "http://localhost/")).statusCode, 500);
    const auto longPath = socketFile (juce::String::repeatedString ("n", 120) + ".sock");
    EXPECT_EQ (fetch::runRequest (localRequest (longPath, "http://localhost/")).statusCode, 500);
    EXPECT_EQ (fetch::runRequest (localRequest (socketFile ("x.sock"), "")).body, nullptr);

    // A server that keeps the connection open without answering: the read
    // time-out ends the wait.
    {
        const auto socket = socketFile ("silent.sock");
        auto server = rawServer (socket, "", 1500);
        auto request = localRequest (socket, "http://localhost/");
        request.socketTimeoutMs = 200;
        const auto start = juce::Time::getMillisecondCounter();
        auto response = fetch::runRequest (request);
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1200u);
        EXPECT_EQ (response.statusCode, -1);
    }

    // A head that never ends is cut at its limit.
    {
        const auto socket = socketFile ("endless.sock");
        auto server = rawServer (socket, "HTTP/1.0 200 OK\r\nX: " + std::string (http::maxResponseHeadBytes + 100, 'a'));
        auto response = fetch::runRequest (localRequest (socket, "http://localhost/"));
        EXPECT_EQ (response.statusCode, -1);
        EXPECT_EQ (response.body, nullptr);
    }
}

TEST (HttpIO, WaitsOnDescriptorsAboveTheSelectLimit)
{
    rlimit limit {};
    getrlimit (RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 1600)
        GTEST_SKIP() << "descriptor limit too low";

    int pair[2];
    ASSERT_EQ (socketpair (AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int high = 1500;
    ASSERT_EQ (dup2 (pair[0], high), high);
    char out[] = "ping";
    EXPECT_EQ (http::performIO (http::IODirection::write, pair[1], out, 4, 500), 4);
    char in[8] {};
    EXPECT_EQ (http::performIO (http::IODirection::read, high, in, 4, 500), 4);
    EXPECT_EQ (std::string (in, 4), "ping");
    // Nothing more arrives: the time-out covers the whole call.
    EXPECT_EQ (http::performIO (http::IODirection::read, high, in, 4, 100), 0);
    EXPECT_EQ (http::performIO (http::IODirection::read, 0, in, 4, 100), 0);
    close (high);
    close (pair[0]);
    close (pair[1]);
}

TEST (HttpWeb, LoopbackRequests)
{
    TestHttpServer server ([] (const TestHttpServer::Received& r) {
        if (r.target == "/missing")
            return TestHttpServer::answer (404, "gone", "X-Reason: none\r\n");
        return TestHttpServer::answer (200, r.method + ":" + r.body);
    });

    http::Request get;
    get.url = juce::URL (server.getBaseUrl() + "/missing");
    get.headers.set ("X-Test", "yes");
    auto notFound = fetch::runRequest (get);
    EXPECT_EQ (notFound.statusCode, 404);
    EXPECT_EQ (notFound.headers["X-Reason"], "none");
    ASSERT_NE (notFound.body, nullptr);
    EXPECT_EQ (notFound.body->readEntireStreamAsString(), "gone");
    EXPECT_EQ (server.getRequests()[0].header ("X-Test"), "yes");

    http::Request post;
    post.method = http::Request::Method::POST;
    post.url = juce::URL (server.getBaseUrl() + "/post").withPOSTData ("a=b");
    auto posted = fetch::runRequest (post);
    EXPECT_EQ (posted.statusCode, 200);
    EXPECT_EQ (posted.body->readEntireStreamAsString(), "POST:a=b");

    http::Request file;
    file.url = juce::URL (juce::File ("/tmp/whatever.txt"));
    auto fileResponse = fetch::runRequest (file);
    EXPECT_EQ (fileResponse.statusCode, 500);
    EXPECT_EQ (fileResponse.body, nullptr);

    // Nobody listens on the port any more.
    http::Request refused;
    {
        TestHttpServer other ([] (const auto&) { return TestHttpServer::answer (200); });
        refused.url = juce::URL (other.getBaseUrl() + "/");
    }
    EXPECT_EQ (fetch::runRequest (refused).statusCode, 500);
}
