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

}  // namespace ondrika::testing
