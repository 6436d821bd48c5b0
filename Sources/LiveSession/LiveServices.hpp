#pragma once

#include "LiveSession/Services/ServicesAnnouncement.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

namespace kestrune {

// The simulated session's local services (feedback, error reports, analytics, the update feed) in
// a process of their own: the program "kestrune-services" beside the application's, started with
// the session and ended with it (also when the application dies: the process asks to be ended
// with its parent).
class LiveServices {
public:
    static constexpr const char* kProgramName = "kestrune-services";

    // Starts `program` for the services folder `folder` and the installed bundle `bundle`, and
    // waits at most `seconds` for its announcement; none, with the reason in `problem`, when it
    // cannot start, ends, or says nothing usable in time (it is then ended).
    static std::unique_ptr<LiveServices> start(const std::filesystem::path& program,
                                               const std::filesystem::path& folder,
                                               const std::filesystem::path& bundle, double seconds,
                                               std::string& problem);
    // Ends the process and waits for it.
    ~LiveServices();
    LiveServices(const LiveServices&) = delete;
    LiveServices& operator=(const LiveServices&) = delete;

    const ServicesAnnouncement& announcement() const { return announcement_; }
    // The certificate of the authority its clients trust for it, in the folder it was given.
    std::filesystem::path authority() const { return folder_ / ServicesAnnouncement::kAuthority; }
    pid_t pid() const { return pid_; }

private:
    LiveServices(pid_t pid, ServicesAnnouncement announcement, std::filesystem::path folder)
        : pid_(pid), announcement_(std::move(announcement)), folder_(std::move(folder)) {}
    pid_t pid_;
    ServicesAnnouncement announcement_;
    std::filesystem::path folder_;
};

}  // namespace kestrune
