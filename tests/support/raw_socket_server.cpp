#include "support/raw_socket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace ondrika::testing {
namespace {

// The Content-Length of a request head, or 0.
std::size_t contentLength(const std::string& head) {
    std::string lower;
    for (const char c : head) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoul(lower.c_str() + at + 17, nullptr, 10));
}

// Reads one request: up to the blank line, then its body. Gives up after a second of silence.
std::string readRequest(int connection) {
    std::string received;
    char buffer[4096];
    for (;;) {
        const auto headEnd = received.find("\r\n\r\n");
        if (headEnd != std::string::npos && received.size() >= headEnd + 4 + contentLength(received.substr(0, headEnd))) {
            return received;
        }
        pollfd wait{connection, POLLIN, 0};
        if (::poll(&wait, 1, 1000) <= 0) return received;
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) return received;
        received.append(buffer, static_cast<std::size_t>(count));
    }
}

// A listening socket on a free loopback port, and its port number.
int listenOnLoopback(int& port) {
    std::signal(SIGPIPE, SIG_IGN);
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, SOMAXCONN) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listening >= 0) ::close(listening);
        throw std::runtime_error("A loopback test server could not listen on a free port");
    }
    port = ntohs(address.sin_port);
    return listening;
}

}  // namespace

struct RawSocketServer::Impl {
    int listening = -1;
    int port = 0;
    std::thread acceptor;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::string reply;
    std::vector<std::string> requests;
    std::size_t connections = 0;

    void serve() {
        while (!stopping) {
            pollfd wait{listening, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0) continue;
            const int connection = ::accept(listening, nullptr, nullptr);
            if (connection < 0) continue;
            std::string answer;
            {
                std::lock_guard lock(mutex);
                ++connections;
                answer = reply;
            }
            std::string request = readRequest(connection);
            {
                std::lock_guard lock(mutex);
                requests.push_back(std::move(request));
            }
            std::size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t count = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (count <= 0) break;
                sent += static_cast<std::size_t>(count);
            }
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }
};

RawSocketServer::RawSocketServer(std::string reply) : impl_(std::make_unique<Impl>()) {
    impl_->reply = std::move(reply);
    impl_->listening = listenOnLoopback(impl_->port);
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->serve(); });
}

RawSocketServer::~RawSocketServer() {
    impl_->stopping = true;
    impl_->acceptor.join();
    ::close(impl_->listening);
}

std::string RawSocketServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void RawSocketServer::setReply(std::string reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->reply = std::move(reply);
}

std::vector<std::string> RawSocketServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t RawSocketServer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::string RawSocketServer::droppedMidBody() {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"success\":";
}

std::string RawSocketServer::notHTTP() { return "SSH-2.0-OpenSSH_9.2\r\nnot a web server\r\n"; }

std::string RawSocketServer::brokenHeaders() {
    return "HTTP/1.1 200 OK\r\nthis line is no header\r\nContent-Length: 2\r\n\r\n{}";
}

// ---- DroppingServer ---------------------------------------------------------------------------

struct DroppingServer::Impl {
    int listening = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::vector<std::thread> served;
    std::vector<std::string> lines;
    std::size_t connections = 0;

    // The next whole request on `connection` (what came after it stays in `pending`), or nothing
    // once the client closed it or the server stops.
    std::optional<std::string> nextRequest(int connection, std::string& pending) const {
        char buffer[4096];
        for (;;) {
            const auto headEnd = pending.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const std::size_t whole = headEnd + 4 + contentLength(pending.substr(0, headEnd));
                if (pending.size() >= whole) {
                    std::string request = pending.substr(0, whole);
                    pending.erase(0, whole);
                    return request;
                }
            }
            pollfd wait{connection, POLLIN, 0};
            const int ready = ::poll(&wait, 1, 20);
            if (stopping) return std::nullopt;
            if (ready <= 0) continue;
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0) return std::nullopt;
            pending.append(buffer, static_cast<std::size_t>(count));
        }
    }

    void serve(int connection) {
        std::string pending;
        while (auto request = nextRequest(connection, pending)) {
            const std::string line = request->substr(0, request->find("\r\n"));
            {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            }
            const bool read = line.starts_with("GET ") || line.starts_with("HEAD ");
            if (!read) break;
            const std::string reply = line.starts_with("HEAD ")
                                          ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"
                                          : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
            if (::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) break;
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }

    void accept() {
        while (!stopping) {
            pollfd wait{listening, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0) continue;
            const int connection = ::accept(listening, nullptr, nullptr);
            if (connection < 0) continue;
            std::lock_guard lock(mutex);
            ++connections;
            served.emplace_back([this, connection] { serve(connection); });
        }
    }
};

DroppingServer::DroppingServer() : impl_(std::make_unique<Impl>()) {
    impl_->listening = listenOnLoopback(impl_->port);
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept(); });
}

DroppingServer::~DroppingServer() {
    impl_->stopping = true;
    impl_->acceptor.join();
    for (auto& thread : impl_->served) thread.join();
    ::close(impl_->listening);
}

std::string DroppingServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::vector<std::string> DroppingServer::requestLines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

std::size_t DroppingServer::count(const std::string& method) const {
    std::lock_guard lock(impl_->mutex);
    std::size_t found = 0;
    for (const auto& line : impl_->lines) found += line.starts_with(method + " ") ? 1 : 0;
    return found;
}

std::size_t DroppingServer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

}  // namespace ondrika::testing
