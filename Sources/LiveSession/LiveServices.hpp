#pragma once

#include "LiveSession/Services/ServicesAnnouncement.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kestrune {

// The simulated session's local services (feedback, error reports, analytics, the update feed) in
// a process of their own: the program "kestrune-services" beside the application's, started with
// the session and ended with it (also when the application dies: the process asks to be ended
// with its parent). They start beside the application's own start, as services elsewhere are
// there already: they answer on a socket the session made for them (ServicesSocket), so their
// address is known at once, and nothing waits for them until their announcement (their signing
// key, and that they serve) is asked for.
class LiveServices {
public:
    static constexpr const char* kProgramName = "kestrune-services";

    // Starts `program` for the services folder `folder` and the installed bundle `bundle` on a new
    // socket of 127.0.0.1, without waiting for it; none, with the reason in `problem`, when it
    // cannot be started.
    static std::unique_ptr<LiveServices> start(const std::filesystem::path& program,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& bundle, std::string& problem);
    // Ends the process and waits for it.
    ~LiveServices();
    LiveServices(const LiveServices&) = delete;
    LiveServices& operator=(const LiveServices&) = delete;

    // Where they answer, "127.0.0.1:<port>", from the start on.
    const std::string& host() const { return host_; }
    std::string origin() const { return "https://" + host_; }
    // Their announcement. The first call waits for it at most `seconds`; when the process ends
    // first, says nothing usable (or names another address) or nothing in time, there is none (the
    // process is then ended) and `problem` says why. Later calls give the same at once.
    const std::optional<ServicesAnnouncement>& announcement(double seconds);
    const std::string& problem() const { return problem_; }
    // The certificate of the authority its clients trust for it, in the folder it was given.
    std::filesystem::path authority() const { return folder_ / ServicesAnnouncement::kAuthority; }
    pid_t pid() const { return pid_; }

private:
    LiveServices(pid_t pid, int output, std::filesystem::path folder, std::string host)
        : pid_(pid), output_(output), folder_(std::move(folder)), host_(std::move(host)) {}
    void end();

    pid_t pid_;
    int output_;  // the read end of the process's standard output, until the announcement is read
    std::filesystem::path folder_;
    std::string host_;
    std::optional<ServicesAnnouncement> announcement_;
    std::string problem_;
};

}  // namespace kestrune
