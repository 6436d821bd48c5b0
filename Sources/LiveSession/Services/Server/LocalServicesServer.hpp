#pragma once

#include "LiveSession/Services/ServicesAnnouncement.hpp"
#include "LiveSession/Services/Server/LocalUpdateFeed.hpp"
#include "LiveSession/Services/Server/UpdateSigningKey.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace httplib {
class SSLServer;
}

namespace kestrune {

// The services a simulated session's application talks to, on one HTTPS server on 127.0.0.1:
//   POST /v1/feedback, /v1/report    the feedback service: 200
//   POST /v1/events                  the error-report service: 200 with the event's id; 400 for a
//                                    body without one
//   POST /batch/                     the analytics service: 200 with {"status": 1}
//   GET  /appcast.xml, /testing/appcast.xml
//                                    the update feed: the installed build, and while the folder
//                                    holds "offer-newer-build" the build after it
//   GET  /downloads/<archive>        the archives the feed names
// Its folder (0700) keeps the TLS certificates and the update signing key (each 0600), made at the
// first start and kept, the archives, and a line for every request answered ("received.jsonl").
class LocalServicesServer {
public:
    struct Answer {
        int status = 200;
        std::string type = "application/json";
        std::string body;
    };

    // Prepares `folder` and takes over `listener`, a socket listening on a port of 127.0.0.1
    // (ServicesSocket: the session makes it, so that the address is known before the services
    // run, and connections made meanwhile wait in its queue); none, with the reason in `problem`,
    // when that fails.
    // `bundle` is the installed application, whose build the feed offers.
    static std::unique_ptr<LocalServicesServer> open(const std::filesystem::path& folder,
                                                     const std::filesystem::path& bundle, int listener,
                                                     std::string& problem);
    ~LocalServicesServer();
    LocalServicesServer(const LocalServicesServer&) = delete;
    LocalServicesServer& operator=(const LocalServicesServer&) = delete;

    const ServicesAnnouncement& announcement() const { return announcement_; }
    // Serves until `stop` (from another thread).
    void run();
    bool isRunning() const;
    void stop();

    // The answer to one request; any thread.
    Answer answer(const std::string& method, const std::string& path, const std::string& body);

private:
    LocalServicesServer(std::filesystem::path folder, std::filesystem::path bundle, UpdateSigningKey key);
    Answer feed();
    Answer download(const std::string& name);
    void record(const std::string& method, const std::string& path, int status, const std::string& body);

    std::filesystem::path folder_;
    std::filesystem::path bundle_;
    UpdateSigningKey key_;
    ServicesAnnouncement announcement_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::mutex mutex_;  // the archives and the request record
    std::map<std::string, LocalUpdateFeed::Item> archived_;  // by version: the feed's items made so far
};

}  // namespace kestrune
