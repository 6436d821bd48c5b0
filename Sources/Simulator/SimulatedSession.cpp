/*
 * Keeps an in-memory model of a desktop session: the running processes, the one in front, and the
 * notices that follow a change. The state sits behind one mutex, which the process objects share
 * with their session. Changes to processes and to the permission are made under the lock, and
 * notices and handlers run after it is released, so that observers find the finished state.
 * Requests made through a process object pass its own checks and then end in the session's
 * activateApplication or terminateApplication, which do the switching. A positive activation delay
 * needs the run loop given to attach; without one, activation lands at once.
 */
#include "Simulator/SimulatedSession.hpp"

#include "Platform/Bundle.hpp"
#include "Platform/Files.hpp"

#include <algorithm>
#include <unistd.h>

namespace kestrune {

// Only stores its values; listing the process and posting its launch are the session's work. The
// object must be owned by a shared_ptr, because activate and terminate call shared_from_this, and
// the session must outlive it, because its mutex guards this object's changing fields.
SimulatedApplication::SimulatedApplication(SimulatedSession& session, int pid, std::optional<std::string> bundleIdentifier,
                                           std::string name, std::optional<std::filesystem::path> bundleURL,
                                           double launchDate)
    : session_(session),
      pid_(pid),
      bundleIdentifier_(std::move(bundleIdentifier)),
      name_(std::move(name)),
      bundleURL_(std::move(bundleURL)),
      launchDate_(launchDate) {}

// The session's terminateApplication sets the flag under this same mutex and nothing here clears
// it, so a process that has ended stays ended.
bool SimulatedApplication::isTerminated() const {
    std::lock_guard lock(session_.mutex_);
    return terminated_;
}

// True means that the request was accepted, not that the process is in front already. With a delay
// of 0.2 and a loop attached, it answers true at once and the switch follows 0.2 seconds later.
// The argument has no effect.
bool SimulatedApplication::activate(bool) {
    if (isTerminated()) return false;
    double delay = 0;
    RunLoop* loop = nullptr;
    {
        std::lock_guard lock(session_.mutex_);
        if (session_.refusesActivation_) return false;
        delay = session_.requestedActivationDelay_;
        loop = session_.loop_;
    }
    if (delay > 0 && loop) {
        // The waiting block holds a weak pointer so that it does not keep the process object
        // alive. If the process ended during the delay but its object remains, activateApplication
        // sees the flag and does nothing.
        std::weak_ptr<SimulatedApplication> weak = shared_from_this();
        loop->asyncAfter(delay, [weak] {
            if (auto app = weak.lock()) app->session_.activateApplication(app);
        });
        return true;
    }
    session_.activateApplication(shared_from_this());
    return true;
}

// The receiving half of a handover that yieldActivation begins. Processes are compared by
// identifier, not by pointer. With 500 in front and 501 yielded to, 501 may activate from 500,
// while 502 gets false and the yield to 501 stays in place.
bool SimulatedApplication::activateFrom(const std::shared_ptr<RunningApplication>& from) {
    if (isTerminated() || !from) return false;
    {
        std::lock_guard lock(session_.mutex_);
        if (session_.refusesActivation_) return false;
        // Only the active application can hand activation over, and only to the one it yielded to.
        if (!session_.frontmost_ || session_.frontmost_->processIdentifier() != from->processIdentifier()) return false;
        auto yielded = session_.yieldedTo_.lock();
        if (!yielded || yielded->processIdentifier() != pid_) return false;
        // The yield is used up before the activation, so one yield allows one handover; another
        // call answers false until yieldActivation names this process again.
        session_.yieldedTo_.reset();
    }
    return activate(false);
}

// True means that the request reached a living process, not that it quit. A process set to refuse
// still counts the request and answers true; one that has ended answers false and counts nothing.
bool SimulatedApplication::terminate() {
    bool quits = false;
    {
        std::lock_guard lock(session_.mutex_);
        if (terminated_) return false;
        ++terminateRequests_;
        quits = quitsOnRequest_;
    }
    // Called after this method's lock is released, because it runs the termination handler, which
    // would otherwise keep other threads waiting for the session's state.
    if (quits) session_.terminateApplication(shared_from_this());
    return true;
}

int SimulatedApplication::terminateRequests() const {
    std::lock_guard lock(session_.mutex_);
    return terminateRequests_;
}

void SimulatedApplication::setQuitsOnRequest(bool quits) {
    std::lock_guard lock(session_.mutex_);
    quitsOnRequest_ = quits;
}

// Starts with two processes and posts nothing. The Finder takes the first simulated identifier,
// 500, so the next launch gets 501, while this application uses its real process identifier. The
// clock and both centers are kept by reference and must outlive the session.
SimulatedSession::SimulatedSession(const Clock& clock, NotificationCenter& workspaceCenter,
                                   NotificationCenter& distributedCenter, std::filesystem::path systemRoot)
    : clock_(clock),
      workspaceCenter_(workspaceCenter),
      distributedCenter_(distributedCenter),
      systemRoot_(std::move(systemRoot)) {
    auto finder = std::make_shared<SimulatedApplication>(*this, nextPid_++, std::string(kFinderBundleIdentifier),
                                                         "Finder", std::nullopt, clock_.now());
    own_ = std::make_shared<SimulatedApplication>(*this, static_cast<int>(::getpid()), std::string(kOwnBundleIdentifier),
                                                  "Kestrune", std::nullopt, clock_.now());
    // The order matters: terminateApplication brings the first listed process forward, so the
    // Finder is the successor for as long as it runs. As it also starts in front, isActive is
    // false at first.
    running_ = {finder, own_};
    frontmost_ = finder;
}

RunningApplicationPtr SimulatedSession::frontmostApplication() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

// Answers a copy in launch order, so a caller can go through it while processes start and end.
std::vector<RunningApplicationPtr> SimulatedSession::runningApplications() const {
    std::lock_guard lock(mutex_);
    return {running_.begin(), running_.end()};
}

std::optional<std::filesystem::path> SimulatedSession::urlForApplication(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    auto found = installed_.find(bundleIdentifier);
    if (found == installed_.end()) return std::nullopt;
    return found->second;
}

// A running process wins, even if its application was uninstalled since. Otherwise the application
// must be installed, and its launcher is preferred over a bare process. Without a launcher the
// name comes from the path: "/Applications/Example.app" gives "Example".
bool SimulatedSession::openApplication(const std::string& bundleIdentifier, bool activate) {
    if (auto running = findRunning(bundleIdentifier)) {
        if (activate) activateApplication(running);
        return true;
    }
    auto url = urlForApplication(bundleIdentifier);
    if (!url) return false;
    std::function<void(bool)> launcher;
    {
        std::lock_guard lock(mutex_);
        if (auto found = launchers_.find(bundleIdentifier); found != launchers_.end()) launcher = found->second;
    }
    if (launcher) {
        // The launcher was copied under the lock and runs outside it, so it can take its time
        // building an interface without blocking other threads. Its outcome is not examined; the
        // answer is true once it returns.
        launcher(activate);
        return true;
    }
    launchApplication(bundleIdentifier, url->stem().string(), activate);
    return true;
}

bool SimulatedSession::open(const std::string& url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return true;
}

void SimulatedSession::selectInFileViewer(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    revealed_.push_back(path);
}

std::vector<std::filesystem::path> SimulatedSession::revealedPaths() const {
    std::lock_guard lock(mutex_);
    return revealed_;
}

RunningApplicationPtr SimulatedSession::currentApplication() const { return own_; }

bool SimulatedSession::isProcessTrusted() const {
    std::lock_guard lock(mutex_);
    return trusted_;
}

// Asking counts a prompt only while the permission is missing, and it grants nothing: the answer
// stays false until setTrusted changes it.
bool SimulatedSession::isProcessTrustedWithPrompt() {
    std::lock_guard lock(mutex_);
    if (!trusted_) ++prompts_;
    return trusted_;
}

void SimulatedSession::setActivationPolicy(ActivationPolicy policy) {
    std::lock_guard lock(mutex_);
    policy_ = policy;
}

ActivationPolicy SimulatedSession::activationPolicy() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

std::shared_ptr<Menu> SimulatedSession::mainMenu() const {
    std::lock_guard lock(mutex_);
    return mainMenu_;
}

void SimulatedSession::setMainMenu(std::shared_ptr<Menu> menu) {
    std::lock_guard lock(mutex_);
    mainMenu_ = std::move(menu);
}

std::shared_ptr<NamedImage> SimulatedSession::imageNamed(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = namedImages_.find(name);
    return found == namedImages_.end() ? nullptr : found->second;
}

void SimulatedSession::setImageName(const std::string& name, std::shared_ptr<NamedImage> image) {
    std::lock_guard lock(mutex_);
    // A null image removes the name, so imageNamed then answers null for it.
    if (!image) {
        namedImages_.erase(name);
        return;
    }
    // The name is written into the shared image itself, so other holders see it too. This has to
    // come before the move, which leaves `image` null.
    image->name = name;
    namedImages_[name] = std::move(image);
}

void SimulatedSession::activate(bool) {
    std::optional<double> delay;
    std::uint64_t generation = 0;
    RunLoop* loop = nullptr;
    {
        std::lock_guard lock(mutex_);
        ++ownActivationRequests_;
        delay = ownActivationDelay_;
        // Each request takes a new number, so a second request also replaces a pending first one.
        // If a request holds 4 and another application is activated, the counter becomes 5, and
        // the block finds 4 outdated and stops.
        generation = ++activationGeneration_;
        loop = loop_;
    }
    // Without a delay value the request is counted but never lands, which differs from a delay of
    // 0, where it lands before this method returns.
    if (!delay) return;
    if (*delay <= 0 || !loop) {
        activateApplication(own_);
        return;
    }
    // A later activation of another application makes a pending one void.
    loop->asyncAfter(*delay, [this, generation] {
        {
            std::lock_guard lock(mutex_);
            if (generation != activationGeneration_) return;
        }
        activateApplication(own_);
    });
}

// Until a center is given, the became-active and resigned-active notices are dropped, while
// workspace notices still go out.
void SimulatedSession::attach(NotificationCenter* applicationCenter, RunLoop* loop) {
    std::lock_guard lock(mutex_);
    applicationCenter_ = applicationCenter;
    loop_ = loop;
}

void SimulatedSession::setOwnActivationDelay(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    ownActivationDelay_ = seconds;
}

void SimulatedSession::setRequestedActivationDelay(double seconds) {
    std::lock_guard lock(mutex_);
    requestedActivationDelay_ = seconds;
}

int SimulatedSession::ownActivationRequests() const {
    std::lock_guard lock(mutex_);
    return ownActivationRequests_;
}

void SimulatedSession::wake() { workspaceCenter_.post(Notification{kWorkspaceDidWake, this, {}}); }

// Only records the receiver; the front application stays until the receiver calls activateFrom. A
// later yield replaces this one, and a null pointer withdraws it. The weak pointer does not keep
// the process object alive.
void SimulatedSession::yieldActivation(const std::shared_ptr<RunningApplication>& to) {
    std::lock_guard lock(mutex_);
    yieldedTo_ = to;
}

int SimulatedSession::systemMajorVersion() const {
    std::lock_guard lock(mutex_);
    return systemMajorVersion_;
}

void SimulatedSession::setSystemMajorVersion(int major) {
    std::lock_guard lock(mutex_);
    systemMajorVersion_ = major;
}

void SimulatedSession::setRefusesActivation(bool refuses) {
    std::lock_guard lock(mutex_);
    refusesActivation_ = refuses;
}

RunningApplicationPtr SimulatedSession::yieldedTo() const {
    std::lock_guard lock(mutex_);
    return yieldedTo_.lock();
}

// Derived from the front process rather than stored, so it cannot disagree with it; with nothing
// in front it is false.
bool SimulatedSession::isActive() const {
    std::lock_guard lock(mutex_);
    return frontmost_ && frontmost_ == own_;
}

// Records the wish and calls the handler, but leaves this application in the running list. The
// handler is copied so that it runs without the lock.
void SimulatedSession::terminate() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        terminationRequested_ = true;
        handler = onTerminateRequest;
    }
    if (handler) handler();
}

void SimulatedSession::installApplication(const std::string& bundleIdentifier, const std::filesystem::path& bundlePath) {
    std::lock_guard lock(mutex_);
    installed_[bundleIdentifier] = bundlePath;
}

void SimulatedSession::uninstallApplication(const std::string& bundleIdentifier) {
    std::lock_guard lock(mutex_);
    installed_.erase(bundleIdentifier);
}

// Starts a new process even if one with the same identifier is running; openApplication is what
// checks for that. An identifier that is missing or not installed leaves the process without a
// bundle path.
SimulatedApplicationPtr SimulatedSession::launchApplication(const std::optional<std::string>& bundleIdentifier,
                                                            const std::string& name, bool activate) {
    SimulatedApplicationPtr app;
    {
        std::lock_guard lock(mutex_);
        std::optional<std::filesystem::path> url;
        if (bundleIdentifier) {
            if (auto found = installed_.find(*bundleIdentifier); found != installed_.end()) url = found->second;
        }
        app = std::make_shared<SimulatedApplication>(*this, nextPid_++, bundleIdentifier, name, url, clock_.now());
        running_.push_back(app);
    }
    // The process is listed before its launch is announced, and the launch notice precedes the
    // activation notice.
    postWorkspace(kWorkspaceDidLaunchApplication, app);
    if (activate) activateApplication(app);
    return app;
}

// Requires a non-null process. One that has ended or is already in front changes nothing and posts
// nothing, so repeated activation is harmless to observers that count notices.
void SimulatedSession::activateApplication(const SimulatedApplicationPtr& app) {
    bool resigned = false;
    bool became = false;
    NotificationCenter* center = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (app->terminated_ || frontmost_ == app) return;
        // Both flags must be worked out before frontmost_ is overwritten. If this application is
        // in front and 501 is activated, resigned is true and became is false.
        resigned = frontmost_ == own_;
        became = app == own_;
        // Voids a pending activation of this application, which compares its number when its delay
        // ends. Its own landing leaves the number alone.
        if (!became) ++activationGeneration_;
        frontmost_ = app;
        center = applicationCenter_;
    }
    // At most one of these two is posted, since activating the process already in front returned
    // above. Either one precedes the workspace's notice.
    if (center && resigned) center->post(Notification{kApplicationDidResignActiveNotification, this, {}});
    if (center && became) center->post(Notification{kApplicationDidBecomeActiveNotification, this, {}});
    postWorkspace(kWorkspaceDidActivateApplication, app);
}

void SimulatedSession::terminateApplication(const SimulatedApplicationPtr& app) {
    SimulatedApplicationPtr nextFront;
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        // Ending a process twice is ignored, so its handler and its notice run once.
        if (app->terminated_) return;
        app->terminated_ = true;
        running_.erase(std::remove(running_.begin(), running_.end(), app), running_.end());
        if (frontmost_ == app) {
            frontmost_ = nullptr;
            // The successor is the longest listed process that remains. It is only noted here and
            // is activated after the handler and the notice, so observers hear of the ending
            // first.
            if (!running_.empty()) nextFront = running_.front();
        }
        if (app->bundleIdentifier_) {
            if (auto found = terminationHandlers_.find(*app->bundleIdentifier_); found != terminationHandlers_.end()) {
                handler = found->second;
            }
        }
    }
    if (handler) handler();
    postWorkspace(kWorkspaceDidTerminateApplication, app);
    // The next application comes to the front unless one was brought there meanwhile (an observer
    // of the notice may open the application again at once).
    {
        std::lock_guard lock(mutex_);
        if (frontmost_) nextFront.reset();
    }
    if (nextFront) activateApplication(nextFront);
}

// Answers the earliest started match when several processes share the identifier. A process
// without an identifier never matches.
SimulatedApplicationPtr SimulatedSession::findRunning(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    for (auto& app : running_) {
        if (app->bundleIdentifier_ == bundleIdentifier) return app;
    }
    return nullptr;
}

// The front process stays as it is; only the notice is sent. For `missing` neither condition holds
// and the user info stays empty.
void SimulatedSession::postMalformedActivation(MalformedUserInfo kind) {
    Notification notification{kWorkspaceDidActivateApplication, this, {}};
    if (kind == MalformedUserInfo::missingKey) notification.userInfo["NSApplicationName"] = std::string("Ghost");
    if (kind == MalformedUserInfo::wrongType) notification.userInfo[kWorkspaceApplicationKey] = std::string("not an app");
    workspaceCenter_.post(notification);
}

// If this application was in front, the next activation of another one posts no resigned-active
// notice, because the earlier front process is no longer known.
void SimulatedSession::clearFrontmost() {
    std::lock_guard lock(mutex_);
    frontmost_ = nullptr;
}

void SimulatedSession::setTrusted(bool trusted, bool announce) {
    bool changed = false;
    bool keep = false;
    {
        std::lock_guard lock(mutex_);
        // Compared before the new value is stored. Setting the same value again neither writes the
        // file nor posts a notice.
        changed = trusted_ != trusted;
        trusted_ = trusted;
        keep = keepsTrust_;
    }
    // The choice is written before it is announced. If the folder cannot be created, the write is
    // skipped, but the permission in memory and the notice stand.
    if (changed && keep && Files::createDirectory(trustFile().parent_path())) {
        Files::writeAtomically(trustFile(), trusted ? "granted" : "denied");
    }
    if (changed && announce) distributedCenter_.post(kAccessibilityApiNotification);
}

bool SimulatedSession::isOwnBundle(const std::filesystem::path& bundle) {
    // A folder's address may end in "/".
    std::filesystem::path folder = bundle.lexically_normal();
    // "/Applications/Example.app/" has an empty file name, and its parent path is
    // "/Applications/Example.app". Without this step the extension would be empty and the bundle
    // refused.
    if (!folder.has_filename()) folder = folder.parent_path();
    // With an error code, a path that is missing or cannot be read gives false instead of an
    // exception.
    std::error_code error;
    if (folder.extension() != ".app" || !std::filesystem::is_directory(folder, error)) return false;
    return Bundle(folder).bundleIdentifier() == std::optional<std::string>(kOwnBundleIdentifier);
}

bool SimulatedSession::addToAccessibilityList(const std::filesystem::path& bundle) {
    if (!isOwnBundle(bundle)) return false;
    // Announces the change like any other; if the permission was already granted, the answer is
    // still true but no notice follows.
    setTrusted(true);
    return true;
}

std::filesystem::path SimulatedSession::trustFile() const {
    return systemRoot_ / "Library" / "Application Support" / "com.apple.TCC" / "simulated-accessibility";
}

void SimulatedSession::keepTrustAcrossRuns() {
    // Runs before keepsTrust_ is set, so restoring the permission does not write the file again.
    // Any content other than exactly "granted" leaves the permission as it was.
    if (Files::readRegularFile(trustFile(), 64) == std::optional<std::string>("granted")) setTrusted(true, false);
    std::lock_guard lock(mutex_);
    keepsTrust_ = true;
}

int SimulatedSession::promptCount() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

void SimulatedSession::beep() {
    std::lock_guard lock(mutex_);
    ++beeps_;
}

int SimulatedSession::beepCount() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

void SimulatedSession::changeActiveSpace() { workspaceCenter_.post(Notification{kWorkspaceActiveSpaceDidChange, this, {}}); }

void SimulatedSession::sleep() { workspaceCenter_.post(Notification{kWorkspaceWillSleep, this, {}}); }

void SimulatedSession::resignSessionActive() {
    workspaceCenter_.post(Notification{kWorkspaceSessionDidResignActive, this, {}});
}

std::vector<std::string> SimulatedSession::openedURLs() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

bool SimulatedSession::terminationRequested() const {
    std::lock_guard lock(mutex_);
    return terminationRequested_;
}

// The parameter type turns a simulated process pointer into a RunningApplicationPtr before it is
// stored, so observers find that one type under the key.
void SimulatedSession::postWorkspace(const char* name, const RunningApplicationPtr& app) {
    Notification notification{name, this, {}};
    notification.userInfo[kWorkspaceApplicationKey] = app;
    workspaceCenter_.post(notification);
}

}  // namespace kestrune
