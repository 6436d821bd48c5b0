// The Report a Problem form: its state table over the form model, its sends over the scripted
// client and, end to end, over the real HTTPS client to a loopback server; the sheet offscreen.
// With KESTRUNE_RENDER_DIR set, the sheet while editing, after a failed send and once sent is
// written there as pictures.
#include "Kestrune/Support/ReportProblemView.hpp"

#include "FeedbackTestSupport.hpp"

#include "Kestrune/Setup/ConnectionSetupView.hpp"
#include "Kestrune/Support/ConnectionCheckSheet.hpp"
#include "Kestrune/Support/SupportInfo.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Platform/Base64.hpp"
#include "Platform/CurlHttpsClient.hpp"
#include "Platform/Files.hpp"
#include "Simulator/ScriptedHttpsClient.hpp"
#include "Support/LoopbackHttpsServer.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/PumpUntil.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>

namespace kestrune {
namespace {

using nlohmann::json;
using SendOutcome = FeedbackDestination::Outcome;
using Problem = ReportAttachmentPolicy::Problem;

// The texts the form shows in its status line, compared word for word with status().text and the
// sheet's label, so a change of wording in the form must be repeated here.
constexpr const char* kSetUpNote = "Sending feedback is being set up and will be available soon.";
constexpr const char* kPrivateNote = "Your report goes only to Kestrune support.";
constexpr const char* kFailedNote = "Could not send. Check your connection and try again, or save the report to a file.";
constexpr const char* kRateNote = "Too many messages just now. Please try again in a minute.";
constexpr const char* kReplyNote = "That does not look like an email address.";


using testing::ScopedFeedbackHost;

// The simulated platform of the base class stands in for the network and the file panels. A send
// ends only when a test advances the simulated clock, and a panel stays open until a test answers
// it, so the states in between can be checked.
class ReportFormTest : public testing::PlatformTest {
protected:
    ScriptedHttpsClient& https() { return *sim().scriptedHttps(); }
    // Lies under the simulated home. Creating a folder that already exists does nothing, so the
    // helpers may call this as often as they like.
    std::filesystem::path folder() {
        auto path = sim().home().home / "Files";
        std::filesystem::create_directories(path);
        return path;
    }
    // A text file of that size.
    std::filesystem::path textFile(const std::string& name, std::size_t size = 64) {
        // The content is one byte per unit of size, so a test can land exactly one byte over a
        // size limit.
        auto path = folder() / name;
        Files::writeAtomically(path, std::string(size, 'x'));
        return path;
    }
    // A real PNG, because the form decodes pictures and attaches them as JPEG: b.png becomes
    // b.jpg. The save is checked with EXPECT, as ASSERT cannot be used in a function that returns
    // a value.
    std::filesystem::path picture(const std::string& name) {
        auto path = folder() / name;
        std::filesystem::create_directories(folder());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(200, 90, 40));
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path;
    }
    // The body of the `index`th request.
    json body(std::size_t index) { return json::parse(https().requests().at(index).body); }
    // Sets the reply for the requests that follow. The status is captured by value because the
    // responder runs after this method has returned.
    void answer(int status) {
        https().setResponder([status](const HttpsRequest&) { return ScriptedHttpsClient::reply(status); });
    }
    // Opens the panel and answers it at once, so the form has taken or refused the files on
    // return. A failed ASSERT here leaves only this helper and not the calling test, though the
    // test still counts as failed.
    void choose(ReportProblemForm& form, std::vector<std::filesystem::path> files) {
        form.chooseFiles();
        ASSERT_TRUE(sim().filePanels().answerOpen(std::move(files)));
    }
};

// The note joins both fields, and the steps count only if they hold something besides white space,
// where the line separator U+2028 counts as white space too.
TEST_F(ReportFormTest, TheNoteAndTheCutOfTheMultiLineFields) {
    ReportProblemForm form;
    form.setWhat("Lightroom froze");
    struct Case {
        const char* steps;
        std::string note;
    };
    // Blank steps add nothing, not even the label. Other steps go in untrimmed: two typed spaces
    // after the label's own one give the three spaces of the last case.
    const Case cases[] = {
        {"", "Lightroom froze"},
        {"  \n\t \u2028", "Lightroom froze"},
        {"Pressed E", "Lightroom froze\n\nSteps: Pressed E"},
        {"  Pressed E\n", "Lightroom froze\n\nSteps:   Pressed E\n"},
    };
    for (const auto& c : cases) {
        form.setSteps(c.steps);
        EXPECT_EQ(form.note(), c.note) << c.steps;
    }

    // 1500 characters, each two code points: the first 1000 characters are kept whole.
    std::string accented;
    for (int i = 0; i < 1500; ++i) accented += "e\u0301";
    form.setWhat(accented);
    form.setSteps(std::string(1500, 's'));
    // Each character is an e with a combining accent, three bytes in UTF-8, so 3000 of the 4500
    // bytes stay. A limit counted in bytes would keep about 333 characters, one counted in code
    // points 500, and either could part a letter from its accent.
    EXPECT_EQ(form.what(), accented.substr(0, 1000 * std::string("e\u0301").size()));
    EXPECT_EQ(form.steps(), std::string(1000, 's'));
    form.setReplyTo(std::string(1500, 'r'));
    EXPECT_EQ(form.replyTo().size(), 1500u) << "the reply field has no limit";
}

// Saving needs no service, so it stays possible where sending is not. The save result has a text
// of its own, saveMessage(), and does not replace the set-up note in the status.
TEST_F(ReportFormTest, WithoutAnEndpointNothingIsSentAndTheSetUpNoteStays) {
    ScopedFeedbackHost none("");
    ReportProblemForm form;
    form.setWhat("Lightroom froze");
    EXPECT_FALSE(form.canSend());
    EXPECT_TRUE(form.canSave());
    EXPECT_EQ(form.status().text, kSetUpNote);
    // Called although canSend() is false: send() must refuse by itself and not rely on a disabled
    // button.
    form.send();
    EXPECT_FALSE(form.sending());
    EXPECT_TRUE(https().requests().empty());

    form.save();
    ASSERT_TRUE(sim().filePanels().answerSave(folder() / "report.json"));
    EXPECT_EQ(form.saveMessage(), "Report saved.");
    EXPECT_EQ(form.status(), (ReportProblemForm::Note{"info.circle", ReportProblemForm::Note::Tint::secondary, kSetUpNote}));
}

// Sending needs a description and a reply address that is either blank or well formed. Saving
// needs only the description.
TEST_F(ReportFormTest, TheReplyAddressAndTheWhatFieldGateSending) {
    ScopedFeedbackHost host;
    ReportProblemForm form;
    EXPECT_FALSE(form.canSend()) << "nothing typed";
    form.setWhat("   \n ");
    EXPECT_FALSE(form.canSend()) << "only white space";
    EXPECT_FALSE(form.canSave());
    form.setWhat("Lightroom froze");
    struct Case {
        const char* reply;
        bool accepted;
    };
    // Blank means no address, and spaces around an address are tolerated. Refused are a domain
    // without a dot, a last part of a single letter, a space inside and an angle bracket.
    const Case cases[] = {
        {"", true},
        {"   ", true},
        {"ana@example.com", true},
        {" ana@mail.example.co ", true},
        {"ana@example", false},
        {"ana@example.c", false},
        {"ana maria@example.com", false},
        {"ana@exa<mple.com", false},
    };
    for (const auto& c : cases) {
        form.setReplyTo(c.reply);
        EXPECT_EQ(form.canSend(), c.accepted) << c.reply;
        EXPECT_EQ(form.status().text, c.accepted ? kPrivateNote : kReplyNote) << c.reply;
        EXPECT_TRUE(form.canSave()) << "saving still works";
    }
}

// A failed send leaves the form filled in and ready for another try, and each try is a report with
// an ID of its own. Only the accepted one sets sentID().
TEST_F(ReportFormTest, EachSendPreparesANewReportAndShowsItsOutcome) {
    ScopedFeedbackHost host;
    ReportProblemForm form;
    form.setWhat("Lightroom froze");
    form.setSteps("Pressed E");
    form.setReplyTo("  ");

    const struct {
        int status;
        std::optional<SendOutcome> outcome;
        const char* note;
    } answers[] = {{500, SendOutcome::failed, kFailedNote}, {429, SendOutcome::rateLimited, kRateNote}, {204, SendOutcome::failed, kFailedNote}};
    for (const auto& a : answers) {
        answer(a.status);
        form.send();
        EXPECT_TRUE(form.sending());
        EXPECT_FALSE(form.canSend());
        EXPECT_FALSE(form.canAttach());
        // From the second round on, this also shows that starting a send clears the outcome of the
        // one before.
        EXPECT_EQ(form.status().text, kPrivateNote) << "no outcome while sending";
        form.send();  // a second press while sending starts nothing
        sim().advance(0.1);
        EXPECT_FALSE(form.sending());
        EXPECT_EQ(form.outcome(), a.outcome) << a.status;
        EXPECT_EQ(form.status().text, a.note) << a.status;
        EXPECT_FALSE(form.sentID()) << "the form stays";
    }
    // Three rounds with two calls of send() each, yet three requests: the second call of each
    // round was ignored.
    ASSERT_EQ(https().requests().size(), 3u);
    // A set drops duplicates, so its size equals the number of requests only if no ID was used
    // twice.
    std::set<std::string> ids;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& request = https().requests()[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, "https://feedback.test/v1/report");
        ids.insert(body(i)["reportID"].get<std::string>());
        EXPECT_EQ(body(i)["message"], "Lightroom froze");
        EXPECT_EQ(body(i)["steps"], "Pressed E");
        EXPECT_FALSE(body(i).contains("replyTo")) << "a blank reply address is left out";
    }
    EXPECT_EQ(ids.size(), 3u) << "every send is a new report";

    answer(200);
    form.send();
    sim().advance(0.1);
    EXPECT_EQ(form.outcome(), SendOutcome::sent);
    ASSERT_TRUE(form.sentID());
    std::string lower = form.sentID()->string();
    // The request carries the ID in lower case while string() gives upper case, so one side is
    // lowered before comparing. The parameter is an unsigned char because tolower is undefined for
    // negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(body(3)["reportID"], lower);
    // The diagnostics: the prepared event with its note and the support lines beside it.
    const auto diagnostics = json::parse(body(3)["diagnostics"].get<std::string>());
    EXPECT_EQ(diagnostics["id"], form.sentID()->string());
    EXPECT_EQ(diagnostics["note"], "Lightroom froze\n\nSteps: Pressed E");
    EXPECT_TRUE(diagnostics["supportInfo"].is_array());
}

// The report is prepared when save() opens the panel, not when the panel is answered. What happens
// to the form in between, such as a send, must not change the file.
TEST_F(ReportFormTest, SavingWritesTheReportItPreparedAndTheStatusRanksTheOutcomeFirst) {
    ScopedFeedbackHost host;
    ReportProblemForm form;
    form.setWhat("Lightroom froze");
    form.setReplyTo("ana@example.com");

    form.save();
    const auto options = sim().filePanels().pendingSave();
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->canCreateDirectories);
    ASSERT_EQ(options->allowedContentTypes.size(), 1u);
    EXPECT_EQ(options->allowedContentTypes[0].extensions, std::vector<std::string>{"json"});
    const std::string prefix = "Kestrune-report-";
    // The prefix, then the 36 characters of a UUID's text, then the 5 of ".json": 16 + 36 + 5 = 57
    // characters.
    ASSERT_EQ(options->suggestedName.size(), prefix.size() + 36 + 5);
    const auto savedID = options->suggestedName.substr(prefix.size(), 36);
    EXPECT_EQ(options->suggestedName, prefix + savedID + ".json");
    EXPECT_TRUE(Uuid::parse(savedID));
    // Writing the parsed ID out again gives upper-case text, so equality shows that the name held
    // upper case already.
    EXPECT_EQ(Uuid::parse(savedID)->string(), savedID) << "upper case";

    // A send while the panel is up prepares a report of its own.
    answer(500);
    form.send();
    sim().advance(0.1);
    EXPECT_EQ(form.status().text, kFailedNote);
    const auto file = folder() / "report.json";
    // A file of that name exists already, so the save has to replace its content and not fail or
    // append.
    Files::writeAtomically(file, "older");
    ASSERT_TRUE(sim().filePanels().answerSave(file));
    EXPECT_EQ(form.saveMessage(), "Report saved.");
    EXPECT_EQ(form.status().text, kFailedNote) << "the failure outranks the save";
    // The read is capped at 1 << 20 bytes, which is 1 MiB. The result is dereferenced, so the file
    // must exist and stay within that.
    const auto saved = json::parse(*Files::readRegularFile(file, 1 << 20));
    EXPECT_EQ(saved["id"], savedID) << "the saved report is the one prepared for the save";
    EXPECT_NE(body(0)["reportID"], saved["id"]);
    EXPECT_EQ(saved["note"], "Lightroom froze");
    EXPECT_TRUE(saved["supportInfo"].is_array());
    // Searches the raw text and not one key, so the address would be found wherever in the file it
    // stood.
    EXPECT_EQ(Files::readRegularFile(file, 1 << 20)->find("ana@example.com"), std::string::npos)
        << "the reply address is not saved";

    // A new send clears the save result; a refused save says so; a cancelled one changes nothing.
    answer(200);
    form.send();
    // Checked before the clock moves: the old save result goes when the send starts, not when it
    // ends.
    EXPECT_EQ(form.saveMessage(), "");
    sim().advance(0.1);
    form.save();
    // The parent folders do not exist and the save does not create them, so the write fails.
    ASSERT_TRUE(sim().filePanels().answerSave(folder() / "missing" / "folder" / "report.json"));
    EXPECT_EQ(form.saveMessage(), "Could not save the report.");
    form.save();
    // No path means the panel was cancelled. The message of the refused save before it is still
    // there, so neither opening the panel nor cancelling it clears the text.
    ASSERT_TRUE(sim().filePanels().answerSave(std::nullopt));
    EXPECT_EQ(form.saveMessage(), "Could not save the report.");
}

// Files are taken one by one in the order chosen, up to three in all. A refused file does not stop
// those after it, and the reason for the last refusal stays readable.
TEST_F(ReportFormTest, ChoosingFilesKeepsThoseThatFitAndShowsTheLastRefusal) {
    ScopedFeedbackHost host;
    ReportProblemForm form;
    form.chooseFiles();
    const auto options = sim().filePanels().pendingOpen();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->message, "Choose pictures or text files to send with the report.");
    EXPECT_TRUE(options->allowsMultipleSelection);
    EXPECT_FALSE(options->canChooseDirectories);
    EXPECT_EQ(options->allowedContentTypes, ReportAttachmentPolicy::chooserTypes());
    EXPECT_FALSE(form.canAttach()) << "one choice at a time";
    ASSERT_TRUE(sim().filePanels().answerOpen({}));
    EXPECT_TRUE(form.attachments().empty());
    EXPECT_TRUE(form.canAttach());

    choose(form, {textFile("first.log")});
    ASSERT_EQ(form.attachments().size(), 1u);
    // One file is attached already, so a.txt and b.png fill the three places and the other three
    // are refused.
    choose(form, {textFile("a.txt"), picture("b.png"), textFile("c.txt"), textFile("d.txt"), textFile("e.txt")});
    EXPECT_EQ(form.attachments().size(), 3u);
    EXPECT_EQ(form.attachments()[1].name, "a.txt");
    EXPECT_EQ(form.attachments()[2].name, "b.jpg");
    EXPECT_EQ(form.attachProblem(), Problem::tooMany);
    EXPECT_FALSE(form.canAttach());

    form.removeAttachment(form.attachments()[0].id);
    EXPECT_EQ(form.attachments().size(), 2u);
    EXPECT_TRUE(form.canAttach());
    EXPECT_EQ(form.attachProblem(), Problem::tooMany) << "removing keeps the last problem";

    // Leaves only b.jpg, so there is room for both files below and a refusal can only come from
    // the file's kind.
    form.removeAttachment(form.attachments()[0].id);
    Files::writeAtomically(folder() / "tool.exe", "MZ");
    // The program is refused but z.txt behind it is still attached, and that success does not wipe
    // out the problem reported for the first file.
    choose(form, {folder() / "tool.exe", textFile("z.txt")});
    ASSERT_EQ(form.attachments().size(), 2u);
    EXPECT_EQ(form.attachments()[1].name, "z.txt");
    EXPECT_EQ(form.attachProblem(), Problem::unsupported);

    // One byte over the limit, so the test follows the policy's constant if that changes.
    choose(form, {textFile("huge.log", ReportAttachmentPolicy::kMaximumTextBytes + 1)});
    EXPECT_EQ(form.attachProblem(), Problem::tooLarge);
    EXPECT_EQ(form.attachments().size(), 2u);
    // This file was never created, so reading it fails.
    choose(form, {folder() / "vanished.txt"});
    EXPECT_EQ(form.attachProblem(), Problem::unreadable);
}

class ReportViewTest : public ReportFormTest {
protected:
    // Declared before the window because members are destroyed in reverse order: the window, and
    // with it any view it still owns, goes first while the host is still in place.
    ScopedFeedbackHost host;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    // The window owns the view as its Qt parent, so callers must not delete the pointer. It
    // dangles once Done or Cancel has closed the sheet, and tests that go that far watch it with a
    // QPointer.
    ReportProblemView* open() {
        window->resize(700, 560);
        window->show();
        auto* view = new ReportProblemView(window.get());
        view->present();
        testing::settleQt();
        return view;
    }
    static void type(QPlainTextEdit* editor, const std::string& text) {
        // Replaces the whole text, so a second call does not add to the first.
        editor->setPlainText(QString::fromStdString(text));
    }
    // Sends what the sheet holds, the service taking it.
    void sendAccepted(ReportProblemView* view) {
        answer(200);
        view->sendButton()->click();
        // The scripted reply arrives when the clock moves. The Qt events are settled after it so
        // that the thanks page is in place when the caller looks.
        sim().advance(0.1);
        testing::settleQt();
    }
};

// Follows one report through the widgets from the empty form over a refused send to the thanks
// page, checking at each step which buttons can be pressed.
TEST_F(ReportViewTest, TheFormShowsItsStateAndOnceSentTheReportNumber) {
    auto* view = open();
    EXPECT_EQ(view->size(), QSize(580, 440));
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_EQ(view->replyField()->placeholderText().toStdString(), "Your email (optional, for a reply)");
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_TRUE(view->checkButton()->isEnabled());
    EXPECT_TRUE(view->sendButton()->isDefault());
    EXPECT_FALSE(view->spinner()->isVisible());

    type(view->whatEditor(), std::string(1500, 'w'));
    EXPECT_EQ(view->whatEditor()->toPlainText().size(), 1000) << "the editor shows the cut text";
    type(view->whatEditor(), "Lightroom froze while I held E.");
    type(view->stepsEditor(), "Develop, then E.");
    view->replyField()->setText("ana@example");
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_EQ(view->statusText()->text().toStdString(), kReplyNote);
    view->replyField()->setText("ana@example.com");
    EXPECT_TRUE(view->sendButton()->isEnabled());
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->statusText()->text().toStdString(), kPrivateNote);

    // Attachments: a row per file, in order; three disable Attach File…
    view->attachButton()->click();
    ASSERT_TRUE(sim().filePanels().answerOpen({textFile("console.log", 2048), picture("screen.png"), textFile("b.txt")}));
    testing::settleQt();
    EXPECT_EQ(view->attachmentNames(), (std::vector<std::string>{"console.log", "screen.jpg", "b.txt"}));
    EXPECT_FALSE(view->attachButton()->isEnabled());
    // Exactly three files fit, so reaching the limit is no problem in itself; only a file beyond
    // it would be.
    EXPECT_FALSE(view->attachProblemText()->isVisible());
    ASSERT_EQ(view->removeButtons().size(), 3u);
    EXPECT_EQ(view->removeButtons()[2]->toolTip().toStdString(), "Remove");
    view->removeButtons()[2]->click();
    testing::settleQt();
    EXPECT_EQ(view->attachmentNames(), (std::vector<std::string>{"console.log", "screen.jpg"}));
    EXPECT_TRUE(view->attachButton()->isEnabled());
    testing::render(view, "ReportProblemView-editing");

    answer(503);
    view->sendButton()->click();
    // Checked straight after the click, without settling events or moving the clock: the sheet
    // must show the send while the reply is still outstanding.
    EXPECT_TRUE(view->spinner()->isVisible());
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_FALSE(view->attachButton()->isEnabled());
    EXPECT_TRUE(view->saveButton()->isEnabled()) << "saving works while sending";
    sim().advance(0.1);
    EXPECT_EQ(view->statusText()->text().toStdString(), kFailedNote);
    EXPECT_TRUE(view->sendButton()->isEnabled());
    EXPECT_FALSE(view->spinner()->isVisible());
    testing::render(view, "ReportProblemView-failed");

    answer(200);
    view->sendButton()->click();
    sim().advance(0.1);
    testing::settleQt();
    ASSERT_TRUE(view->form().sentID());
    EXPECT_TRUE(view->thanks()->isVisible());
    EXPECT_FALSE(view->formPage()->isVisible());
    const auto number = view->form().sentID()->string();
    EXPECT_EQ(view->reportNumber()->text().toStdString(), number);
    // Shown because a reply address was given; without one the thanks page leaves the note out.
    EXPECT_TRUE(view->replyNote()->isVisible());
    // The last request is the accepted one, after the one answered with 503. Both attachments are
    // in it, so the failed send did not drop them from the form.
    const auto body = json::parse(https().requests().back().body);
    ASSERT_EQ(body["attachments"].size(), 2u);
    EXPECT_EQ(body["attachments"][0]["name"], "console.log");
    EXPECT_EQ(body["attachments"][0]["type"], "text/plain");
    testing::render(view, "ReportProblemView-sent");

    // Other text is put there first, so the check passes only if the button really replaces it.
    sim().pasteboard().setString("earlier");
    view->copyNumberButton()->click();
    EXPECT_EQ(sim().pasteboard().string(), number);
    // A QPointer turns null when its object is destroyed, so this tells a deleted sheet from one
    // that is merely hidden.
    QPointer<ReportProblemView> alive(view);
    view->doneButton()->click();
    testing::settleQt();
    EXPECT_FALSE(alive) << "Done closes the sheet";
}

// An attachment's name is shown whole where its row holds it, and cut in its middle only where it
// does not.
TEST_F(ReportViewTest, AnAttachmentsNameIsCutOnlyWhereItsRowCannotHoldIt) {
    auto* view = open();
    const std::string fits = "Lightroom Classic catalog backup notes for the March trip.txt";
    const std::string tooLong = std::string(120, 'x') + "-end.txt";
    view->attachButton()->click();
    ASSERT_TRUE(sim().filePanels().answerOpen({textFile(fits), textFile(tooLong)}));
    testing::settleQt();
    testing::render(view, "ReportProblemView-long-names");
    std::vector<const QLabel*> names;
    for (const QLabel* label : view->findChildren<QLabel*>("attachmentName")) names.push_back(label);
    ASSERT_EQ(names.size(), 2u);
    // Guards the test itself: the name has to measure more than 320 pixels, or its being shown
    // whole would prove nothing against a cut at a fixed width.
    EXPECT_GT(names[0]->fontMetrics().horizontalAdvance(QString::fromStdString(fits)), 320) << "wider than a fixed cut";
    EXPECT_EQ(names[0]->text().toStdString(), fits);
    const QString cut = names[1]->text();
    // U+2026 is the ellipsis. The start and the end of the name both survive, which keeps the file
    // extension readable.
    EXPECT_TRUE(cut.contains(QChar(0x2026)) && cut.startsWith("xxx") && cut.endsWith("-end.txt")) << cut.toStdString();
    // The label holds the shortened text itself, so its measured width must not exceed the
    // label's; the tool tip keeps the full name.
    EXPECT_LE(names[1]->fontMetrics().horizontalAdvance(cut), names[1]->width());
    EXPECT_EQ(names[1]->toolTip().toStdString(), tooLong);
}

// Every text of the sheet is drawn in its text style, in the views' family at its size in pixels.
TEST_F(ReportViewTest, EveryTextIsDrawnInItsTextStyle) {
    using testing::kBody;
    using testing::kCallout;
    using testing::kCaption;
    using testing::kHeadline;
    auto* view = open();
    view->attachButton()->click();
    ASSERT_TRUE(sim().filePanels().answerOpen({textFile("console.log", 2048)}));
    testing::settleQt();
    // Needed for the second half too: the reply note on the thanks page is visible only if an
    // address was given.
    view->replyField()->setText("ana@example.com");
    // Returns a reference, so a missing label has to throw. GoogleTest reports the exception as a
    // failure of this test, with the text that was not found.
    auto label = [&](const char* text) -> const QWidget& {
        const QLabel* found = testing::labelShowing(*view, QString::fromUtf8(text));
        if (!found) throw std::runtime_error(std::string("no label shows ") + text);
        return *found;
    };
    const std::vector<std::tuple<const QWidget*, testing::TextStyle, std::string>> form = {
        {&label("Report a Problem"), kHeadline, "title"},
        {&label("What happened?"), kCallout, "field caption"},
        {view->whatEditor(), kBody, "editor"},
        {view->replyField(), kBody, "reply field"},
        {&label("Optional. You choose every file; a picture can show your photos."), kCaption, "attachments caption"},
        {&label("console.log"), kCallout, "attachment name"},
        {view->statusText(), kCaption, "status"},
        {view->sendButton(), kBody, "button"},
    };
    for (const auto& [widget, style, name] : form) testing::expectTextStyle(*widget, style, name);

    type(view->whatEditor(), "Lightroom froze.");
    sendAccepted(view);
    ASSERT_TRUE(view->thanks()->isVisible());
    const std::vector<std::tuple<const QWidget*, testing::TextStyle, std::string>> thanks = {
        {&label("Thank you! Your report has been sent."), kHeadline, "thanks"},
        {&label("Report number"), kCaption, "number caption"},
        {view->reportNumber(), testing::TextStyle{10, QFont::Normal, true}, "number"},
        {view->replyNote(), kCaption, "reply note"},
        {view->doneButton(), kBody, "button"},
    };
    for (const auto& [widget, style, name] : thanks) testing::expectTextStyle(*widget, style, name);
}

TEST_F(ReportViewTest, WithoutAReplyAddressTheThanksSayNothingOfAnAnswer) {
    auto* view = open();
    type(view->whatEditor(), "Lightroom froze.");
    sendAccepted(view);
    ASSERT_TRUE(view->thanks()->isVisible());
    EXPECT_FALSE(view->replyNote()->isVisible());
}

// The first half fills the sheet with an invalid address, a good attachment and a refused one, so
// that any reset by the connection check would show. The second half closes the sheet during a
// send.
TEST_F(ReportViewTest, TheConnectionCheckAndCancelLeaveTheReportAlone) {
    auto* view = open();
    type(view->whatEditor(), "Lightroom froze.");
    view->replyField()->setText("ana@example");
    view->attachButton()->click();
    // gone.png does not exist, so one choice yields both an attachment and a problem to be kept.
    ASSERT_TRUE(sim().filePanels().answerOpen({textFile("a.txt"), folder() / "gone.png"}));
    testing::settleQt();
    const auto status = view->statusText()->text();

    view->checkButton()->click();
    ASSERT_TRUE(view->connectionSheet());
    EXPECT_FALSE(dynamic_cast<ConnectionCheckSheet*>(view->connectionSheet())->page()->isInitialSetup());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the connection sheet, which must handle the key itself: a key event that a
    // widget ignores is passed on to its parent.
    QApplication::sendEvent(view->connectionSheet(), &escape);
    testing::settleQt();
    EXPECT_FALSE(view->connectionSheet());
    QPointer<ReportProblemView> alive(view);
    ASSERT_TRUE(alive) << "Escape closed only the connection check";
    EXPECT_EQ(view->whatEditor()->toPlainText().toStdString(), "Lightroom froze.");
    EXPECT_EQ(view->replyField()->text().toStdString(), "ana@example");
    EXPECT_EQ(view->attachmentNames(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(view->form().attachProblem(), Problem::unreadable);
    EXPECT_EQ(view->statusText()->text(), status);

    // Cancel while sending: the report is still delivered.
    view->replyField()->setText("");
    // The reply takes one simulated second, so Cancel comes while the request is still open.
    https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(200, "", 1.0); });
    view->sendButton()->click();
    ASSERT_EQ(https().requests().size(), 1u);
    view->cancelButton()->click();
    testing::settleQt();
    EXPECT_FALSE(alive);
    sim().advance(1.5);
    // No open request could also mean that it was cancelled, so the count of cancellations is
    // checked beside it.
    EXPECT_EQ(https().openCount(), 0u);
    EXPECT_EQ(https().cancellations(), 0) << "the send went on";
}

// The whole road: a report with attachments travels to a loopback server over the real client.
TEST(ReportEndToEndTest, AReportCarriesThePreparedEventTheSupportInformationAndItsAttachments) {
    // Any other path gets a 404, so the send can only succeed if the form asks for the right one.
    testing::LoopbackHttpsServer server([](const testing::LoopbackHttpsServer::Request& request) {
        return testing::LoopbackHttpsServer::Response{request.path == "/v1/report" ? 200 : 404};
    });
    SimulatedPlatform::Options options;
    auto authority = server.authority();
    // Puts the real client in place of the scripted one, on the platform's own run loop. The
    // authority is captured by value, so the factory does not depend on this local variable.
    options.makeHttpsClient = [authority](RunLoop& loop) {
        return std::make_unique<CurlHttpsClient>(loop, CurlHttpsClient::Options{authority});
    };
    SimulatedPlatform sim(std::move(options));
    // The port is known only once the server exists, so the server has to come before the host.
    ScopedFeedbackHost host("127.0.0.1:" + std::to_string(server.port()));
    const auto files = sim.home().home / "Files";
    std::filesystem::create_directories(files);
    const std::string log = "12:00 Lightroom stopped answering\n";
    Files::writeAtomically(files / "console.log", log);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString((files / "screen.png").string()), "PNG"));

    ReportProblemForm form;
    form.setWhat("Lightroom froze");
    form.setReplyTo("ana@example.com");
    form.chooseFiles();
    ASSERT_TRUE(sim.filePanels().answerOpen({files / "console.log", files / "screen.png"}));
    ASSERT_EQ(form.attachments().size(), 2u);
    form.send();
    // A real connection takes real time, so the loop is pumped until the send ends; advancing the
    // simulated clock, as the other tests do, is not enough here.
    ASSERT_TRUE(testing::pumpUntil(sim, [&] { return !form.sending(); }));
    EXPECT_EQ(form.outcome(), SendOutcome::sent);
    ASSERT_TRUE(form.sentID());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const auto body = json::parse(requests[0].body);
    EXPECT_EQ(body["replyTo"], "ana@example.com");
    const auto diagnostics = json::parse(body["diagnostics"].get<std::string>());
    EXPECT_EQ(diagnostics["id"], form.sentID()->string());
    EXPECT_EQ(diagnostics["code"], "manual_report");
    EXPECT_EQ(diagnostics["note"], "Lightroom froze");
    std::vector<std::string> lines;
    for (const auto& line : diagnostics["supportInfo"]) lines.push_back(line.get<std::string>());
    std::string joined;
    // The report holds the support information as an array with one entry per line; joined with
    // line feeds it must give the text of SupportInfo::current() exactly.
    for (const auto& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(joined, SupportInfo::current());
    ASSERT_EQ(body["attachments"].size(), 2u);
    // A text file travels unchanged, so its Base64 data can be compared byte for byte.
    EXPECT_EQ(body["attachments"][0], (json{{"name", "console.log"}, {"type", "text/plain"}, {"data", Base64::encode(log)}}));
    EXPECT_EQ(body["attachments"][1]["name"], "screen.jpg");
    EXPECT_EQ(body["attachments"][1]["type"], "image/jpeg");
    // The picture was encoded anew as JPEG, which loses detail, so its bytes are not compared. It
    // has to decode as a JPEG and keep its 64 by 48 pixels.
    const auto jpeg = Base64::decode(body["attachments"][1]["data"].get<std::string>());
    ASSERT_TRUE(jpeg);
    QImage received;
    ASSERT_TRUE(received.loadFromData(reinterpret_cast<const uchar*>(jpeg->data()), static_cast<int>(jpeg->size()), "JPEG"));
    EXPECT_EQ(received.size(), QSize(64, 48));
}

}  // namespace
}  // namespace kestrune
