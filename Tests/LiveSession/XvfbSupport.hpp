// Helpers of the tests that drive the built application on a virtual X display: child processes
// with their standard error read as they run, short commands, screenshots of the root window, a
// close request as a window manager's close button sends it, and where a control of a window shows
// on the display, read from a twin of that window laid out in the test's own process.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QRect>
#include <QWidget>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kestrune::xvfb {

namespace fs = std::filesystem;

// A child process with its standard error collected.
struct Child {
    pid_t pid = -1;
    int err = -1;
    std::string errText;

    // Reads what the child said until `text` appears or `seconds` pass; answers whether it did.
    bool waitFor(const std::string& text, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (errText.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || err < 0) return false;
            pollfd fd{err, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            ssize_t got = ::read(err, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(err);
                err = -1;
            } else {
                errText.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return true;
    }
    // Waits for the child to end (up to `seconds`); answers its exit status, or none.
    std::optional<int> wait(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            waitFor("\x01never\x01", 0.05);
            int status = 0;
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            }
        }
        return std::nullopt;
    }
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (err >= 0) ::close(err);
    }
};

inline std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        bool replaced = false;
        for (const auto& change : changes) {
            auto name = change.substr(0, change.find('=') + 1);
            if (text.rfind(name, 0) == 0) replaced = true;
        }
        if (!replaced) result.push_back(text);
    }
    for (const auto& change : changes) {
        if (change.back() != '=') result.push_back(change);
    }
    return result;
}

// The null-terminated list of the texts' characters, as exec takes it.
inline std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Starts `arguments` (a program found on the PATH, or a path) with `environment`.
inline bool spawn(Child& child, std::vector<std::string> arguments, const std::vector<std::string>& environment,
           int keepOpen = -1) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, 3);
    auto argv = pointers(arguments);
    std::vector<std::string> env = environment;
    auto envp = pointers(env);
    int failed = ::posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (failed != 0) {
        ::close(err[0]);
        child.pid = -1;
        return false;
    }
    child.err = err[0];
    return true;
}

// Runs a short command to its end; answers what it wrote on standard output, or none when it failed.
inline std::optional<std::string> run(std::vector<std::string> arguments, const std::vector<std::string>& environment) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    auto argv = pointers(arguments);
    std::vector<std::string> env = environment;
    auto envp = pointers(env);
    pid_t pid = -1;
    int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[1024];
    for (ssize_t got; failed == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// The environment in which the test program runs itself again on `display`, with the toolkit on
// that display and `variable` set to `value` (which tells the child which part it plays): the
// child runs the one test its filter names, whatever shard of the program started it.
inline std::vector<std::string> childEnvironment(const std::string& display, const std::string& variable, const std::string& value) {
    return environmentWith({"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=", "GTEST_TOTAL_SHARDS=",
                            "GTEST_SHARD_INDEX=", variable + "=" + value});
}

// Waits until the display accepts a connection, trying again every 50 ms for up to `seconds`.
inline bool acceptsConnections(const std::string& display, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        const bool connected = xcb_connection_has_error(connection) == 0 && xcb_get_setup(connection) != nullptr;
        xcb_disconnect(connection);
        if (connected) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::poll(nullptr, 0, 50);
    }
}

// Starts Xvfb (or `program`, given Xvfb's arguments) on a free display of the size given
// ("1400x800"), which the server chooses and writes on the descriptor given to it, and waits until
// the display accepts connections: the display's name, or none with the reason in `why`. The
// server never resets (a reset, when its last client goes, refuses the connections that arrive
// meanwhile).
inline std::optional<std::string> startServer(Child& server, const std::string& size, std::string& why,
                                              const std::string& program = "Xvfb") {
    int displayPipe[2];
    if (::pipe(displayPipe) != 0) {
        why = std::string("no pipe for the display's number: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!spawn(server, {program, "-displayfd", "3", "-noreset", "-screen", "0", size + "x24", "-nolisten", "tcp"},
               environmentWith({}), displayPipe[1])) {
        ::close(displayPipe[0]);
        ::close(displayPipe[1]);
        why = program + " cannot start (is the package xvfb installed?)";
        return std::nullopt;
    }
    ::close(displayPipe[1]);
    std::string number;
    for (char c; number.find('\n') == std::string::npos;) {
        pollfd fd{displayPipe[0], POLLIN, 0};
        if (::poll(&fd, 1, 10000) <= 0 || ::read(displayPipe[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(displayPipe[0]);
    if (number.empty() || number.back() != '\n') {
        server.waitFor("\x01never\x01", 0.2);
        why = "Xvfb did not start: " + server.errText;
        return std::nullopt;
    }
    const std::string display = ":" + number.substr(0, number.size() - 1);
    if (!acceptsConnections(display, 20)) {
        server.waitFor("\x01never\x01", 0.2);
        why = "Xvfb started on " + display + " but accepts no connection: " + server.errText;
        return std::nullopt;
    }
    return display;
}

// The environment in which the built application runs on `display`, on the home its command line
// names, with `lightroom` as KESTRUNE_LIGHTROOM ("running" starts the simulated Lightroom in front;
// empty leaves it installed and not running).
inline std::vector<std::string> applicationEnvironment(const std::string& display, const std::string& lightroom) {
    return environmentWith({"DISPLAY=" + display, "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=", "KESTRUNE_HOME=",
                            "KESTRUNE_LIGHTROOM=" + lightroom});
}

// The root window of the display as an image.
inline QImage grabScreen(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    QImage image;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
                                    screen->height_in_pixels, ~0u);
        if (auto* reply = xcb_get_image_reply(connection, cookie, nullptr)) {
            if (reply->depth == 24 && xcb_get_image_data_length(reply) >= screen->width_in_pixels * screen->height_in_pixels * 4) {
                image = QImage(xcb_get_image_data(reply), screen->width_in_pixels, screen->height_in_pixels,
                               QImage::Format_RGB32)
                            .copy();
            }
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return image;
}

// Asks the window to close, as a window manager's close button does.
inline bool closeWindow(const std::string& display, std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool sent = false;
    if (xcb_connection_has_error(connection) == 0) {
        auto atom = [&](const char* name) {
            auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
            xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        sent = xcb_flush(connection) > 0;
    }
    xcb_disconnect(connection);
    return sent;
}

inline int whitePixels(const QImage& image, QRect area) {
    int count = 0;
    if (image.isNull()) return 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.red() >= 230 && c.green() >= 230 && c.blue() >= 230) ++count;
        }
    }
    return count;
}

inline void save(const QImage& image, const std::string& name) {
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        image.save(QString::fromStdString(std::string(folder) + "/" + name));
    }
}

// Polls `condition` every 50 ms for at most `seconds` of real time (for what another process does);
// answers whether it came true.
inline bool waitUntil(double seconds, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(50000);
    }
    return true;
}

// Whether a window manager runs on the display (it names its check window on the root).
inline bool hasWindowManager(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool found = false;
    if (xcb_connection_has_error(connection) == 0) {
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (atom) {
            auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                                                 nullptr);
            found = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4;
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return found;
}

// The value of `name` in an environment list, or "".
inline std::string environmentValue(const std::vector<std::string>& environment, const std::string& name) {
    const std::string prefix = name + "=";
    for (const auto& entry : environment) {
        if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
    }
    return "";
}

// Starts fluxbox on the display with the style overlay the README gives (styles then set no
// wallpaper, so fluxbox never runs its wallpaper setter, which on a bare server shows an xmessage)
// and waits until it manages the display; its settings files and log go into `folder`. As the
// README's recipe does, it makes `~/.fluxbox` first: a fluxbox that finds no such folder makes it
// and writes its default settings over the file it was given, overlay and all. Answers "" once it
// runs, else why not.
inline std::string startFluxbox(Child& windowManager, const fs::path& folder, const std::vector<std::string>& environment) {
    const fs::path overlay = folder / "fluxbox-overlay";
    const fs::path init = folder / "fluxbox-init";
    std::ofstream(overlay) << "background: unset\n";
    std::ofstream(init) << "session.styleOverlay: " << overlay.string() << "\n";
    if (const std::string home = environmentValue(environment, "HOME"); !home.empty()) {
        std::error_code ignored;
        fs::create_directories(fs::path(home) / ".fluxbox", ignored);
    }
    // fluxbox writes a warning for each setting its file lacks, more than a pipe holds, and stops
    // while it holds the server until someone reads them: they go to a file of their own.
    const fs::path log = folder / "fluxbox.log";
    if (!spawn(windowManager, {"sh", "-c", "exec fluxbox -rc \"$0\" 2>\"$1\"", init.string(), log.string()}, environment)) {
        return "fluxbox cannot run (scripts/install-deps installs it)";
    }
    const std::string display = environmentValue(environment, "DISPLAY");
    if (waitUntil(20, [&] { return hasWindowManager(display); })) return "";
    std::ifstream said(log);
    std::stringstream text;
    text << said.rdbuf();
    return "fluxbox does not manage the display: " + text.str();
}

// The settings of a user who went through setup and the first-start tour, answered both privacy
// questions with no, and switched the exposure correction on.
inline constexpr const char* kSetUpUserPreferences =
    "<key>setupCompleted</key><true/><key>firstStartTourDone</key><true/>"
    "<key>sendTechnicalErrorReports</key><false/>"
    "<key>sendTechnicalErrorReportsDecisionDate</key><date>2026-01-01T00:00:00Z</date>"
    "<key>shareUsageAnalytics</key><false/><key>usageAnalyticsConsentVersion</key><integer>1</integer>"
    "<key>usageAnalyticsConsentDate</key><date>2026-01-01T00:00:00Z</date>"
    "<key>correctionExposureEnabled</key><true/>";

// A home of a user who set Kestrune up: the bundle's plug-in installed in Lightroom's Modules and
// enabled there, the Accessibility permission granted in the simulated session's folder, and
// `preferences` (the entries of a property list's dictionary) as the application's settings.
inline void setUpHome(const fs::path& home, const fs::path& bundle, const fs::path& sessionFolder, const std::string& preferences) {
    const fs::path library = home / "Library";
    fs::create_directories(library / "Application Support/Adobe/Lightroom/Modules");
    fs::create_directories(library / "Preferences");
    fs::copy(bundle / "Contents/Resources/Kestrune.lrplugin", library / "Application Support/Adobe/Lightroom/Modules/Kestrune.lrplugin",
             fs::copy_options::recursive);
    std::ofstream(library / "Preferences/com.adobe.LightroomClassicCC7.simulated-plugin-state") << "enabled";
    const fs::path permissions = sessionFolder / "Library/Application Support/com.apple.TCC";
    fs::create_directories(permissions);
    std::ofstream(permissions / "simulated-accessibility") << "granted";
    std::ofstream(library / "Preferences/com.kestrune.app.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << preferences << "</dict></plist>\n";
}

// Where a window's own area lies on the screen, without the window manager's frame.
inline std::optional<QRect> clientArea(const std::string& display, std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    std::optional<QRect> area;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        auto* size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        auto* place =
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        if (size && place) area = QRect(place->dst_x, place->dst_y, size->width, size->height);
        std::free(size);
        std::free(place);
    }
    xcb_disconnect(connection);
    return area;
}

// Every visible window whose whole name is `name` (xdotool's pattern, with the name's special
// characters escaped).
inline std::vector<std::uint32_t> windowsNamed(const std::string& name, const std::vector<std::string>& environment) {
    std::string pattern = "^";
    for (char c : name) pattern += std::strchr("()[].*+?", c) ? std::string("\\") + c : std::string(1, c);
    std::vector<std::uint32_t> windows;
    auto found = run({"xdotool", "search", "--onlyvisible", "--name", pattern + "$"}, environment);
    if (!found) return windows;
    std::istringstream lines(*found);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) windows.push_back(std::uint32_t(std::stoul(line)));
    }
    return windows;
}

// The first visible window whose whole name is `name`.
inline std::optional<std::string> visibleWindow(const std::string& name, const std::vector<std::string>& environment) {
    const auto windows = windowsNamed(name, environment);
    if (windows.empty()) return std::nullopt;
    return std::to_string(windows.front());
}

// The button of a twin's window whose text is `text` and that the window shows, or null.
inline QAbstractButton* buttonWithText(QWidget* window, const QString& text) {
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisibleTo(window)) return button;
    }
    return nullptr;
}

// Lays a twin's window out at the size of the window on the display, whose own area is `area`.
inline void layOutAs(QWidget* window, const QRect& area) {
    if (window->size() != area.size()) window->setFixedSize(area.size());
    if (!window->isVisible()) window->show();
    if (QLayout* layout = window->layout()) layout->activate();
    QApplication::processEvents();
}

// Where a control of a twin shows on the display: the place of `rect` (in the control's own
// coordinates; its whole area when none), its window laid out as the one whose area is `area`.
inline QRect onDisplay(QWidget* control, const QRect& area, std::optional<QRect> rect = std::nullopt) {
    QWidget* window = control->window();
    layOutAs(window, area);
    const QRect inControl = rect.value_or(control->rect());
    return inControl.translated(control->mapTo(window, QPoint(0, 0)) + area.topLeft());
}

// The centre of a twin's control on the display (see `onDisplay`).
inline QPoint centreOnDisplay(QWidget* control, const QRect& area) { return onDisplay(control, area).center(); }

}  // namespace kestrune::xvfb
