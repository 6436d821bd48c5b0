// kestrune-services --folder FOLDER --bundle BUNDLE --socket FD
// The local services of a simulated session (see LocalServicesServer), answering on the listening
// socket FD the session handed over (ServicesSocket). Prints its announcement on the standard
// output once it serves, and serves until SIGTERM, SIGINT or SIGHUP.
#include "LiveSession/Services/Server/LocalServicesServer.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string folder;
    std::string bundle;
    std::string socket;
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--folder") folder = arguments[i + 1];
        if (arguments[i] == "--bundle") bundle = arguments[i + 1];
        if (arguments[i] == "--socket") socket = arguments[i + 1];
    }
    const bool numbered = !socket.empty() && socket.size() < 8 &&
                          std::all_of(socket.begin(), socket.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (folder.empty() || bundle.empty() || !numbered || arguments.size() != 6) {
        std::fputs("usage: kestrune-services --folder FOLDER --bundle BUNDLE --socket FD\n", stderr);
        return 2;
    }
    // The signals are taken by this thread alone; the server's threads never see them.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string problem;
    std::unique_ptr<kestrune::LocalServicesServer> server;
    std::string announcement;
    // What the folder or the bundle holds ends the program with a message, never with an abort.
    try {
        server = kestrune::LocalServicesServer::open(folder, bundle, std::stoi(socket), problem);
        if (server) announcement = server->announcement().line();
    } catch (const std::exception& error) {
        server.reset();
        problem = error.what();
    }
    if (!server) {
        std::fprintf(stderr, "kestrune-services: %s\n", problem.c_str());
        return 1;
    }
    std::atomic<bool> ended = false;
    std::thread serving([&] {
        server->run();
        ended = true;
    });
    // A stop reaches only a server that has begun to listen: the announcement (and with it any
    // stop) waits for that.
    while (!server->isRunning() && !ended) std::this_thread::yield();
    if (ended) {
        serving.join();
        std::fputs("kestrune-services: the server stopped at once\n", stderr);
        return 1;
    }
    std::fputs(announcement.c_str(), stdout);
    std::fflush(stdout);
    int received = 0;
    sigwait(&ending, &received);
    server->stop();
    serving.join();
    return 0;
}
