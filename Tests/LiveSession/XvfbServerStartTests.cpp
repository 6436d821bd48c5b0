// The Xvfb tests' display start: once startServer answers a display, every connection to it
// succeeds, also from a server that names its display before it listens there, and also when the
// display's clients come and go one after another (as the tests' short commands do); and the
// window manager the README names keeps its style overlay on a home it has never run in.
// Skips, saying why, only when Xvfb (or fluxbox) is not installed.
#include "Support/TemporaryFolder.hpp"
#include "LiveSession/XvfbSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrune {
namespace {

using namespace xvfb;

// A server that writes its display's number on the descriptor it is given a second before Xvfb
// listens on that display, the order in which a slow machine may let a caller see them.
constexpr const char* kLateServer = R"(#!/bin/sh
[ "$1" = -displayfd ] && [ "$2" = 3 ] || exit 2
shift 2
number=$((500 + $$ % 400))
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
echo "$number" >&3
exec 3>&-
sleep 1
exec Xvfb ":$number" "$@"
)";

// One connection, tried once.
bool connects(const std::string& display) { return acceptsConnections(display, 0); }

TEST(XvfbServerStart, TheDisplayTakesEveryConnectionOnceTheStartAnswers) {
    if (!run({"sh", "-c", "command -v Xvfb"}, environmentWith({}))) GTEST_SKIP() << "Xvfb is not installed";
    const testing::TemporaryFolder temporary("kestrune-xvfb-start");
    const fs::path program = temporary.path() / "late-xvfb";
    std::ofstream(program) << kLateServer;
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);

    Child server;
    std::string why;
    const auto display = startServer(server, "640x480", why, program.string());
    ASSERT_TRUE(display) << why;

    EXPECT_TRUE(connects(*display)) << "the first connection, right after the start answered";
    // Each client here is the display's only one: a server that resets when its last client goes
    // refuses some of the connections that follow.
    int refused = 0;
    for (int attempt = 0; attempt < 100; ++attempt) refused += connects(*display) ? 0 : 1;
    EXPECT_EQ(refused, 0) << "of 100 connections one after another";

    ::kill(server.pid, SIGTERM);
    EXPECT_TRUE(server.wait(10));
}

// The README's fluxbox recipe on a home fluxbox has never seen: its first start makes `~/.fluxbox`
// and, unless that folder is there already, writes its default settings over the file it is
// given, which loses the overlay that keeps it from opening its wallpaper message.
TEST(XvfbServerStart, FluxboxOnAFreshHomeKeepsTheStyleOverlay) {
    if (!run({"sh", "-c", "command -v Xvfb && command -v fluxbox"}, environmentWith({}))) {
        GTEST_SKIP() << "Xvfb or fluxbox is not installed";
    }
    const testing::TemporaryFolder temporary("kestrune-fluxbox-home");
    const fs::path home = temporary.path() / "home";
    fs::create_directories(home);

    Child server;
    std::string why;
    const auto display = startServer(server, "640x480", why);
    ASSERT_TRUE(display) << why;
    Child windowManager;
    const std::string started = startFluxbox(windowManager, temporary.path(), environmentWith({"DISPLAY=" + *display, "HOME=" + home.string()}));
    EXPECT_EQ(started, "");

    // fluxbox rewrites the file in its own form ("name:<tab>value") as it starts.
    std::ifstream init(temporary.path() / "fluxbox-init");
    std::string line, overlay, all;
    while (std::getline(init, line)) {
        all += line + "\n";
        const std::string name = "session.styleOverlay:";
        if (line.rfind(name, 0) == 0) overlay = line.substr(line.find_first_not_of(" \t", name.size()));
    }
    EXPECT_EQ(overlay, (temporary.path() / "fluxbox-overlay").string()) << "fluxbox's settings after its first start:\n" << all;
    // fluxbox and the server end with the test (a fluxbox told to end in the moment after its
    // start may wait for the next event to do so).
}

}  // namespace
}  // namespace kestrune
