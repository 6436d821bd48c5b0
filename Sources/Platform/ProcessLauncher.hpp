#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kestrune {

// Starts other programs, detached from this one.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Answers whether the program started.
    virtual bool launch(const std::string& executable, const std::vector<std::string>& arguments) = 0;
};

class PosixProcessLauncher final : public ProcessLauncher {
public:
    bool launch(const std::string& executable, const std::vector<std::string>& arguments) override;
};

// Records launches instead of running them.
class RecordingProcessLauncher final : public ProcessLauncher {
public:
    struct Launch {
        std::string executable;
        std::vector<std::string> arguments;
    };
    bool launch(const std::string& executable, const std::vector<std::string>& arguments) override;
    std::vector<Launch> launches() const;
    bool succeed = true;

private:
    mutable std::mutex mutex_;
    std::vector<Launch> launches_;
};

}  // namespace kestrune
