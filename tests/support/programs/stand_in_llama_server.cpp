// A stand-in for the llama.cpp server program, for the runtime's tests: started the way the real
// one is (-m MODEL --host HOST --port PORT ...), it answers GET /health (503 while "loading", then
// 200) and POST /v1/chat/completions with a fixed reply, and GET /args with its own arguments.
//
// What it does is written in the model file it is given, one directive a line:
//   loading N        answer /health with 503 the first N times (default 2)
//   never-ready      answer /health with 503 for ever
//   exit CODE TEXT   write TEXT to standard error and exit at once with CODE
//   say TEXT         write TEXT to standard output at start
//   ignore-term      shrug off SIGTERM (only SIGKILL ends it)
// Next to the model file it appends its events to "<model file>.events": "started <pid>" once it
// holds its port (one that cannot bind it ends with status 1 and leaves none) and, on SIGTERM,
// "term" (or "term ignored").
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <httplib.h>

#include <fstream>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int eventsFile = -1;
bool ignoreTerm = false;

void writeEvent(const char* text) {
    if (eventsFile >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(eventsFile, text, std::strlen(text));
    }
}

void onTerm(int) {
    if (ignoreTerm) {
        writeEvent("term ignored\n");
        return;
    }
    writeEvent("term\n");
    ::_exit(0);
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    std::string model, host = "127.0.0.1";
    int port = 0;
    std::vector<std::string> arguments(argv, argv + argc);
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "-m") model = argv[i + 1];
        else if (flag == "--host") host = argv[i + 1];
        else if (flag == "--port") port = std::atoi(argv[i + 1]);
    }
    if (model.empty() || port <= 0) {
        std::cerr << "error: a model (-m) and a port (--port) are required\n";
        return 2;
    }

    int loading = 2;
    bool neverReady = false;
    std::ifstream directives(model);
    if (!directives) {
        std::cerr << "error: failed to open model file '" << model << "'\n";
        return 1;
    }
    eventsFile = ::open((model + ".events").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    for (std::string line; std::getline(directives, line);) {
        std::istringstream words(line);
        std::string directive;
        words >> directive;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (directive == "loading") loading = std::atoi(rest.c_str());
        else if (directive == "never-ready") neverReady = true;
        else if (directive == "ignore-term") ignoreTerm = true;
        else if (directive == "say") std::cout << rest << std::endl;
        else if (directive == "exit") {
            std::istringstream parts(rest);
            int code = 1;
            parts >> code;
            std::string text;
            std::getline(parts >> std::ws, text);
            std::cerr << text << std::endl;
            return code;
        }
    }

    struct sigaction action {};
    action.sa_handler = onTerm;
    ::sigaction(SIGTERM, &action, nullptr);
    std::cerr << "main: loading model '" << model << "'" << std::endl;

    httplib::Server server;
    std::atomic<int> healthAsked = 0;
    server.Get("/health", [&](const httplib::Request&, httplib::Response& response) {
        if (neverReady || healthAsked++ < loading) {
            response.status = 503;
            response.set_content(R"({"error":{"code":503,"message":"Loading model","type":"unavailable_error"}})",
                                 "application/json");
            return;
        }
        response.set_content(R"({"status":"ok"})", "application/json");
    });
    server.Post("/v1/chat/completions", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            R"({"id":"chatcmpl-1","object":"chat.completion","model":"stand-in","choices":[{"index":0,)"
            R"("message":{"role":"assistant","content":"{\"summary\":\"A stand-in reading.\"}"},)"
            R"("finish_reason":"stop"}]})",
            "application/json");
    });
    server.Get("/args", [&](const httplib::Request&, httplib::Response& response) {
        std::string list = "[";
        for (std::size_t i = 0; i < arguments.size(); ++i) list += (i ? "," : "") + jsonText(arguments[i]);
        response.set_content(list + "]", "application/json");
    });
    if (!server.bind_to_port(host.c_str(), port)) {
        std::cerr << "error: couldn't bind HTTP server socket, hostname: " << host << ", port: " << port << std::endl;
        return 1;
    }
    writeEvent(("started " + std::to_string(::getpid()) + "\n").c_str());
    // Tests wait for this before their fake clock moves on: the socket accepts from here on.
    std::ofstream(model + ".listening") << ::getpid();
    return server.listen_after_bind() ? 0 : 1;
}
