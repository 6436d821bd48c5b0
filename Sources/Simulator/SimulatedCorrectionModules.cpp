/*
 * Runs the correction modules together, on a shared timer and in answer to file notifications. The
 * constructor sets up the watches, so answerChanges works before start is called; its caller waits
 * on the descriptor and then calls it. Both ways end in a module's own tick, and both do nothing
 * after stop.
 */
#include "Simulator/SimulatedCorrectionModules.hpp"

#include "Simulator/SimulatedProcessorTime.hpp"

#include <cstring>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace kestrune {

SimulatedCorrectionModules::SimulatedCorrectionModules(std::vector<std::unique_ptr<SimulatedCorrectionModule>> modules)
    : modules_(std::move(modules)) {
    watchFolders();
}

SimulatedCorrectionModules::~SimulatedCorrectionModules() {
    stop();
    // Closing the inotify descriptor also removes its watches.
    if (watch_ >= 0) ::close(watch_);
}

std::unique_ptr<SimulatedCorrectionModules> SimulatedCorrectionModules::forLightroom(
    SimulatedLightroom& lightroom, const std::filesystem::path& exchangeFolder, const Clock& clock) {
    std::vector<std::unique_ptr<SimulatedCorrectionModule>> modules;
    for (auto mode : {Mode::exposure, Mode::whiteBalance, Mode::crop}) {
        modules.push_back(SimulatedCorrectionModule::forLightroom(mode, lightroom, exchangeFolder, clock));
    }
    return std::make_unique<SimulatedCorrectionModules>(std::move(modules));
}

// The modules write "generation" and their status files into the same watched folders. Those names
// are not listed here, so a module's answer does not set off another round.
bool SimulatedCorrectionModules::isAnsweredFile(const std::string& name) {
    for (const char* answered : {"request", "request-tint", "intent", "close"}) {
        if (name == answered) return true;
    }
    return false;
}

void SimulatedCorrectionModules::watchFolders() {
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const auto& module : modules_) {
        std::error_code error;
        // inotify can only watch a folder that exists, so it is made first.
        std::filesystem::create_directories(module->folder(), error);
        // One entry per module, -1 on failure, keeps watches_ in step with modules_; answerChanges
        // relies on equal indexes. The two events report a file once it is closed after writing or
        // renamed into place, not while it is being written.
        watches_.push_back(watch_ < 0 ? -1
                                      : ::inotify_add_watch(watch_, module->folder().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO));
    }
}

void SimulatedCorrectionModules::start(RunLoop& loop, double cadence) {
    stop();
    // Must follow stop(), which clears the flag; tick() would otherwise do nothing.
    running_ = true;
    timer_ = loop.scheduleTimer(cadence, true, RunLoopMode::common, [this] {
        SimulatedProcessorTime::Scope meter;
        tick();
    });
    tick();
}

void SimulatedCorrectionModules::stop() {
    running_ = false;
    if (timer_) timer_->cancel();
    timer_.reset();
}

void SimulatedCorrectionModules::tick() {
    if (!running_) return;
    for (const auto& module : modules_) module->tick();
}

void SimulatedCorrectionModules::restart() {
    for (const auto& module : modules_) module->restart();
    // Publishes the new generations at once instead of at the next cadence, if the modules are
    // running.
    tick();
}

void SimulatedCorrectionModules::setSilent(bool silent) {
    silent_ = silent;
    for (const auto& module : modules_) module->switches().silent = silent;
}

int SimulatedCorrectionModules::answerChanges() {
    if (watch_ < 0) return 0;
    // Changes are gathered first, so several files landing in one folder cost that module a single
    // round.
    std::vector<bool> changed(modules_.size(), false);
    alignas(inotify_event) char buffer[4096];
    // The descriptor does not block: read fails once the queue is empty, which ends the loop.
    for (ssize_t length; (length = ::read(watch_, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + length;) {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            // The name is padded with null bytes, so the string ends at the first one, while the
            // step to the next event uses the full padded length.
            const std::string name = event.len > 0 ? std::string(at + sizeof event) : std::string();
            for (std::size_t i = 0; i < watches_.size(); ++i) {
                if (watches_[i] == event.wd && isAnsweredFile(name)) changed[i] = true;
            }
            at += sizeof event + event.len;
        }
    }
    // A client or axis lease alone waits for the module's next round, which reads every engine
    // file: the engine refreshes those ten times a second, and taking each in at once would only
    // read it again.
    int answered = 0;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        // While stopped, notifications are still used up but not answered.
        if (!changed[i] || !running_) continue;
        modules_[i]->tick();
        ++answered;
    }
    return answered;
}

SimulatedCorrectionModule* SimulatedCorrectionModules::module(Mode mode) const {
    for (const auto& module : modules_) {
        if (module->mode() == mode) return module.get();
    }
    // Null when no module was given for this mode, so callers must check.
    return nullptr;
}

}  // namespace kestrune
