#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ondrika::testing {

// A loopback server (127.0.0.1, a free port) that answers every connection with scripted raw
// bytes and then closes it: for the replies an HTTP server library cannot make, such as a
// connection dropped in the middle of a reply, bytes that are not HTTP, or a broken status line.
// It reads each request whole (headers and a Content-Length body) before answering, and keeps it.
// Connections are served one after another.
class RawSocketServer {
public:
    explicit RawSocketServer(std::string reply);
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseURL() const;
    void setReply(std::string reply);

    // Each request as it arrived (request line, headers, body), oldest first.
    std::vector<std::string> requests() const;
    std::size_t connectionCount() const;

    // Replies shaped for the lost-answer cases.
    static std::string droppedMidBody();    // a 200 promising 100 bytes, closed after 11 of them
    static std::string notHTTP();           // text with no status line
    static std::string brokenHeaders();     // a status line, then a line that is no header

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loopback server (127.0.0.1, a free port) whose connections die under whatever changes
// something: it answers GET and HEAD with a small 200 and keeps the connection open for the next
// request, and for any other method it reads the whole request (headers and a Content-Length
// body) and closes the connection without a byte of reply. Connections are served at once, each
// on its own thread. It sees every request that reached it, so a request sent again is counted.
class DroppingServer {
public:
    DroppingServer();
    ~DroppingServer();
    DroppingServer(const DroppingServer&) = delete;
    DroppingServer& operator=(const DroppingServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseURL() const;

    // The request line of every request that arrived ("POST /submit HTTP/1.1"), oldest first.
    std::vector<std::string> requestLines() const;
    // How many of them used `method`.
    std::size_t count(const std::string& method) const;
    std::size_t connectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ondrika::testing
