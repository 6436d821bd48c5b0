/*
 * Builds a platform inside a fresh temporary folder, wires its parts to one virtual clock and run
 * loop, and can make it the current one. The constructor goes from the folders through storage,
 * bundle and HTTPS client to the session and the platform, since each step uses what earlier ones
 * made. Time then moves only as far as advance takes it, with settle draining the run loop and the
 * queues around each slice.
 */
#include "Simulator/SimulatedPlatform.hpp"

#include <cstdlib>
#include <unistd.h>

namespace kestrune {
namespace {

std::filesystem::path makeTemporaryRoot() {
    auto base = std::filesystem::temp_directory_path() / "kestrune-sim-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp replaces the six X characters in the buffer itself, so the pattern afterwards holds
    // the path of the folder it created.
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

std::filesystem::path makeMinimalBundle(const std::filesystem::path& root) {
    auto bundle = root / "Kestrune.app";
    Files::createDirectory(bundle / "Contents" / "Resources");
    Files::createDirectory(bundle / "Contents" / "MacOS");
    PlistValue::Dictionary info{
        {"CFBundleIdentifier", "com.kestrune.app"},
        {"CFBundleName", "Kestrune"},
        {"CFBundleExecutable", "kestrune"},
        {"CFBundleShortVersionString", "1.0.0"},
        {"CFBundleVersion", "1"},
    };
    Files::writeAtomically(bundle / "Contents" / "Info.plist", PlistValue(info).toXml());
    return bundle;
}

}  // namespace

SimulatedPlatform::SimulatedPlatform() : SimulatedPlatform(Options{}) {}

SimulatedPlatform::SimulatedPlatform(Options options) : root_(makeTemporaryRoot()) {
    HomeFolders home{root_ / "home", root_ / "tmp"};
    Files::createDirectory(home.preferences());
    // Sticky and writable by everyone, the usual mode of a shared temporary folder.
    Files::createDirectory(home.temporary, 01777);
    notifications_.setMainLoop(&runLoop_);
    queues_.setRunLoop(&runLoop_);
    workspaceNotifications_.setMainLoop(&runLoop_);
    distributedNotifications_.setMainLoop(&runLoop_);
    storage_ = std::make_unique<UserDefaultsStorage>(home.preferences(), notifications_);
    bundle_ = std::make_unique<Bundle>(options.bundle.empty() ? makeMinimalBundle(root_) : options.bundle);
    launch_.arguments = options.arguments;
    if (options.makeHttpsClient) {
        https_ = options.makeHttpsClient(runLoop_);
    } else {
        auto scripted = std::make_unique<ScriptedHttpsClient>(runLoop_);
        // The plain pointer is taken before ownership moves to https_; it stays null when the
        // options supply the client.
        scriptedHttps_ = scripted.get();
        https_ = std::move(scripted);
    }
    mac_ = std::make_unique<SimulatedMac>(clock_, &clock_, workspaceNotifications_, distributedNotifications_, root_,
                                          home.preferences());
    platform_ = mac_->makePlatform(PlatformCore{clock_, runLoop_, queues_, notifications_, workspaceNotifications_,
                                                distributedNotifications_, *storage_, home, log_, *bundle_, launch_,
                                                processes_, archiveTool_, *https_, crashReporting_});
    if (options.captureLog) {
        // The sink keeps a pointer to this object, and the lock lets records be read while another
        // thread logs.
        log_.addSink([this](const LogRecord& record) {
            std::lock_guard lock(logMutex_);
            records_.push_back(record);
        });
    }
    if (options.install) {
        // Remembering the platform in place lets instances nest, provided they are destroyed in
        // the reverse order of their construction.
        previous_ = Platform::isInstalled() ? &Platform::current() : nullptr;
        Platform::install(platform_.get());
        installed_ = true;
    }
}

SimulatedPlatform::~SimulatedPlatform() {
    if (installed_) Platform::install(previous_);
    std::error_code error;
    // The overload with an error code does not throw on a file system failure, which matters in a
    // destructor.
    std::filesystem::remove_all(root_, error);
}

void SimulatedPlatform::settle() {
    do {
        // Background work may post new tasks to the run loop, so both are run again until a pump
        // reports nothing.
        runLoop_.runUntilIdle();
    } while (queues_.pump() > 0);
}

void SimulatedPlatform::advance(double seconds) {
    settle();
    // Step through time so that background work started by a timer runs before the next one.
    // Slices are measured against the absolute target, so that their rounding does not add up.
    const double target = clock_.uptime() + seconds;
    const double step = 0.01;
    // Advancing by 0.025 takes slices of 0.01, 0.01 and about 0.005. Zero or negative seconds only
    // settle.
    for (double left = seconds; left > 0; left = target - clock_.uptime()) {
        double before = clock_.uptime();
        runLoop_.advance(left < step ? left : step);
        settle();
        // A slice too small to change the clock's value would otherwise repeat forever.
        if (clock_.uptime() == before) break;
    }
}

std::vector<LogRecord> SimulatedPlatform::logRecords() const {
    std::lock_guard lock(logMutex_);
    return records_;
}

bool SimulatedPlatform::logged(const std::string& message) const {
    std::lock_guard lock(logMutex_);
    for (const auto& record : records_) {
        // The whole message has to match, not a part of it.
        if (record.message == message) return true;
    }
    return false;
}

}  // namespace kestrune
