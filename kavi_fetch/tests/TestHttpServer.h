#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavi::test
{
/** A small HTTP server for tests, on the loopback interface or on a Unix
    socket in a temporary folder. It answers one connection at a time on its
    own thread: reads the request head and a body of its Content-Length,
    records the request and sends what the handler returns. */
class TestHttpServer
{
public:
    struct Received
    {
        std::string raw;    // head and body as received
        std::string method, target, body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string header (const std::string& name) const;
    };

    struct Reply
    {
        std::string bytes;          // sent as they are
        int delayBeforeMs = 0;      // wait before answering
        int holdOpenAfterMs = 0;    // keep the connection open after answering
    };

    using Handler = std::function<Reply (const Received&)>;

    /** Listens on 127.0.0.1 at a free port. */
    explicit TestHttpServer (Handler handler);
    /** Listens on a Unix socket at the given path. */
    TestHttpServer (const juce::File& socketFile, Handler handler);
    ~TestHttpServer();

    int getPort() const noexcept { return port; }
    /** "http://127.0.0.1:<port>" */
    juce::String getBaseUrl() const;

    std::vector<Received> getRequests() const;
    size_t getNumRequests() const;
    /** Waits until at least n requests have arrived; false on time-out. */
    bool waitForRequests (size_t n, int timeoutMs) const;

    /** A plain answer with a Content-Length. */
    static Reply answer (int status, const std::string& body = {}, const std::string& extraHeaders = {});

private:
    void start();
    void run();
    void serve (int connection);

    Handler handler;
    int listener = -1;
    int port = 0;
    juce::File socketFile;
    std::atomic<bool> stopping { false };
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<Received> requests;
};
} // namespace kavi::test
