/*
 * Runs an httplib TLS server on its own thread and answers through the test's handler. The
 * constructor makes the certificates, registers one lambda for GET and POST, binds a port and
 * returns once listening has begun or ended. A request is recorded, handled, then delayed or held,
 * then answered. One mutex guards the request list and the two flags that free held answers.
 */
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/TemporaryFolder.hpp"
#include "LiveSession/Services/Server/LoopbackCertificates.hpp"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace kestrune::testing {
namespace {

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

}  // namespace

struct LoopbackHttpsServer::State {
    // Declared first, so destroyed last: the certificate files outlast the server that was given
    // their paths.
    TemporaryFolder folder{"kestrune-https"};
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    Handler handler;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    bool stopping = false;
    std::vector<Request> requests;
    std::atomic<bool> listened = false;  // the listening thread is done
};

std::string LoopbackHttpsServer::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        // Equal lengths let one index walk both strings. When a header is repeated, the first
        // match is returned.
        if (key.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) same = std::tolower(key[i]) == std::tolower(name[i]);
        if (same) return value;
    }
    return {};
}

LoopbackHttpsServer::LoopbackHttpsServer(Handler handler) : state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);

    const auto certificates = LoopbackCertificates::make(state_->folder.path(), 1);
    state_->server = std::make_unique<httplib::SSLServer>(certificates.server.c_str(), certificates.serverKey.c_str());
    require(state_->server->is_valid(), "server");
    State* state = state_.get();
    auto handle = [state](const httplib::Request& in, httplib::Response& out) {
        Request request{in.method, in.path, {}, in.body};
        for (const auto& [name, value] : in.headers) request.headers.emplace_back(name, value);
        {
            // Recorded before the handler runs, so a test can see a request whose answer is still
            // held. The lock ends before the handler, which may therefore call requests() itself.
            std::lock_guard lock(state->mutex);
            state->requests.push_back(request);
        }
        Response response = state->handler(request);
        if (response.delay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(response.delay));
        if (response.hold) {
            std::unique_lock lock(state->mutex);
            // The flags are tested before waiting, and `open` is not reset, so after one release()
            // later held answers pass straight through.
            state->released.wait(lock, [state] { return state->open || state->stopping; });
        }
        out.status = response.status;
        for (const auto& [name, value] : response.headers) out.set_header(name, value);
        out.set_content(response.body, "application/json");
    };
    state_->server->Get(".*", handle);
    state_->server->Post(".*", handle);
    state_->port = state_->server->bind_to_any_port("127.0.0.1");
    require(state_->port > 0, "port");
    state_->thread = std::thread([state] {
        state->server->listen_after_bind();
        // Set when listening returns, on failure too, so the constructor's wait below can end.
        state->listened = true;
    });
    // The server's stop only ends a listen that has begun: one that began after it would never end.
    while (!state_->server->is_running() && !state_->listened) std::this_thread::yield();
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    {
        std::lock_guard lock(state_->mutex);
        // Set before stop() and the join: an answer still held would otherwise keep its handler
        // waiting, and the shutdown with it.
        state_->stopping = true;
    }
    state_->released.notify_all();
    state_->server->stop();
    if (state_->thread.joinable()) state_->thread.join();
}

std::string LoopbackHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(state_->port) + path;
}

int LoopbackHttpsServer::port() const { return state_->port; }

std::filesystem::path LoopbackHttpsServer::authority() const { return LoopbackCertificates::in(state_->folder.path()).authority; }

std::vector<LoopbackHttpsServer::Request> LoopbackHttpsServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

void LoopbackHttpsServer::release() {
    {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
    }
    state_->released.notify_all();
}

}  // namespace kestrune::testing
