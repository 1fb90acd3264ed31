#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A small HTTP server for the tests, on the loopback interface. Bounded, so that a broken client
    cannot hang the suite: none of these limits is a speed target. */
namespace loopback
{
constexpr int serverLifetimeMs = 30000;
constexpr int waitBoundMs = 20000;
constexpr int maxConnections = 4;
constexpr size_t maxRequestBytes = 8192;

/** What the loopback server answers to one request. */
struct Reply
{
    int status = 200;
    std::string body;
    std::string location; // sent as a Location header when not empty
    bool neverAnswer = false; // keeps the connection open without a byte until the server stops
};

inline const char* reasonPhrase (int status)
{
    switch (status)
    {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

/** A small HTTP server on 127.0.0.1, on a port of its own, that answers each request as the test
    says. It serves at most maxConnections connections and lives at most serverLifetimeMs; it stops
    when it is destroyed. */
class Server
{
public:
    explicit Server (std::function<Reply (const std::string& path)> replyFor)
        : reply (std::move (replyFor))
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        EXPECT_GE (listener, 0);

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;

        EXPECT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        EXPECT_EQ (::listen (listener, maxConnections), 0);

        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        boundPort = ntohs (address.sin_port);

        thread = std::thread ([this] { serve(); });
    }

    ~Server()
    {
        stopping = true;
        thread.join();
        ::close (listener);
    }

    std::string address (const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string (boundPort) + path;
    }

    /** The request lines received so far ("GET /path HTTP/1.1"). */
    std::vector<std::string> requests() const
    {
        const std::lock_guard<std::mutex> lock (requestLock);
        return requestLines;
    }

    /** Waits (bounded) until this many requests have arrived. */
    bool waitForRequests (size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitBoundMs);

        while (requests().size() < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return true;
    }

private:
    static bool readable (int socket, int timeoutMs)
    {
        pollfd entry { socket, POLLIN, 0 };
        return ::poll (&entry, 1, timeoutMs) > 0;
    }

    bool pastLifetime() const
    {
        return std::chrono::steady_clock::now() - started > std::chrono::milliseconds (serverLifetimeMs);
    }

    void serve()
    {
        for (int served = 0; served < maxConnections && ! stopping && ! pastLifetime();)
        {
            if (! readable (listener, 20))
                continue;

            const auto connection = ::accept (listener, nullptr, nullptr);

            if (connection < 0)
                continue;

            ++served;
            answer (connection);
            ::close (connection);
        }
    }

    void answer (int connection)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < maxRequestBytes && ! stopping)
        {
            if (! readable (connection, 20))
                continue;

            const auto received = ::recv (connection, buffer, sizeof (buffer), 0);

            if (received <= 0)
                return;

            request.append (buffer, (size_t) received);
        }

        const auto requestLine = request.substr (0, request.find ("\r\n"));
        {
            const std::lock_guard<std::mutex> lock (requestLock);
            requestLines.push_back (requestLine);
        }

        const auto firstBlank = requestLine.find (' ');
        const auto path = requestLine.substr (firstBlank + 1, requestLine.rfind (' ') - firstBlank - 1);
        const auto response = reply (path);

        if (response.neverAnswer)
        {
            while (! stopping && ! pastLifetime())
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            return;
        }

        std::string head = "HTTP/1.1 " + std::to_string (response.status) + " " + reasonPhrase (response.status)
                           + "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                           + std::to_string (response.body.size()) + "\r\n";

        if (! response.location.empty())
            head += "Location: " + response.location + "\r\n";

        head += "\r\n";

        if (send (connection, head))
            send (connection, response.body);
    }

    /** Sends all of the bytes; false when the client has gone. */
    bool send (int connection, const std::string& bytes)
    {
        constexpr size_t chunk = 65536;

        for (size_t sent = 0; sent < bytes.size() && ! stopping;)
        {
            const auto written =
                ::send (connection, bytes.data() + sent, std::min (chunk, bytes.size() - sent), MSG_NOSIGNAL);

            if (written <= 0)
                return false;

            sent += (size_t) written;
        }

        return true;
    }

    const std::function<Reply (const std::string&)> reply;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    mutable std::mutex requestLock;
    std::vector<std::string> requestLines;
    std::thread thread;
};
} // namespace loopback
