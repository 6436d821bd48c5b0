#include "Support/LoopbackHttpsServer.hpp"
#include "Support/TemporaryFolder.hpp"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace kestrune::testing {
namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                            bool authority) {
    Certificate certificate(X509_new());
    X509* cert = certificate.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (authority) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    require(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "signature");
    return certificate;
}

template <class Write>
void writePem(const std::filesystem::path& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "w");
    require(file != nullptr, "file");
    bool ok = write(file);
    std::fclose(file);
    require(ok, "PEM");
}

}  // namespace

struct LoopbackHttpsServer::State {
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
        if (key.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i) same = std::tolower(key[i]) == std::tolower(name[i]);
        if (same) return value;
    }
    return {};
}

LoopbackHttpsServer::LoopbackHttpsServer(Handler handler) : state_(std::make_unique<State>()) {
    state_->handler = std::move(handler);

    Key authorityKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    require(authorityKey && serverKey, "key");
    Certificate authority = makeCertificate(authorityKey.get(), "Kestrune Test Authority", nullptr, authorityKey.get(), 1, true);
    Certificate server = makeCertificate(serverKey.get(), "127.0.0.1", authority.get(), authorityKey.get(), 2, false);
    writePem(state_->folder.path() / "authority.pem", [&](FILE* f) { return PEM_write_X509(f, authority.get()) == 1; });
    writePem(state_->folder.path() / "server.pem", [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; });
    writePem(state_->folder.path() / "server-key.pem", [&](FILE* f) {
        return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });

    state_->server = std::make_unique<httplib::SSLServer>((state_->folder.path() / "server.pem").c_str(),
                                                          (state_->folder.path() / "server-key.pem").c_str());
    require(state_->server->is_valid(), "server");
    State* state = state_.get();
    auto handle = [state](const httplib::Request& in, httplib::Response& out) {
        Request request{in.method, in.path, {}, in.body};
        for (const auto& [name, value] : in.headers) request.headers.emplace_back(name, value);
        {
            std::lock_guard lock(state->mutex);
            state->requests.push_back(request);
        }
        Response response = state->handler(request);
        if (response.delay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(response.delay));
        if (response.hold) {
            std::unique_lock lock(state->mutex);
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
        state->listened = true;
    });
    // The server's stop only ends a listen that has begun: one that began after it would never end.
    while (!state_->server->is_running() && !state_->listened) std::this_thread::yield();
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    {
        std::lock_guard lock(state_->mutex);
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

std::filesystem::path LoopbackHttpsServer::authority() const { return state_->folder.path() / "authority.pem"; }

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
