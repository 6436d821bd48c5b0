/*
 * Answers the HTTP requests of a simulated session's application with canned replies, an update
 * feed and downloads, over TLS on a socket that is already listening. Opening checks that socket,
 * prepares the folder, certificates and signing key, and sends GET and POST requests for whatever
 * path to one routing method, which picks the reply and then logs the request. The feed builds and
 * signs archives on demand and remembers them; the download route reads them back from the same
 * folder. The feed, the downloads and the log each take the one mutex themselves, so the routing
 * method must not hold it when it calls them.
 */
#include "LiveSession/Services/Server/LocalServicesServer.hpp"

#include "LiveSession/Services/Server/LocalUpdateFeed.hpp"
#include "LiveSession/Services/Server/LoopbackCertificates.hpp"
#include "LiveSession/Services/ServicesSocket.hpp"
#include "Platform/Files.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// Certificates are made for a year; a start within a day of the end makes new ones.
constexpr long kCertificateDays = 365;
// The nice value of the thread that makes an update archive.
constexpr int kArchivePriority = 10;

// A version as a file name: letters, digits, ".", "-" and "_" only.
std::string archiveName(const std::string& version) {
    // Replacing other characters, "/" among them, keeps the result a single path component that
    // the download route accepts: version "2.0 b/1" gives "Kestrune-2.0_b_1.zip". The cast is
    // needed because isalnum is undefined for negative char values.
    std::string name = "Kestrune-";
    for (char c : version) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name + ".zip";
}

LocalServicesServer::Answer json(int status, const nlohmann::json& body) {
    return {status, "application/json", body.dump()};
}

// The HTTPS server on a socket that listens already: it serves that socket as one it bound itself.
class ListeningServer final : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    // Must run before listen_after_bind, which accepts connections on the socket held in this
    // httplib member.
    void takeOver(int listener) { svr_sock_ = listener; }
};

}  // namespace

std::unique_ptr<LocalServicesServer> LocalServicesServer::open(const fs::path& folder, const fs::path& bundle,
                                                               int listener, std::string& problem) {
    // The address is read from the socket itself, because it later becomes the announced host and
    // the base of the feed's download links.
    const auto host = ServicesSocket::hostOf(listener);
    if (!host) {
        problem = "the socket handed over does not listen on 127.0.0.1";
        return nullptr;
    }
    if (!Files::createDirectory(folder, 0700) || !Files::createDirectory(folder / "downloads", 0700)) {
        problem = "cannot make the folder " + folder.string();
        return nullptr;
    }
    // Certificates from an earlier start are reused while they are usable, so clients that trust
    // their authority need not be given a new one at each start.
    auto certificates = LoopbackCertificates::in(folder);
    if (!certificates.usable()) {
        try {
            certificates = LoopbackCertificates::make(folder, kCertificateDays);
        } catch (const std::runtime_error& error) {
            problem = error.what();
            return nullptr;
        }
    }
    auto key = UpdateSigningKey::loadOrMake(folder / "update-signing-key.pem", problem);
    if (!key) return nullptr;
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<LocalServicesServer> made(new LocalServicesServer(folder, bundle, *key));
    auto server = std::make_unique<ListeningServer>(certificates.server.c_str(), certificates.serverKey.c_str());
    if (!server->is_valid()) {
        problem = "the server's certificate or key cannot be used";
        return nullptr;
    }
    server->takeOver(listener);
    made->server_ = std::move(server);
    LocalServicesServer* self = made.get();
    // The raw pointer stays valid because the object lives on the heap: returning the unique_ptr
    // moves the ownership, not the object, which also owns the server that holds this handler.
    auto handle = [self](const httplib::Request& in, httplib::Response& out) {
        Answer answer = self->answer(in.method, in.path, in.body);
        out.status = answer.status;
        out.set_content(answer.body, answer.type);
    };
    // The pattern matches every path, so unknown ones also reach the routing method and are logged
    // with their 404.
    made->server_->Get(".*", handle);
    made->server_->Post(".*", handle);
    made->announcement_ = {*host, key->publicKeyBase64()};
    return made;
}

LocalServicesServer::LocalServicesServer(fs::path folder, fs::path bundle, UpdateSigningKey key)
    : folder_(std::move(folder)), bundle_(std::move(bundle)), key_(std::move(key)) {}

// Defined here, where httplib's server type is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
LocalServicesServer::~LocalServicesServer() = default;

void LocalServicesServer::run() { server_->listen_after_bind(); }

bool LocalServicesServer::isRunning() const { return server_->is_running(); }

void LocalServicesServer::stop() { server_->stop(); }

LocalServicesServer::Answer LocalServicesServer::answer(const std::string& method, const std::string& path,
                                                        const std::string& body) {
    Answer out{404, "application/json", R"({"error":"not found"})"};
    if (method == "POST" && (path == "/v1/feedback" || path == "/v1/report")) {
        out = json(200, {{"status", "ok"}});
    } else if (method == "POST" && path == "/v1/events") {
        // With exceptions turned off, malformed JSON gives a discarded value that is not an
        // object, and so a 400. {"id":"a1"} is answered with the same id, while {"id":7} gets a
        // 400 because the id must be a string.
        auto event = nlohmann::json::parse(body, nullptr, false);
        const bool identified = event.is_object() && event.contains("id") && event["id"].is_string();
        out = identified ? json(200, {{"id", event["id"]}}) : json(400, {{"error", "an event without an id"}});
    } else if (method == "POST" && path == "/batch/") {
        auto batch = nlohmann::json::parse(body, nullptr, false);
        out = batch.is_object() ? json(200, {{"status", 1}}) : json(400, {{"error", "not a batch"}});
    } else if (method == "GET" && (path == "/appcast.xml" || path == "/testing/appcast.xml")) {
        out = feed();
    } else if (method == "GET" && path.rfind("/downloads/", 0) == 0) {
        out = download(path.substr(std::string_view("/downloads/").size()));
    }
    // Runs after the feed or download has released the mutex, which is not recursive.
    record(method, path, out.status, method == "POST" ? body : std::string());
    return out;
}

LocalServicesServer::Answer LocalServicesServer::feed() {
    // Held while archives are made, so a second feed request waits and then finds the finished
    // entry instead of writing the same file at the same time.
    std::lock_guard lock(mutex_);
    const auto installed = LocalUpdateFeed::buildOf(bundle_);
    if (!installed) return {500, "text/plain", "The installed application has no build number."};
    std::vector<LocalUpdateFeed::Build> builds{*installed};
    std::error_code error;
    // Looked up at each request, so adding or removing the marker file takes effect at the next
    // feed without a restart. A failed lookup counts as absent.
    if (fs::exists(folder_ / ServicesAnnouncement::kOfferNewerBuild, error)) {
        builds.push_back(LocalUpdateFeed::successor(*installed));
    }
    std::vector<LocalUpdateFeed::Item> items;
    for (const auto& build : builds) {
        // An archive is made once for each build: the installed bundle changes only as an update
        // replaces it, with a build of another version.
        if (auto made = archived_.find(build.version); made != archived_.end() && made->second.build == build) {
            items.push_back(made->second);
            continue;
        }
        const auto name = archiveName(build.version);
        const auto archive = folder_ / "downloads" / name;
        std::string problem;
        const std::optional<LocalUpdateFeed::Build> as =
            build == *installed ? std::nullopt : std::optional<LocalUpdateFeed::Build>(build);
        // The archive, the services' heaviest work, is made by a thread of low priority: the
        // application asks for the feed as it starts, and on a Mac the service it stands for takes
        // nothing from it.
        bool written = false;
        // On Linux the priority set for a thread id affects that thread alone, and an unprivileged
        // thread generally cannot raise it again, so a short-lived thread takes the lowered
        // priority away with it.
        std::thread maker([&] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kArchivePriority);
            written = LocalUpdateFeed::writeArchive(bundle_, archive, as, folder_ / "staging", problem);
        });
        // The lambda works on this function's locals by reference, so the thread must end before
        // they are read or go out of scope.
        maker.join();
        if (!written) return {500, "text/plain", problem};
        auto signature = key_.signFile(archive);
        const auto length = fs::file_size(archive, error);
        // file_size clears the error code when it succeeds, so an error left by the marker lookup
        // does not count here.
        if (!signature || error) return {500, "text/plain", "The archive cannot be signed."};
        items.push_back({build, announcement_.origin() + "/downloads/" + name, length, *signature});
        // Remembered only once written, signed and measured, so a build that failed is tried again
        // at the next request.
        archived_[build.version] = items.back();
    }
    return {200, "application/rss+xml", LocalUpdateFeed::xml(items)};
}

LocalServicesServer::Answer LocalServicesServer::download(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Refusing "/" and a leading "." keeps the lookup inside the downloads folder:
    // "../update-signing-key.pem" gets a 404.
    if (name.empty() || name.find('/') != std::string::npos || name.front() == '.') {
        return {404, "text/plain", "not found"};
    }
    auto bytes = Files::readRegularFile(folder_ / "downloads" / name, LocalUpdateFeed::kMaximumArchive);
    if (!bytes) return {404, "text/plain", "not found"};
    return {200, "application/octet-stream", std::move(*bytes)};
}

void LocalServicesServer::record(const std::string& method, const std::string& path, int status,
                                 const std::string& body) {
    std::lock_guard lock(mutex_);
    nlohmann::json line{{"method", method}, {"path", path}, {"status", status}, {"body", body}};
    // Without an indent the dump is one line, and newlines in a body are escaped, so each request
    // takes exactly one line. Invalid UTF-8 is replaced, where the default handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const auto file = folder_ / ServicesAnnouncement::kReceived;
    // O_NOFOLLOW makes the open fail if the log's name is a symbolic link. A failure here loses
    // the log line but not the reply.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // A write may take only part of the text: if 200 of 300 bytes go out, the next call starts at
    // byte 200.
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace kestrune
