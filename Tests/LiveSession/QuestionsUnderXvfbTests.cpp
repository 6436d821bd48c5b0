// The application's questions on a virtual X display of 1600 × 1000 under fluxbox, as a person
// meets them over a window away from the middle of the display: "Finish updating Kestrune?" in its
// modal panel comes up framed by the window manager (a title bar and a border, no button that
// would answer it) and centred on the session's screen, and one Escape answers it; "Move … to another key"
// as a sheet of the window listens for the key at once, and one Escape answers it as well. The
// test program runs itself again on the display to ask; the screen is saved in KESTRUNE_RENDER_DIR
// when that is set. Skips, saying why, only when Xvfb cannot be started.
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Platform/SessionScreen.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace kestrune::questionstest {
namespace {

using namespace xvfb;

constexpr const char* kChildVariable = "KESTRUNE_QUESTIONS_CHILD";
constexpr const char* kWindowName = "Kestrune Settings";
constexpr const char* kFinishTitle = "Finish updating Kestrune?";
// The window the questions are asked over, left of and above the middle of the display.
const QRect kWindowPlace(60, 80, 700, 520);

class QuestionsOnDisplay : public testing::PlatformTest {};

// The child, on the display: a window with a page of text, then the update's question over it (a
// modal run on real time) and, once that is answered, the keep-both question as a sheet of it.
// It says on its standard error what it asks and how each question was answered.
TEST_F(QuestionsOnDisplay, AsksOverItsWindowUntilAnswered) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as the child of QuestionsUnderXvfb";
    sim().session().modalRuns().setVirtualTime(false);
    QWidget window;
    window.setWindowTitle(kWindowName);
    auto* page = new QVBoxLayout(&window);
    for (int line = 0; line < 12; ++line) {
        page->addWidget(new QLabel("Kestrune keeps Lightroom's keys, corrections and syncs at hand; line " +
                                   QString::number(line + 1) + " of the About page.", &window));
    }
    window.setGeometry(kWindowPlace);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, 20000)) {
        std::cerr << "the window never became active" << std::endl;
        FAIL();
    }

    ShortcutDialog finish;
    finish.title = kFinishTitle;
    finish.detail = "Lightroom must close to install the update. The current Undo/Redo history will end. Kestrune will "
                    "update the plug-in and reopen Lightroom afterwards.";
    finish.confirmLabel = "Close Lightroom and Update";
    finish.cancelLabel = "Later";
    // Where the session's screen has its middle (the question is centred there).
    if (const auto middle = SessionScreen::centredOnMainScreen(QSize(0, 0))) {
        std::cerr << "screen middle at " << middle->x() << " " << middle->y() << std::endl;
    }
    std::cerr << "asking finish" << std::endl;
    const auto answer = ShortcutDialogPresenter::runModal(finish);
    std::cerr << "finish answered " << (answer.kind == ShortcutDialog::Outcome::Kind::dismiss ? "dismiss" : "otherwise")
              << std::endl;

    ShortcutDialog keepBoth;
    keepBoth.title = "Move \u201cCrop\u201d to another key";
    keepBoth.detail = "Press a free key for the existing assignment. The key you entered goes to the new one.";
    keepBoth.confirmLabel = "Move and Keep Both";
    keepBoth.cancelLabel = "Cancel";
    keepBoth.picker = ShortcutDialog::KeyPicker{[](const RecordedShortcut&) { return std::optional<std::string>(); },
                                                [](const RecordedShortcut&) { std::cerr << "a key was applied" << std::endl; }};
    window.activateWindow();
    ShortcutDialogPresenter::present(keepBoth, &window);
    auto shownSheet = [&]() -> ShortcutDialogSheet* {
        for (auto* sheet : window.findChildren<ShortcutDialogSheet*>()) {
            if (sheet->isVisible()) return sheet;
        }
        return nullptr;
    };
    // The virtual run loop carries the field's start on the next turn.
    const bool listening = QTest::qWaitFor(
        [&] {
            sim().settle();
            auto* sheet = shownSheet();
            return sheet && sheet->content()->pickerRecorder()->isRecording();
        },
        20000);
    if (auto* sheet = shownSheet()) {
        const QRect place = sheet->geometry();
        std::cerr << "sheet at " << place.x() << " " << place.y() << " " << place.width() << " " << place.height() << std::endl;
    }
    std::cerr << "asking keep both, " << (listening ? "listening" : "not listening") << std::endl;
    const bool answered = QTest::qWaitFor(
        [&] {
            sim().settle();
            return shownSheet() == nullptr;
        },
        60000);
    std::cerr << (answered ? "keep both answered" : "keep both still asks") << std::endl;
}

// The frame the window manager put around `window` (the child of the root that holds it), or
// none when nothing holds it.
std::optional<QRect> frameAround(const std::string& display, std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    std::optional<QRect> frame;
    if (xcb_connection_has_error(connection) == 0) {
        for (xcb_window_t current = window;;) {
            auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr);
            if (!tree) break;
            const xcb_window_t parent = tree->parent;
            const xcb_window_t root = tree->root;
            std::free(tree);
            if (parent == root || parent == XCB_WINDOW_NONE) {
                if (current != window) frame = clientArea(display, current);
                break;
            }
            current = parent;
        }
    }
    xcb_disconnect(connection);
    return frame;
}

// The display under fluxbox, with the settings the README gives; the window manager and the server
// end as asked at the test's end, so that the server takes its display's lock and socket away
// before the next test starts one.
class QuestionsUnderXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        const auto started = startServer(server_, "1600x1000", why);
        if (!started) GTEST_SKIP() << why;
        display_ = *started;
        environment_ = childEnvironment(display_, kChildVariable, "1");
        ASSERT_TRUE(run({"xdotool", "version"}, environment_)) << "xdotool cannot run (scripts/install-deps installs it)";
        const std::string fluxbox = startFluxbox(windowManager_, temporary_.path(), environment_);
        ASSERT_TRUE(fluxbox.empty()) << fluxbox;
    }
    void TearDown() override {
        for (Child* helper : {&windowManager_, &server_}) {
            if (helper->pid <= 0) continue;
            ::kill(helper->pid, SIGTERM);
            EXPECT_TRUE(helper->wait(10)) << "a helper process did not end";
        }
    }
    bool pressEscape() { return run({"xdotool", "key", "Escape"}, environment_).has_value(); }

    testing::TemporaryFolder temporary_{"kestrune-questions"};
    Child server_, windowManager_;
    std::string display_;
    std::vector<std::string> environment_;
};

TEST_F(QuestionsUnderXvfb, TheUpdatesQuestionIsFramedOnItsWindowAndOneEscapeAnswersEachQuestion) {
    Child child;
    ASSERT_TRUE(spawn(child, {"/proc/self/exe", "--gtest_filter=QuestionsOnDisplay.*"}, environment_));

    ASSERT_TRUE(child.waitFor("asking finish", 60)) << child.errText;
    std::vector<std::uint32_t> windows, questions;
    ASSERT_TRUE(waitUntil(20, [&] {
        windows = windowsNamed(kWindowName, environment_);
        questions = windowsNamed(kFinishTitle, environment_);
        return !windows.empty() && !questions.empty();
    })) << "the question does not show\n" << child.errText;
    // Framed by the window manager as the window is, and centred on the session's screen.
    std::istringstream middleSaid(child.errText.substr(child.errText.find("screen middle at ") + 17));
    int middleX = 0, middleY = 0;
    ASSERT_TRUE(middleSaid >> middleX >> middleY) << child.errText;
    std::optional<QRect> windowFrame, questionFrame, questionArea;
    ASSERT_TRUE(waitUntil(10, [&] {
        windowFrame = frameAround(display_, windows.front());
        questionFrame = frameAround(display_, questions.front());
        questionArea = clientArea(display_, questions.front());
        return windowFrame && questionFrame && questionArea && questionFrame->height() > questionArea->height();
    })) << "the window manager drew no frame around the question";
    EXPECT_GE(questionFrame->height() - questionArea->height(), 10) << "a title bar";
    EXPECT_LE(std::abs(questionFrame->center().x() - middleX), 12)
        << "frame " << questionFrame->x() << "," << questionFrame->y() << " around " << middleX << "," << middleY;
    EXPECT_LE(std::abs(questionFrame->center().y() - middleY), 12)
        << "frame " << questionFrame->x() << "," << questionFrame->y() << " around " << middleX << "," << middleY;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    save(grabScreen(display_), "questions-finish-updating.png");
    ASSERT_TRUE(pressEscape());
    ASSERT_TRUE(child.waitFor("finish answered", 10)) << "one Escape did not answer the question\n" << child.errText;
    EXPECT_NE(child.errText.find("finish answered dismiss"), std::string::npos) << child.errText;

    ASSERT_TRUE(child.waitFor("asking keep both", 30)) << child.errText;
    EXPECT_NE(child.errText.find("asking keep both, listening"), std::string::npos) << child.errText;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const QImage screen = grabScreen(display_);
    save(screen, "questions-keep-both-sheet.png");
    // Edged where it lies on the page: its sides and its foot stand apart from the page beside them.
    std::istringstream place(child.errText.substr(child.errText.find("sheet at ") + 9));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(place >> x >> y >> width >> height) << child.errText;
    const QColor page = screen.pixelColor(x - 8, y + height / 2);
    for (const QPoint& edge : {QPoint(x, y + height / 2), QPoint(x + width - 1, y + height / 2), QPoint(x + width / 2, y + height - 1)}) {
        EXPECT_GE(std::abs(screen.pixelColor(edge).lightness() - page.lightness()), 40) << "no edge at " << edge.x() << "," << edge.y();
    }
    ASSERT_TRUE(pressEscape());
    EXPECT_TRUE(child.waitFor("keep both answered", 10)) << "one Escape did not answer the sheet\n" << child.errText;
    EXPECT_EQ(child.errText.find("a key was applied"), std::string::npos);
    EXPECT_EQ(child.wait(30), 0) << child.errText;
}

}  // namespace
}  // namespace kestrune::questionstest
