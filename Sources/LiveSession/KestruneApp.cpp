#include "LiveSession/KestruneApp.hpp"

#include "Kestrune/App/AppDelegate.hpp"
#include "LiveSession/HomeFolderCheck.hpp"
#include "Kestrune/App/InstanceLock.hpp"
#include "Kestrune/App/LaunchOptions.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "LiveSession/LivePlatform.hpp"
#include "LiveSession/LiveSessionViews.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "Platform/FreedMemory.hpp"
#include "Platform/Logger.hpp"
#include "Simulator/SimulatedProcessorTime.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <variant>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

// The two ends of the code that only a start runs. The link places that code between them, side by
// side (kestrune-start-functions.txt); once the start has settled the application lets go of its
// pages. They are never called; their bodies differ, so that no compiler folds them into one.
extern "C" [[gnu::noinline, gnu::used]] void kestruneStartCodeBegins() { asm volatile("# the start's code begins"); }
extern "C" [[gnu::noinline, gnu::used]] void kestruneStartCodeEnds() { asm volatile("# the start's code ends"); }

namespace kestrune::KestruneApp {
namespace {

// Seconds after the launch completed at which the code only a start runs is let go of.
constexpr double kStartSettles = 10.0;

int signalPipe[2] = {-1, -1};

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
    if ((!display || !*display) && (!wayland || !*wayland)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void say(int fd, const std::string& text) {
    for (std::size_t written = 0; written < text.size();) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto parsed = LaunchOptions::parse(arguments);
    if (auto problem = std::get_if<std::string>(&parsed)) {
        say(STDERR_FILENO, "kestrune: " + *problem + "\n\n" + LaunchOptions::usage());
        return 2;
    }
    const auto options = std::get<LaunchOptions>(parsed);
    if (options.help) {
        say(STDOUT_FILENO, LaunchOptions::usage());
        return 0;
    }
    // Nothing starts on a home folder that cannot keep what the application saves, nor beside
    // another instance that would write the same files.
    const auto home = LivePlatform::homeFor(arguments);
    if (auto problem = HomeFolderCheck::problem(home)) {
        say(STDERR_FILENO, "kestrune: " + *problem + "\n");
        return 1;
    }
    std::string lockProblem;
    auto instanceLock = InstanceLock::acquire(home, lockProblem);
    if (!instanceLock) {
        say(STDERR_FILENO, "kestrune: " + lockProblem + "\n");
        return 1;
    }

    // The session's services start first, to run beside the whole start.
    const LivePlatform::Options liveOptions{std::filesystem::canonical("/proc/self/exe"), arguments};
    std::string servicesProblem;
    auto liveServices = LivePlatform::startServices(liveOptions, servicesProblem);

    chooseQtPlatform();
    // Qt sees only the program name: every argument is the application's own.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ViewFonts::useForApplication();

    LivePlatform live(liveOptions, std::move(liveServices), std::move(servicesProblem));
    Platform::install(&live.platform());
    auto& platform = live.platform();
    Logger log("com.kestrune.app", "Shell");
    double started = platform.clock.uptime();
    log.notice("starting; home %{public}s", {platform.home.home.string()});
    LiveSessionViews views(live.mac());
    // The simulated Lightroom runs in front, in Develop, in its own window beside the application.
    std::unique_ptr<SimulatedLightroomWindow> lightroomWindow;
    // The language chosen is Lightroom's preference, which the next run keeps.
    if (options.lightroomLanguage) {
        live.lightroom().setAppleLanguages(std::vector<std::string>{*options.lightroomLanguage});
        if (live.lightroom().isRunning()) live.lightroom().restart();
    }
    if (options.lightroomWindow) {
        if (!live.lightroom().isRunning()) live.lightroom().start();
        live.lightroom().setModule("develop");
        // The Develop panels' captions that Shift-click sync and the hover highlight find.
        live.lightroom().developLabels().show();
        lightroomWindow = std::make_unique<SimulatedLightroomWindow>(live.mac(), platform.mainLoop);
        lightroomWindow->showPlugin(live.plugin());
    }
    // The services started before the platform; the application's own start reads their settings.
    live.connectServices();
    auto services = live.shellServices();
    services.runLegacyMigration();
    auto delegate = AppDelegate::make(services);

    bool terminated = false;
    auto terminate = [&] {
        if (terminated) return;
        terminated = true;
        delegate->applicationWillTerminate();
        platform.notifications.post(kApplicationWillTerminateNotification);
        log.notice("terminated");
        // Nothing is written after the termination sequence: a relaunched instance may start now.
        instanceLock.reset();
        // Not Qt's quit, which first asks every window to close and gives up when one stays: after
        // the termination sequence the main loop ends whatever the windows say.
        QApplication::exit(0);
    };
    live.session().onTerminateRequest = [&] { platform.mainLoop.async(terminate); };
    if (lightroomWindow) {
        // Closing the simulated Lightroom's window ends the application as quitting it does.
        lightroomWindow->onClose = [&] { platform.mainLoop.async(terminate); };
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            lightroomWindow->resize(lightroomWindow->fittingSize(screen->availableGeometry().size()));
        }
        lightroomWindow->show();
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        // A closed terminal (SIGHUP) ends the application as Ctrl-C and SIGTERM do. SIGUSR1 asks
        // for the processor time used so far, how much of it the simulated Lightroom took, and how
        // many times the process's threads went to sleep.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) std::signal(signal, forwardSignal);
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1) return;
        if (byte == SIGUSR1) {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            const double used = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            // The process's own count covers every thread it ran, those that ended included; from
            // outside, the kernel only shows the threads still running.
            log.notice("processor time: %.6f s, of which the simulated Lightroom %.6f s; "
                       "its threads went to sleep %ld times",
                       {used, SimulatedProcessorTime::seconds(), usage.ru_nvcsw});
            return;
        }
        log.notice("received signal %d", {int(byte)});
        terminate();
    });

    delegate->applicationWillFinishLaunching();
    platform.mainLoop.async([&] {
        delegate->applicationDidFinishLaunching();
        log.notice("launch completed in %.3f s", {platform.clock.uptime() - started});
        giveBackRelocationTables();
        // What the launch set going (the first checks of a plug-in installed meanwhile, the first
        // answers of the session's services) runs within its first seconds.
        platform.mainLoop.asyncAfter(kStartSettles, [] {
            giveBackCode(reinterpret_cast<const void*>(&kestruneStartCodeBegins),
                         reinterpret_cast<const void*>(&kestruneStartCodeEnds));
        });
    });
    int status = QApplication::exec();
    lightroomWindow.reset();
    delegate.reset();
    Platform::install(nullptr);
    return status;
}

}  // namespace kestrune::KestruneApp
