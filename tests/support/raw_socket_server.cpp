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
    std::signal(SIGPIPE, SIG_IGN);
    impl_->reply = std::move(reply);
    impl_->listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (impl_->listening < 0 || ::bind(impl_->listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl_->listening, SOMAXCONN) != 0 ||
        ::getsockname(impl_->listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (impl_->listening >= 0) ::close(impl_->listening);
        throw std::runtime_error("The raw socket server could not listen on a loopback port");
    }
    impl_->port = ntohs(address.sin_port);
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

}  // namespace ondrika::testing
