// The built application on a virtual X display of 1600 × 1000 with a window manager, talking to the
// session's own services as a person sees it: Check for Updates answers on screen that Kestrune is
// up to date; once the services offer a newer build, the answer changes, Install Update puts that
// build into the session's Applications folder and the application starts again from it; Report a
// Problem → Save to File writes the report and the form confirms it, Send Report sends it, and
// Send Feedback sends the message typed. The screen is saved in KESTRUNE_RENDER_DIR when that is
// set. Skips, saying why, only when Xvfb cannot be started.
//
// Where to click the test learns from twins of the windows, built in its own process from the same
// views in the same fonts and laid out at the sizes the windows have on the display: the consent
// windows' buttons, the settings window's "About" tab, that page's "Check for Updates…" button and
// its links, the update window's buttons, and the forms' fields and buttons.
#include "Kestrune/Analytics/AnalyticsConsentView.hpp"
#include "Kestrune/Analytics/ConsentFlowView.hpp"
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/Support/AboutView.hpp"
#include "Kestrune/Support/ReportProblemView.hpp"
#include "Kestrune/Support/SendFeedbackView.hpp"
#include "Kestrune/Telemetry/TelemetryConsentView.hpp"
#include "Kestrune/Updates/UpdateWindow.hpp"
#include "LiveSession/LiveInstallation.hpp"
#include "LiveSession/LivePlatform.hpp"
#include "LiveSession/SimulatedLightroomWindow.hpp"
#include "LiveSession/Services/Server/LocalUpdateFeed.hpp"
#include "LiveSession/Services/ServicesAnnouncement.hpp"
#include "LiveSession/XvfbSupport.hpp"
#include "Platform/Files.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPoint>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace kestrune::liveservicestest {

using namespace xvfb;

// One request the services answered.
struct Received {
    std::string method, path, body;
    int status = 0;
};

// How many pixels of an area are dark enough to be text (secondary grey text included).
int inkPixels(const QImage& image, QRect area) {
    int dark = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 170 ? 1 : 0;
    }
    return dark;
}

class LiveServicesUnderXvfb : public testing::PlatformTest {
protected:
    // The twins run on the built bundle, with Lightroom installed and not running, as the
    // application does.
    LiveServicesUnderXvfb() : PlatformTest(onBuiltBundle()) { sim().lightroom().install(); }
    static SimulatedPlatform::Options onBuiltBundle() {
        SimulatedPlatform::Options options;
        options.bundle = testing::builtBundle();
        return options;
    }

    void SetUp() override {
        std::string why;
        const auto started = startServer(server_, "1600x1000", why);
        if (!started) GTEST_SKIP() << why;
        display_ = *started;
        environment_ = environmentWith({"DISPLAY=" + display_, "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=", "KESTRUNE_HOME=",
                                        "KESTRUNE_LIGHTROOM="});
        ASSERT_TRUE(run({"xdotool", "version"}, environment_)) << "xdotool cannot run (scripts/install-deps installs it)";
        if (onSessionsScreen_) {
            const std::string problem = startFluxbox(windowManager_, temporary_.path(), environment_);
            ASSERT_EQ(problem, "");
        } else {
            ASSERT_TRUE(spawn(windowManager_, {"openbox"}, environment_)) << "openbox cannot run (scripts/install-deps installs it)";
        }
        home_ = temporary_.path() / "home";
        // Without Lightroom running, an update installs at once and the About page shows no
        // plug-in banner above its links.
        std::vector<std::string> arguments{std::string(testing::builtBundle()) + "/Contents/MacOS/kestrune", "--home",
                                           home_.string()};
        if (!onSessionsScreen_) arguments.push_back("--no-lightroom-window");
        ASSERT_TRUE(spawn(application_, arguments, environment_));
        ASSERT_TRUE(application_.waitFor("launch completed", 60)) << application_.errText;
        EXPECT_NE(application_.errText.find("the session's services answer at https://127.0.0.1:"), std::string::npos)
            << application_.errText;
        declineConsent();
        if (HasFatalFailure()) return;
        settings_ = window("Kestrune Settings");
        ASSERT_FALSE(settings_.empty()) << "no settings window";
        // The settings window's twin, as a first start shows it (with Lightroom running as there).
        if (onSessionsScreen_) sim().lightroom().start();
        twinSettings_ = std::make_unique<KestruneSettingsController>();
        twinSettings_->show();
        sim().settle();
        ASSERT_TRUE(twinSettings_->window() && twinSettings_->view());
        QAbstractButton* aboutTab = buttonWithText(twinSettings_->window(), "About");
        ASSERT_TRUE(aboutTab) << "the settings window's twin has no About tab";
        const QRect page(0, 60, 700, 460);
        const QImage setupPage = grab(settings_).copy(page);
        const QPoint tab = centreOnDisplay(aboutTab, area(settings_));
        ASSERT_TRUE(clickUntil(settings_, tab, [&] { return grab(settings_).copy(page) != setupPage; }))
            << "the About tab did not open";
        aboutTab->click();
        sim().settle();
        ASSERT_EQ(twinSettings_->view()->selectedTab(), "about");
        for (auto* widget : twinSettings_->window()->findChildren<QWidget*>()) {
            if (auto* about = dynamic_cast<AboutView*>(widget)) twinAbout_ = about;
        }
        ASSERT_TRUE(twinAbout_) << "the settings window's twin shows no About page";
        // The twin's updater never starts; its button takes the title the application's shows.
        twinAbout_->checkButton()->setText("Check for Updates\u2026");
        layOutAs(twinSettings_->window(), area(settings_));
        save(twinSettings_->window()->grab().toImage(), "live-services-about-twin.png");
        save(grabScreen(display_).copy(area(settings_)), "live-services-about.png");
    }

    void TearDown() override {
        // The application ends as a person ends it; an instance the update started again is this
        // test's too and ends the same way.
        if (application_.pid > 0) {
            ::kill(application_.pid, SIGTERM);
            application_.wait(10);
        }
        if (auto holder = lockHolder()) {
            ::kill(*holder, SIGTERM);
            waitUntil(10, [&] { return ::kill(*holder, 0) != 0; });
        }
    }

    fs::path servicesFolder() const { return ServicesAnnouncement::folderOf(LivePlatform::sessionFolder(home_)); }
    fs::path installedBundle() const {
        return LivePlatform::sessionFolder(home_) / "Applications" / LiveInstallation::kBundleName;
    }
    // The process that holds the home's instance lock, from the lock file.
    std::optional<pid_t> lockHolder() const {
        auto text = Files::readRegularFile(home_ / "Library" / "Application Support" / "Kestrune" / "Kestrune.lock", 64);
        if (!text || text->empty()) return std::nullopt;
        const long pid = std::atol(text->c_str());
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return std::nullopt;
        return static_cast<pid_t>(pid);
    }

    std::vector<Received> received() const {
        std::vector<Received> all;
        std::istringstream lines(Files::readRegularFile(servicesFolder() / ServicesAnnouncement::kReceived, 64u << 20).value_or(""));
        for (std::string line; std::getline(lines, line);) {
            auto json = nlohmann::json::parse(line, nullptr, false);
            if (!json.is_object()) continue;
            all.push_back({json.value("method", ""), json.value("path", ""), json.value("body", ""), json.value("status", 0)});
        }
        return all;
    }
    bool receivedSince(std::size_t mark, const std::string& method, const std::string& path) const {
        const auto all = received();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].method == method && all[i].path == path && all[i].status == 200) return true;
        }
        return false;
    }

    // The window of that name once it shows (within 10 s), or "".
    std::string window(const std::string& name) {
        std::optional<std::string> found;
        waitUntil(10, [&] { return (found = visibleWindow(name, environment_)).has_value(); });
        return found.value_or("");
    }
    QRect area(const std::string& id) {
        return id.empty() ? QRect() : clientArea(display_, std::uint32_t(std::stoul(id))).value_or(QRect());
    }
    // Where the twin's button of that text shows on the window, its twin laid out alike; none
    // when the twin has no such button.
    std::optional<QPoint> buttonOn(const std::string& id, QWidget* twin, const QString& text) {
        layOutAs(twin, area(id));
        QAbstractButton* button = buttonWithText(twin, text);
        if (!button) return std::nullopt;
        return centreOnDisplay(button, area(id));
    }
    // The settings window's button of that text, from its twin.
    QPoint onSettings(const QString& text) {
        const auto point = buttonOn(settings_, twinSettings_->window(), text);
        EXPECT_TRUE(point) << "the settings window's twin shows no \"" << text.toStdString() << "\"";
        return point.value_or(QPoint());
    }
    bool click(QPoint point) {
        if (!run({"xdotool", "mousemove", "--sync", std::to_string(point.x()), std::to_string(point.y())}, environment_)) {
            return false;
        }
        // The toolkit takes a press only once the pointer has entered the window under it.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return run({"xdotool", "click", "1"}, environment_).has_value();
    }
    // Clicks a point of the display over the window (activated first) until `done` holds, three
    // times at most, as a person clicks again when nothing happened.
    bool clickUntil(const std::string& id, QPoint point, const std::function<bool()>& done) {
        if (point.isNull()) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            run({"xdotool", "windowactivate", "--sync", id}, environment_);
            click(point);
            if (waitUntil(5, done)) return true;
        }
        return false;
    }
    bool type(const std::string& text) {
        return run({"xdotool", "type", "--delay", "20", text}, environment_).has_value();
    }
    QImage grab(const std::string& id) { return grabScreen(display_).copy(area(id)); }
    // The window once it stops changing: two looks 300 ms apart alike (within 10 s).
    QImage settledLook(const std::string& id) {
        QImage last = grab(id);
        waitUntil(10, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const QImage now = grab(id);
            const bool same = now == last;
            last = now;
            return same;
        });
        return last;
    }
    // Answers the consent windows with their left button (no analytics, no automatic reports):
    // the first start asks for each service the build has.
    void declineConsent() {
        const std::pair<const char*, const char*> pages[] = {{"Usage analytics", AnalyticsConsentView::kDeclineButton},
                                                              {"Error Reports", TelemetryConsentView::kDeclineButton}};
        bool askedAnalytics = false;
        for (const auto& [title, decline] : pages) {
            const std::string name = title;
            std::optional<std::string> id;
            if (!waitUntil(5, [&] { return (id = visibleWindow(name, environment_)).has_value(); })) continue;
            // The window's twin on the same step, at the same size.
            const QRect shown = area(*id);
            ASSERT_FALSE(shown.isEmpty()) << "the consent window \"" << name << "\" has no place on the display";
            const bool analytics = name == "Usage analytics";
            ConsentFlow flow(analytics || askedAnalytics, true);
            if (!analytics && askedAnalytics) flow.advance();
            askedAnalytics = askedAnalytics || analytics;
            auto model = std::make_shared<ConsentFlowModel>(flow);
            QWidget twin;
            auto* layout = new QVBoxLayout(&twin);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new ConsentFlowView(model, shown.height(), {}, &twin));
            twin.show();
            sim().settle();
            const auto button = buttonOn(*id, &twin, QString::fromUtf8(decline));
            ASSERT_TRUE(button) << "the twin of \"" << name << "\" shows no \"" << decline << "\"";
            ASSERT_TRUE(clickUntil(*id, *button, [&] { return !visibleWindow(name, environment_); }))
                << "the consent window \"" << name << "\" stays";
        }
    }

    // Shows the simulated Lightroom's window, the session's screen, as `make run` does, under
    // fluxbox, whose toolbar stands at the display's bottom edge as a task bar does.
    bool onSessionsScreen_ = false;
    testing::TemporaryFolder temporary_{"kestrune-xvfb-services"};
    Child server_, windowManager_, application_;
    std::string display_;
    std::vector<std::string> environment_;
    fs::path home_;
    std::string settings_;
    std::unique_ptr<KestruneSettingsController> twinSettings_;
    AboutView* twinAbout_ = nullptr;
};

TEST_F(LiveServicesUnderXvfb, CheckForUpdatesAnswersThenOffersTheNewerBuildAndInstallsIt) {
    // Up to date: the update window answers, after the feed was asked.
    std::size_t mark = received().size();
    const QPoint checkForUpdates = onSettings("Check for Updates\u2026");
    ASSERT_TRUE(clickUntil(settings_, checkForUpdates, [&] { return visibleWindow("Software Update", environment_).has_value(); }))
        << "Check for Updates shows nothing";
    std::string update = window("Software Update");
    EXPECT_TRUE(waitUntil(10, [&] { return receivedSince(mark, "GET", "/appcast.xml"); })) << "the feed was not asked";
    const QImage upToDate = settledLook(update);
    ASSERT_GT(inkPixels(upToDate, upToDate.rect()), 300) << "the update window shows no answer";
    save(grabScreen(display_), "live-services-up-to-date.png");
    const auto installed = LocalUpdateFeed::buildOf(installedBundle());
    ASSERT_TRUE(installed);
    // The update window's twin with the same answer.
    UpdateWindow twinUpdate;
    twinUpdate.show(UpdateWindowModel::upToDate(installed->shortVersion), [](UpdateChoice) {});
    const auto ok = buttonOn(update, &twinUpdate, "OK");
    ASSERT_TRUE(ok) << "the update window's twin has no OK";
    ASSERT_TRUE(clickUntil(update, *ok, [&] { return !visibleWindow("Software Update", environment_); }))
        << "OK does not close the update window";

    // Offered: the same question gets another answer, with the newer build to install.
    ASSERT_TRUE(Files::writeAtomically(servicesFolder() / ServicesAnnouncement::kOfferNewerBuild, ""));
    mark = received().size();
    ASSERT_TRUE(clickUntil(settings_, checkForUpdates, [&] { return visibleWindow("Software Update", environment_).has_value(); }));
    update = window("Software Update");
    EXPECT_TRUE(waitUntil(10, [&] { return receivedSince(mark, "GET", "/appcast.xml"); })) << "the feed was not asked";
    const QImage offered = settledLook(update);
    EXPECT_GT(inkPixels(offered, offered.rect()), 300) << "the update window shows no answer";
    EXPECT_NE(offered, upToDate) << "the update window gives the same answer with a newer build offered";
    save(grabScreen(display_), "live-services-update-offered.png");

    const auto newer = LocalUpdateFeed::successor(*installed);
    UpdateFeedItem offer;
    offer.version = newer.version;
    offer.displayVersion = newer.shortVersion;
    twinUpdate.show(UpdateWindowModel::found(offer, installed->shortVersion), [](UpdateChoice) {});
    const auto install = buttonOn(update, &twinUpdate, "Install Update");
    ASSERT_TRUE(install) << "the update window's twin has no Install Update";
    ASSERT_TRUE(clickUntil(update, *install, [&] {
        const auto now = LocalUpdateFeed::buildOf(installedBundle());
        return now && now->version == newer.version;
    })) << "Install Update did not install build " << newer.version;
    EXPECT_TRUE(receivedSince(mark, "GET", "/downloads/Kestrune-" + newer.version + ".zip"));
    // The application ends and starts again from the installed bundle, on the same home.
    EXPECT_EQ(application_.wait(30), 0) << application_.errText;
    EXPECT_TRUE(application_.waitFor("Installed update " + newer.version + "; relaunching", 1)) << application_.errText;
    EXPECT_TRUE(waitUntil(30, [&] {
        const auto holder = lockHolder();
        return holder && *holder != application_.pid;
    })) << "no application runs again on the home";
    // The instance started again says so on the same standard error, and shows its windows.
    EXPECT_TRUE(waitUntil(30, [&] {
        application_.waitFor("\x01never\x01", 0.05);
        const auto first = application_.errText.find("launch completed");
        return first != std::string::npos && application_.errText.find("launch completed", first + 1) != std::string::npos;
    })) << application_.errText;
    EXPECT_TRUE(waitUntil(10, [&] { return visibleWindow("Kestrune Settings", environment_).has_value(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    save(grabScreen(display_), "live-services-updated.png");
}

TEST_F(LiveServicesUnderXvfb, ReportAProblemSavesWithItsConfirmationAndSendsAndFeedbackIsSent) {
    ASSERT_TRUE(clickUntil(settings_, onSettings("Report a Problem\u2026"),
                           [&] { return visibleWindow("Report a Problem", environment_).has_value(); }))
        << "Report a Problem does not open";
    const std::string report = window("Report a Problem");
    // The form's twin, opened the same way.
    twinAbout_->openReport();
    sim().settle();
    ReportProblemView* twinReport = dynamic_cast<ReportProblemView*>(twinAbout_->reportSheet());
    ASSERT_TRUE(twinReport) << "the twin's About page opened no report form";
    const QRect reportArea = area(report);
    ASSERT_TRUE(clickUntil(report, centreOnDisplay(twinReport->whatEditor(), reportArea), [] { return true; }));
    ASSERT_TRUE(type("The widget froze"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The status line's band across the form, in the window's own coordinates.
    const QRect statusText = onDisplay(twinReport->statusText(), reportArea);
    const QRect statusLine = QRect(0, statusText.top(), reportArea.width(), statusText.height())
                                 .adjusted(0, -4, 0, 4)
                                 .translated(0, -reportArea.top());
    const QImage statusBefore = grab(report).copy(statusLine);

    // Save to File: the file is written where the person chose, and the status line says so.
    const fs::path saved = temporary_.path() / "saved-report.json";
    const auto saveToFile = buttonOn(report, twinReport, "Save to File\u2026");
    ASSERT_TRUE(saveToFile) << "the report form's twin has no Save to File";
    ASSERT_TRUE(clickUntil(report, *saveToFile, [&] { return visibleWindow("Save", environment_).has_value(); }))
        << "Save to File opens no save dialog";
    ASSERT_TRUE(run({"xdotool", "key", "ctrl+a"}, environment_));
    ASSERT_TRUE(type(saved.string()));
    ASSERT_TRUE(run({"xdotool", "key", "Return"}, environment_));
    ASSERT_TRUE(waitUntil(10, [&] { return fs::exists(saved); })) << "the report was not saved";
    EXPECT_NE(Files::readRegularFile(saved, 1u << 20).value_or("").find("The widget froze"), std::string::npos);
    ASSERT_TRUE(waitUntil(10, [&] { return !visibleWindow("Save", environment_); })) << "the save dialog stays";
    QImage statusAfter;
    // The line is looked at until it shows its new text: a look while the save dialog's window
    // goes away can catch it changed but not yet drawn.
    EXPECT_TRUE(waitUntil(5, [&] {
        statusAfter = grab(report).copy(statusLine);
        return statusAfter != statusBefore && inkPixels(statusAfter, statusAfter.rect()) > 20;
    })) << "the form's status line did not change after the report was saved";
    EXPECT_GT(inkPixels(statusAfter, statusAfter.rect()), 20) << "the status line is empty";
    save(grabScreen(display_), "live-services-report-saved.png");

    // Send Report: the services receive the report with its text, and the form thanks.
    std::size_t mark = received().size();
    const QImage beforeSending = grab(report);
    const auto sendReport = buttonOn(report, twinReport, "Send Report");
    ASSERT_TRUE(sendReport) << "the report form's twin has no Send Report";
    ASSERT_TRUE(clickUntil(report, *sendReport, [&] { return receivedSince(mark, "POST", "/v1/report"); }))
        << "Send Report sent nothing";
    const auto reports = received();
    EXPECT_NE(reports.back().body.find("The widget froze"), std::string::npos) << reports.back().body;
    EXPECT_TRUE(waitUntil(5, [&] { return grab(report) != beforeSending; })) << "the form looks the same after sending";
    save(grabScreen(display_), "live-services-report-sent.png");
    // The twin turned to its thank-you view, as the form is now.
    auto* pages = qobject_cast<QStackedWidget*>(twinReport->thanks()->parentWidget());
    ASSERT_TRUE(pages) << "the report form's twin keeps its thank-you view elsewhere";
    pages->setCurrentWidget(twinReport->thanks());
    const auto done = buttonOn(report, twinReport, "Done");
    ASSERT_TRUE(done) << "the report form's twin has no Done";
    ASSERT_TRUE(clickUntil(report, *done, [&] { return !visibleWindow("Report a Problem", environment_); }))
        << "Done does not close the form";

    // Send Feedback: the message typed reaches the services.
    ASSERT_TRUE(clickUntil(settings_, onSettings("Send Feedback\u2026"),
                           [&] { return visibleWindow("Send Feedback", environment_).has_value(); }))
        << "Send Feedback does not open";
    const std::string feedback = window("Send Feedback");
    twinAbout_->openFeedback();
    sim().settle();
    auto* twinFeedback = dynamic_cast<SendFeedbackView*>(twinAbout_->feedbackSheet());
    ASSERT_TRUE(twinFeedback) << "the twin's About page opened no feedback form";
    ASSERT_TRUE(clickUntil(feedback, centreOnDisplay(twinFeedback->editor(), area(feedback)), [] { return true; }));
    ASSERT_TRUE(type("More presets please"));
    const QImage form = grab(feedback);
    mark = received().size();
    const auto send = buttonOn(feedback, twinFeedback, "Send");
    ASSERT_TRUE(send) << "the feedback form's twin has no Send";
    ASSERT_TRUE(clickUntil(feedback, *send, [&] { return receivedSince(mark, "POST", "/v1/feedback"); }))
        << "Send sent nothing";
    const auto all = received();
    auto message = nlohmann::json::parse(all.back().body, nullptr, false);
    ASSERT_TRUE(message.is_object()) << all.back().body;
    EXPECT_EQ(message.value("message", ""), "More presets please");
    EXPECT_EQ(message.value("kind", ""), "Idea");
    EXPECT_TRUE(waitUntil(5, [&] { return grab(feedback) != form; })) << "the feedback form looks the same after sending";
    save(grabScreen(display_), "live-services-feedback-sent.png");
}

// The application as `make run` shows it: Lightroom runs, and its simulated window is the
// session's screen.
class LiveServicesOnTheSessionsScreen : public LiveServicesUnderXvfb {
protected:
    LiveServicesOnTheSessionsScreen() { onSessionsScreen_ = true; }

    // Where the session's screen shows below its menu bar: Lightroom's main window, drawn in the
    // simulated Lightroom's window below that window's menu bar (the screen's) and left of its
    // side strip; from the first dark row, as Lightroom's window is dark.
    QRect sessionsScreen() {
        const std::string lightroom = window(SimulatedLightroomWindow::kTitle);
        const QRect client = area(lightroom);
        if (client.isEmpty()) return {};
        QRect canvas;
        waitUntil(10, [&] {
            const QImage screen = grabScreen(display_);
            for (int y = client.top(); y < client.top() + 100; ++y) {
                if (qGray(screen.pixel(client.left() + 3, y)) < 80) {
                    canvas = QRect(client.left(), y, client.width() - 280, client.bottom() + 1 - y);
                    return true;
                }
            }
            return false;
        });
        return canvas;
    }
    // Whether `window` is `inside` or holds it (a window manager's frame around it).
    bool holds(std::uint32_t window, std::uint32_t inside) {
        xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
        bool found = false;
        if (xcb_connection_has_error(connection) == 0) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            for (xcb_window_t at = inside; !found && at != XCB_WINDOW_NONE && at != root;) {
                found = at == window;
                auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr);
                at = tree ? tree->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
                std::free(tree);
            }
        }
        xcb_disconnect(connection);
        return found;
    }
    // The window under the pointer once it stands at `point`.
    std::optional<std::string> windowAt(QPoint point) {
        if (!run({"xdotool", "mousemove", "--sync", std::to_string(point.x()), std::to_string(point.y())}, environment_)) {
            return std::nullopt;
        }
        const auto said = run({"xdotool", "getmouselocation", "--shell"}, environment_);
        if (!said) return std::nullopt;
        const auto at = said->find("WINDOW=");
        if (at == std::string::npos) return std::nullopt;
        return said->substr(at + 7, said->find('\n', at) - at - 7);
    }
    // The update window lies whole on the session's screen, and each of the twin's buttons shows
    // there, the window itself (or its frame) under the pointer at its middle: nothing covers it.
    void expectWholeOnTheSessionsScreen(const std::string& update, UpdateWindow& twin, const QRect& screen) {
        const QRect shown = area(update);
        EXPECT_TRUE(screen.contains(shown)) << "the window at " << shown.x() << ", " << shown.y() << " (" << shown.width()
                                            << " × " << shown.height() << "), the screen at " << screen.x() << ", "
                                            << screen.y() << " (" << screen.width() << " × " << screen.height() << ")";
        layOutAs(&twin, shown);
        ASSERT_FALSE(twin.buttons().empty());
        for (auto* button : twin.buttons()) {
            const std::string title = button->text().toStdString();
            const QRect place = onDisplay(button, shown);
            EXPECT_TRUE(screen.contains(place)) << title;
            const auto under = windowAt(place.center());
            ASSERT_TRUE(under) << title;
            EXPECT_TRUE(holds(std::uint32_t(std::stoul(*under)), std::uint32_t(std::stoul(update))))
                << title << " is covered by window " << *under;
        }
    }
};

TEST_F(LiveServicesOnTheSessionsScreen, TheSoftwareUpdateWindowComesUpWholeOnTheScreenBeforeAndAfterTheOffer) {
    const QRect screen = sessionsScreen();
    ASSERT_FALSE(screen.isEmpty()) << "the session's screen does not show";
    const QPoint checkForUpdates = onSettings("Check for Updates\u2026");
    ASSERT_TRUE(clickUntil(settings_, checkForUpdates, [&] { return visibleWindow("Software Update", environment_).has_value(); }))
        << "Check for Updates shows nothing";
    std::string update = window("Software Update");
    settledLook(update);
    save(grabScreen(display_), "live-services-screen-up-to-date.png");
    const auto installed = LocalUpdateFeed::buildOf(installedBundle());
    ASSERT_TRUE(installed);
    UpdateWindow twin;
    twin.show(UpdateWindowModel::upToDate(installed->shortVersion), [](UpdateChoice) {});
    expectWholeOnTheSessionsScreen(update, twin, screen);
    const int upToDateHeight = area(update).height();
    const auto ok = buttonOn(update, &twin, "OK");
    ASSERT_TRUE(ok);
    ASSERT_TRUE(clickUntil(update, *ok, [&] { return !visibleWindow("Software Update", environment_); }));

    // The offer is taller; its window shows the check's progress first, then grows into it.
    ASSERT_TRUE(Files::writeAtomically(servicesFolder() / ServicesAnnouncement::kOfferNewerBuild, ""));
    ASSERT_TRUE(clickUntil(settings_, checkForUpdates, [&] { return visibleWindow("Software Update", environment_).has_value(); }));
    update = window("Software Update");
    const auto newer = LocalUpdateFeed::successor(*installed);
    UpdateFeedItem offer;
    offer.version = newer.version;
    offer.displayVersion = newer.shortVersion;
    twin.show(UpdateWindowModel::found(offer, installed->shortVersion), [](UpdateChoice) {});
    EXPECT_TRUE(waitUntil(10, [&] { return area(update).height() > upToDateHeight; })) << "the offer does not show";
    settledLook(update);
    save(grabScreen(display_), "live-services-screen-offered.png");
    expectWholeOnTheSessionsScreen(update, twin, screen);
}

}  // namespace kestrune::liveservicestest
