// The Software Update window on a virtual X display under a window manager, used as the
// application uses it: made once, then shown again for each answer, also while it shows (a
// check's progress, then its answer). Each time, its texts fit the client area the window manager
// gives it (a longer answer after a shorter one was cut at the shorter one's height). The test program runs itself again on the display
// to show the window; the screen is saved in KESTRUNE_RENDER_DIR when that is set. Skips, saying
// why, only when Xvfb cannot be started.
#include "Kestrune/Updates/UpdateWindow.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Platform/Files.hpp"
#include "Support/ViewFit.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace kestrune {
namespace {

using namespace xvfb;

constexpr const char* kChildVariable = "KESTRUNE_UPDATE_WINDOW_CHILD";
constexpr const char* kWindowName = "Software Update";

// What the window shows, in order, as checks for updates show it: the check's progress, then in
// the same window its answer, which the user dismisses.
const std::vector<std::string>& answers() {
    static const std::vector<std::string> names = {"checking", "up-to-date", "checking", "found",
                                                   "checking", "up-to-date", "checking", "error"};
    return names;
}

// The child, on the display: shows each answer and says so on its standard error ("shown NAME");
// once the parent wrote the height it sees the window's client area take (in a file named after
// the answer's place, in the folder the variable names), and the window has that height here too,
// it says each text that does not fit ("cut: ...") and "checked NAME", and goes on.
TEST(UpdateWindowOnDisplay, ShowsEachAnswerUntilItWasSeen) {
    const char* folder = std::getenv(kChildVariable);
    if (!folder) GTEST_SKIP() << "runs as the child of UpdateWindowUnderXvfb";
    UpdateWindowDriver driver;
    UpdateFeedItem item;
    item.version = "200";
    item.displayVersion = "2.0.0";
    for (std::size_t index = 0; index < answers().size(); ++index) {
        const std::string& name = answers()[index];
        if (name == "checking") driver.showProgress({"Checking for updates\u2026", -1});
        if (name == "up-to-date") driver.showUpToDate("1.0.0");
        if (name == "found") driver.showFoundUpdate(item, "1.0.0", [](UpdateChoice) {});
        if (name == "error") driver.showError("The update could not be checked: the connection to the update server was lost.");
        UpdateWindow* window = driver.window();
        // What goes wrong is said on the standard error, which the parent reads.
        if (!QTest::qWaitForWindowExposed(window, 30000)) {
            std::cerr << "the window showing " << name << " never showed" << std::endl;
            FAIL();
        }
        std::cerr << "shown " << name << std::endl;
        const fs::path seen = fs::path(folder) / std::to_string(index);
        std::optional<std::string> height;
        if (!QTest::qWaitFor([&] { return (height = Files::readRegularFile(seen, 64)) && !height->empty(); }, 60000) ||
            !QTest::qWaitFor([&] { return std::to_string(window->height()) == *height; }, 10000)) {
            std::cerr << "the window showing " << name << " is " << window->height() << " px tall here, "
                      << height.value_or("not known") << " on the display" << std::endl;
            FAIL();
        }
        for (const std::string& problem : testing::viewFitProblems(*window)) std::cerr << "cut: " << problem << std::endl;
        std::cerr << "checked " << name << std::endl;
        if (name != "checking") driver.dismiss();
    }
}

// Whether a window manager runs on the display: it names its check window on the root window.
bool windowManagerRuns(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool runs = false;
    if (xcb_connection_has_error(connection) == 0) {
        const std::string name = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            auto* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            runs = property && xcb_get_property_value_length(property) > 0;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return runs;
}

// What the child said, from `from` up to its line that begins with `line`; moves `from` past it.
std::optional<std::string> saidUpTo(Child& child, const std::string& line, std::size_t& from) {
    std::size_t at = std::string::npos;
    const bool said = waitUntil(60, [&] {
        child.waitFor("\x01never\x01", 0.01);
        at = child.errText.find(line + "\n", from);
        return at != std::string::npos;
    });
    if (!said) return std::nullopt;
    std::string text = child.errText.substr(from, at - from);
    from = at + line.size() + 1;
    return text;
}

TEST(UpdateWindowUnderXvfb, EveryAnswerGetsTheHeightItsTextsNeed) {
    Child server, windowManager, child;
    std::string why;
    const auto display = startServer(server, "1024x768", why);
    if (!display) GTEST_SKIP() << why;
    const testing::TemporaryFolder seen("kestrune-update-window");
    // The child runs its one test whatever shard of the program this one is.
    const auto environment = environmentWith({"DISPLAY=" + *display, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=",
                                              "GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=",
                                              std::string(kChildVariable) + "=" + seen.path().string()});
    ASSERT_TRUE(run({"xdotool", "version"}, environment)) << "xdotool cannot run (scripts/install-deps installs it)";
    ASSERT_TRUE(spawn(windowManager, {"openbox"}, environment)) << "openbox cannot run (scripts/install-deps installs it)";
    ASSERT_TRUE(waitUntil(20, [&] { return windowManagerRuns(*display); })) << windowManager.errText;
    ASSERT_TRUE(spawn(child, {"/proc/self/exe", "--gtest_filter=UpdateWindowOnDisplay.*"}, environment));
    std::size_t read = 0;
    for (std::size_t index = 0; index < answers().size(); ++index) {
        const std::string& name = answers()[index];
        SCOPED_TRACE(name);
        ASSERT_TRUE(saidUpTo(child, "shown " + name, read)) << child.errText;
        std::vector<std::uint32_t> windows;
        ASSERT_TRUE(waitUntil(20, [&] { return !(windows = windowsNamed(kWindowName, environment)).empty(); }));
        const auto area = clientArea(*display, windows.front());
        ASSERT_TRUE(area);
        EXPECT_EQ(area->width(), UpdateWindow::kWidth);
        save(grabScreen(*display), "update-window-" + std::to_string(index) + "-" + name + ".png");
        ASSERT_TRUE(Files::writeAtomically(seen.path() / std::to_string(index), std::to_string(area->height())));
        const auto said = saidUpTo(child, "checked " + name, read);
        ASSERT_TRUE(said) << child.errText;
        EXPECT_EQ(said->find("cut: "), std::string::npos) << "at " << area->height() << " px tall:\n" << *said;
    }
    EXPECT_EQ(child.wait(30), 0) << child.errText;
}

}  // namespace
}  // namespace kestrune
