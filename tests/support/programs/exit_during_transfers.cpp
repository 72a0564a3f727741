// Ends while transfers are in flight, for the test that quitting never crashes: it serves a
// loopback port whose replies trickle in a byte at a time (which an https client reads as a
// failed handshake, with the TLS library's error text), keeps callers sending to it over http
// and https and streaming from it, and returns from main after the microseconds given.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>

#include "core/networking/http_client.h"
#include "core/util/web_address.h"

namespace {

// Reads a request head (or whatever an https client sends first), then trickles a reply.
void answer(int connection) {
    char buffer[4096];
    std::string received;
    while (received.find("\r\n\r\n") == std::string::npos) {
        pollfd wait{connection, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0) break;
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000\r\n\r\n";
    bool open = ::send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    while (open) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        open = ::send(connection, "x", 1, MSG_NOSIGNAL) > 0;
    }
    ::close(connection);
}

class Discard final : public ondrika::HTTPStreamReceiver {
public:
    void response(int, const ondrika::Headers&) override {}
    void data(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: exit_during_transfers MICROSECONDS\n";
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, SOMAXCONN) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::cerr << "cannot listen on a loopback port\n";
        return 2;
    }
    std::thread([listening] {
        for (;;) {
            const int connection = ::accept(listening, nullptr, nullptr);
            if (connection >= 0) std::thread(answer, connection).detach();
        }
    }).detach();

    // What is checked is ending with transfers in flight, so the libraries are set up before the
    // clock starts; the callers' first requests then start the transfer thread.
    if (!ondrika::initialiseNetworkLibraries()) return 2;
    const std::string where = "://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/file";
    for (int caller = 0; caller < 8; ++caller) {
        std::thread([caller, where] {
            ondrika::HTTPRequest request;
            request.url = (caller % 2 == 0 ? "https" : "http") + where;
            request.idleTimeout = ondrika::Seconds(5);
            Discard discard;
            for (;;) {
                try {
                    if (caller < 6) ondrika::HTTPClient().send(request);
                    else ondrika::HTTPClient().stream(request, discard);
                } catch (const ondrika::Cancelled&) {
                    return;  // the process is ending
                } catch (const std::exception&) {
                }
            }
        }).detach();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::stol(argv[1])));
    return 0;
}
