/*
 * Runs the process from start to exit. The platform is installed first, because the services and
 * the delegate are built on it, and the two launch callbacks follow, the second one queued on the
 * main loop. Quit requests and signals meet in one terminate closure, which tells the delegate,
 * posts the notification and ends the Qt loop.
 */
#include "Kestrune/Shell/KestruneApp.hpp"

#include "Kestrune/Shell/AppDelegate.hpp"
#include "Kestrune/Shell/LivePlatform.hpp"
#include "Kestrune/Shell/LiveSessionViews.hpp"
#include "Platform/Logger.hpp"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrune::KestruneApp {
namespace {


int signalPipe[2] = {-1, -1};

// A signal handler may call very little, and write is among the allowed functions. The signal
// number travels as one byte, so SIGTERM arrives as 15, and the real work happens in the main
// loop.
void forwardSignal(int signal) {
    char byte = static_cast<char>(signal);
    ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
}

// Without a display the application draws offscreen, so it runs anywhere.
void chooseQtPlatform() {
    if (std::getenv("QT_QPA_PLATFORM")) return;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset, and an explicit QT_QPA_PLATFORM has already won above.
    if ((!display || !*display) && (!wayland || !*wayland)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

int main(int argc, char** argv) {
    chooseQtPlatform();
    QApplication application(argc, argv);
    // Closing the last window must not end the process; quitting goes through terminate.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> arguments(argv + 1, argv + argc);
    LivePlatform live({std::filesystem::canonical("/proc/self/exe"), arguments});
    Platform::install(&live.platform());
    auto& platform = live.platform();
    Logger log("com.kestrune.app", "Shell");
    double started = platform.clock.uptime();
    log.notice("starting; home %{public}s", {platform.home.home.string()});

    LiveSessionViews views(live.mac());
    auto services = ShellServices::live();
    services.runLegacyMigration();
    auto delegate = AppDelegate::make(services);

    bool terminated = false;
    auto terminate = [&] {
        // The flag is set before the delegate is called, so a second signal or a request made
        // during termination does nothing.
        if (terminated) return;
        terminated = true;
        delegate->applicationWillTerminate();
        platform.notifications.post(kApplicationWillTerminateNotification);
        log.notice("terminated");
        QApplication::quit();
    };
    live.session().onTerminateRequest = [&] { platform.mainLoop.async(terminate); };

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        std::signal(SIGINT, forwardSignal);
        std::signal(SIGTERM, forwardSignal);
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1) {
            log.notice("received signal %d", {int(byte)});
            terminate();
        }
    });

    delegate->applicationWillFinishLaunching();
    platform.mainLoop.async([&] {
        delegate->applicationDidFinishLaunching();
        log.notice("launch completed in %.3f s", {platform.clock.uptime() - started});
    });
    int status = QApplication::exec();
    // The delegate goes while the platform is still installed, and the platform is uninstalled
    // before the local that owns it is destroyed.
    delegate.reset();
    Platform::install(nullptr);
    return status;
}

}  // namespace kestrune::KestruneApp
