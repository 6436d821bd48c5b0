/*
 * Exercises the feedback form, and then the dialog that shows it, against a scripted HTTPS client
 * and a simulated clock. A test enqueues the reply first, then sends, then advances the clock; the
 * outcome is checked only after that advance. A ScopedFeedbackHost in scope makes the form ready
 * to send, and the tests without one look at the text limit or at the note for a service that is
 * not set up. The dialog tests go through real clicks and keys and compare the shown texts with
 * the form's constants, so both halves are held to the same state.
 */
#include "Kestrune/Support/SendFeedbackView.hpp"

#include "FeedbackTestSupport.hpp"
#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace kestrune {
namespace {

using nlohmann::json;
using DestinationKind = FeedbackDestination::Kind;
using Note = SendFeedbackForm::Note;
using SendOutcome = FeedbackDestination::Outcome;
using testing::ScopedFeedbackHost;


class SendFeedbackFormTest : public testing::PlatformTest {
protected:
    ScriptedHttpsClient& https() { return *sim().scriptedHttps(); }
    // A form whose last send had `outcome` (none: never sent).
    std::shared_ptr<SendFeedbackForm> formAfter(std::optional<int> status) {
        // With a status, the caller must already hold a ScopedFeedbackHost, because the send is
        // expected to be accepted. The reply address is still empty here, so it cannot block that
        // send.
        auto form = SendFeedbackForm::make();
        form->setMessage("The widget is great.");
        if (status) {
            https().enqueue(ScriptedHttpsClient::reply(*status));
            EXPECT_TRUE(form->send({}));
            sim().advance(1);
        }
        return form;
    }
};

// The order of precedence is not set up, invalid address, result of the last send, privacy. Rows
// where two conditions hold at once pin it: status 500 together with "me@" must give the address
// note, not the failure note.
TEST_F(SendFeedbackFormTest, TheStatusNoteIsTheFirstRowThatApplies) {
    const Note notReady{SendFeedbackForm::kNotReady, "info.circle", Note::Tint::secondary};
    const Note invalid{SendFeedbackForm::kReplyInvalid, "exclamationmark.circle", Note::Tint::orange};
    const Note limited{SendFeedbackForm::kRateLimited, "exclamationmark.circle", Note::Tint::orange};
    const Note failed{SendFeedbackForm::kFailed, "exclamationmark.circle", Note::Tint::orange};
    const Note privacy{SendFeedbackForm::kPrivacy, "lock", Note::Tint::secondary};
    // `status` is the HTTP status of an earlier send, or nullopt for a form that never sent;
    // `ready` decides whether a feedback host exists for the row.
    struct Case {
        const char* name;
        bool ready;
        std::optional<int> status;
        std::string reply;
        Note note;
    };
    const std::vector<Case> cases{
        {"not set up, whatever else holds", false, std::nullopt, "not an address", notReady},
        {"a fresh form", true, std::nullopt, "", privacy},
        {"a blank reply address is no address", true, std::nullopt, "   ", privacy},
        {"an invalid reply address", true, std::nullopt, "me@home", invalid},
        {"rate limited", true, 429, "", limited},
        {"failed", true, 500, "me@example.org", failed},
        {"the address note goes before an earlier failure", true, 500, "me@", invalid},
        {"the address note goes before an earlier rate limit", true, 429, "a b@c.de", invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one row only, so a ready row cannot make the next one ready. It has to exist
        // before formAfter() sends.
        std::optional<ScopedFeedbackHost> host;
        if (c.ready) host.emplace();
        auto form = formAfter(c.status);
        // Set only after the earlier send: an address such as "me@" would have made the form
        // refuse it, and the row could never reach its 429 or 500.
        form->replyTo = c.reply;
        EXPECT_EQ(form->status(), c.note);
        // The message is never blank in these rows, so only readiness and the address decide. A
        // past 429 or 500 does not block another try.
        EXPECT_EQ(form->canSend(), c.ready && !form->replyInvalid());
    }
    // A blank message keeps Send disabled and shows the privacy note, not an error.
    ScopedFeedbackHost host;
    auto blank = SendFeedbackForm::make();
    blank->setMessage(" \n\t ");
    EXPECT_FALSE(blank->canSend());
    EXPECT_EQ(blank->status(), privacy);
    // The rows with a status have already sent four requests through the same client, so the check
    // compares with this count instead of zero.
    const auto sentBefore = https().requests().size();
    EXPECT_FALSE(blank->send({}));
    EXPECT_EQ(https().requests().size(), sentBefore);
}

// Follows one form through a failed send, an edit and a successful retry. The spaces around the
// texts are deliberate input: the form keeps them, while the request carries the address without
// them.
TEST_F(SendFeedbackFormTest, ASendGoesThroughSendingToItsOutcomeAndKeepsTheTexts) {
    ScopedFeedbackHost host;
    auto form = SendFeedbackForm::make();
    form->kind = DestinationKind::other;
    form->setMessage("  Please add presets.  ");
    form->replyTo = " me@example.org ";
    // The reply stays outstanding while the clock stands still, which lets the checks below see
    // the form in its sending state until advance(1).
    https().enqueue(ScriptedHttpsClient::reply(500, {}, 0.5));
    int changes = 0;
    ASSERT_TRUE(form->send([&] { ++changes; }));
    EXPECT_TRUE(form->sending());
    EXPECT_FALSE(form->canSend());
    EXPECT_FALSE(form->send({}));  // one send at a time
    sim().advance(1);
    // The callback has run once, for the finished send. The refused send({}) above must not have
    // replaced it with its empty one, or the count would be 0.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(form->sending());
    EXPECT_EQ(form->outcome(), SendOutcome::failed);
    EXPECT_EQ(form->message(), "  Please add presets.  ");
    // Editing keeps the failure note until the next send starts.
    form->setMessage("Please add presets, thanks.");
    EXPECT_EQ(form->status().text, SendFeedbackForm::kFailed);
    https().enqueue(ScriptedHttpsClient::reply(200, {}, 0.5));
    ASSERT_TRUE(form->send({}));
    // Starting a send clears the previous outcome, so the note falls back from the failure to the
    // privacy text while the retry is under way.
    EXPECT_EQ(form->outcome(), std::nullopt);
    EXPECT_EQ(form->status().text, SendFeedbackForm::kPrivacy);
    sim().advance(1);
    EXPECT_TRUE(form->showsThanks());
    EXPECT_TRUE(form->promisesReply());

    ASSERT_EQ(https().requests().size(), 2u);
    EXPECT_EQ(https().requests()[1].url, "https://feedback.test/v1/feedback");
    // Whole objects are compared, so an additional member in the body fails as surely as a wrong
    // one; the order of the keys does not matter.
    EXPECT_EQ(json::parse(https().requests()[1].body), (json{{"kind", "Other"},
                                                             {"message", "Please add presets, thanks."},
                                                             {"version", "1.0.0"},
                                                             {"system", "macOS Version 14.5 (Build 23F79)"},
                                                             {"language", "en"},
                                                             {"replyTo", "me@example.org"}}));
    // What the user typed never reaches the log.
    for (const auto& record : sim().logRecords()) {
        // Both messages contain "presets", so this one word would reveal either of them in a log
        // record.
        EXPECT_EQ(record.message.find("presets"), std::string::npos) << record.message;
    }
}

TEST_F(SendFeedbackFormTest, AFormThatClosedWhileSendingIgnoresTheOutcome) {
    ScopedFeedbackHost host;
    int changes = 0;
    {
        // The test holds its only pointer to the form in this block. When the block ends the
        // request is still under way, and its completion must cope with a form that may be gone.
        auto form = SendFeedbackForm::make();
        form->setMessage("Bye");
        https().enqueue(ScriptedHttpsClient::reply(200, {}, 0.5));
        ASSERT_TRUE(form->send([&] { ++changes; }));
    }
    sim().advance(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(https().requests().size(), 1u);  // not cancelled
}

// setMessage() returns true when it had to cut the text. The limit counts characters, not UTF-8
// bytes, and applies without a feedback host.
TEST_F(SendFeedbackFormTest, TheMessageIsCutToTwoThousandCharactersAsTyped) {
    auto form = SendFeedbackForm::make();
    EXPECT_FALSE(form->setMessage(std::string(2000, 'a')));
    EXPECT_TRUE(form->setMessage(std::string(2001, 'a')));
    EXPECT_EQ(form->message(), std::string(2000, 'a'));
    std::string pasted;
    for (int i = 0; i < 5000; ++i) pasted += "\u00E4";  // two bytes, one character each
    EXPECT_TRUE(form->setMessage(pasted));
    // 2000 characters of two bytes each make 4000 bytes. A limit in bytes would have kept only
    // 1000 of them.
    EXPECT_EQ(form->message(), pasted.substr(0, 4000));
    EXPECT_FALSE(form->setMessage(pasted.substr(0, 3000)));  // 1500 characters in 3000 bytes
}

// Adds nothing to the form fixture: the dialog tests share its https() and run under a suite name
// of their own.
class SendFeedbackViewTest : public SendFeedbackFormTest {};

TEST_F(SendFeedbackViewTest, ShowsTheFormWithIdeaChosenAndSendDisabledUntilThereIsAMessage) {
    ScopedFeedbackHost host;
    SendFeedbackView view;
    EXPECT_EQ(view.size(), QSize(460, 340));
    std::vector<std::string> segments;
    for (DestinationKind kind : FeedbackDestination::allCases) segments.push_back(view.kindButton(kind)->text().toStdString());
    EXPECT_EQ(segments, (std::vector<std::string>{"Idea", "Question", "Other"}));
    EXPECT_TRUE(view.kindButton(DestinationKind::idea)->isChecked());
    EXPECT_EQ(view.replyField()->placeholderText().toStdString(), "Your email (optional, for a reply)");
    EXPECT_EQ(view.editor()->height(), 110);
    EXPECT_FALSE(view.sendButton()->isEnabled());
    EXPECT_TRUE(view.sendButton()->isDefault());
    EXPECT_EQ(view.noteText()->text().toStdString(), SendFeedbackForm::kPrivacy);
    // isHidden() is used because the dialog has not been shown yet: isVisible() would be false for
    // every child, whether or not it was hidden on purpose.
    EXPECT_TRUE(view.progress()->isHidden());

    view.show();
    QTest::mouseClick(view.kindButton(DestinationKind::question), Qt::LeftButton);
    EXPECT_EQ(view.form().kind, DestinationKind::question);
    EXPECT_FALSE(view.kindButton(DestinationKind::idea)->isChecked());
    view.editor()->setFocus();
    QTest::keyClicks(view.editor(), "Hello");
    EXPECT_TRUE(view.sendButton()->isEnabled());
    // "me@" is not yet a valid address, so the note changes while typing and Send goes off again
    // although the message "Hello" is there.
    QTest::keyClicks(view.replyField(), "me@");
    EXPECT_EQ(view.noteText()->text().toStdString(), SendFeedbackForm::kReplyInvalid);
    EXPECT_EQ(view.noteSymbol()->property("symbol").toString().toStdString(), "exclamationmark.circle");
    EXPECT_FALSE(view.sendButton()->isEnabled());
    // Return does nothing while Send is disabled.
    QTest::keyClick(view.replyField(), Qt::Key_Return);
    EXPECT_TRUE(https().requests().empty());
    testing::render(&view, "send-feedback-editing");
    // Escape closes the sheet.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Rejected);
}

// Every text of the sheet is drawn in its text style, in the views' family at its size in pixels.
TEST_F(SendFeedbackViewTest, EveryTextIsDrawnInItsTextStyle) {
    ScopedFeedbackHost host;
    SendFeedbackView view;
    const QLabel* title = testing::labelShowing(view, "Send Feedback");
    // Stops here if the title is not found, since the loop below dereferences every pointer in the
    // table.
    ASSERT_TRUE(title);
    const std::vector<std::tuple<const QWidget*, testing::TextStyle, std::string>> cases = {
        {title, testing::kHeadline, "title"},
        {view.kindButton(DestinationKind::idea), testing::kBody, "segment"},
        {view.editor(), testing::kBody, "editor"},
        {view.replyField(), testing::kBody, "reply field"},
        {view.noteText(), testing::kCaption, "note"},
        {view.sendButton(), testing::kBody, "button"},
        {view.thanksText(), testing::kHeadline, "thanks"},
        {view.replyPromise(), testing::kCaption, "reply promise"},
    };
    for (const auto& [widget, style, name] : cases) testing::expectTextStyle(*widget, style, name);
}

TEST_F(SendFeedbackViewTest, TheEditorKeepsTheFirstTwoThousandCharacters) {
    SendFeedbackView view;
    view.editor()->setPlainText(QString(2000, QChar('x')));
    // setPlainText() leaves the cursor at the start. Typed there, the "y" would be among the first
    // 2000 characters and push out the last "x"; at the end it is number 2001 and is dropped.
    view.editor()->moveCursor(QTextCursor::End);
    view.show();
    view.editor()->setFocus();
    QTest::keyClick(view.editor(), Qt::Key_Y);
    EXPECT_EQ(view.editor()->toPlainText(), QString(2000, QChar('x')));
    view.editor()->setPlainText(QString(5000, QChar('z')));
    EXPECT_EQ(view.editor()->toPlainText().size(), 2000);
    // The editor and the form must agree after the cut, because the form's message is what gets
    // sent.
    EXPECT_EQ(view.form().message(), std::string(2000, 'z'));
}

// Runs the dialog through a 503, a retry that succeeds, and a second dialog with a reply address.
// The typed text survives the failure, so the retry needs no new input.
TEST_F(SendFeedbackViewTest, SendingShowsProgressThenTheFailureThenTheThankYouView) {
    ScopedFeedbackHost host;
    SendFeedbackView view;
    view.show();
    view.editor()->setPlainText("The sync button is hard to find.");
    https().enqueue(ScriptedHttpsClient::reply(503, {}, 0.5));
    QTest::mouseClick(view.sendButton(), Qt::LeftButton);
    EXPECT_FALSE(view.progress()->isHidden());
    EXPECT_FALSE(view.sendButton()->isEnabled());
    sim().advance(1);
    EXPECT_TRUE(view.progress()->isHidden());
    EXPECT_EQ(view.noteText()->text().toStdString(), SendFeedbackForm::kFailed);
    EXPECT_TRUE(view.sendButton()->isEnabled());
    EXPECT_FALSE(view.showsThanks());
    EXPECT_EQ(view.editor()->toPlainText().toStdString(), "The sync button is hard to find.");
    testing::render(&view, "send-feedback-failed");

    https().enqueue(ScriptedHttpsClient::reply(200, {}, 0.5));
    QTest::keyClick(view.replyField(), Qt::Key_Return);  // the default action
    // Two requests prove that Return in the reply field pressed Send; without this check a missing
    // send would only show up later as a missing thank-you.
    ASSERT_EQ(https().requests().size(), 2u);
    sim().advance(1);
    EXPECT_TRUE(view.showsThanks());
    EXPECT_EQ(view.thanksText()->text().toStdString(), "Thank you! Your message has been sent.");
    EXPECT_TRUE(view.replyPromise()->isHidden());  // no reply address was given
    testing::render(&view, "send-feedback-sent");
    QTest::mouseClick(view.doneButton(), Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);

    SendFeedbackView second;
    EXPECT_TRUE(second.editor()->toPlainText().isEmpty());  // a new sheet starts empty
    second.show();
    second.editor()->setPlainText("Question about presets");
    // The spaces around the address do not make it invalid: the send goes through and the reply
    // promise is shown.
    QTest::keyClicks(second.replyField(), "  me@example.org ");
    https().enqueue(ScriptedHttpsClient::reply(200));
    QTest::mouseClick(second.sendButton(), Qt::LeftButton);
    sim().advance(1);
    ASSERT_TRUE(second.showsThanks());
    EXPECT_FALSE(second.replyPromise()->isHidden());
    EXPECT_EQ(second.replyPromise()->text().toStdString(), "If it needs an answer, you will get it by email.");
}

// With no ScopedFeedbackHost the not-ready note wins and Send stays off, even though there is a
// message and no invalid address.
TEST_F(SendFeedbackViewTest, WithoutAServiceTheFormSaysItIsBeingSetUp) {
    SendFeedbackView view;
    view.editor()->setPlainText("Anything");
    EXPECT_EQ(view.noteText()->text().toStdString(), SendFeedbackForm::kNotReady);
    EXPECT_EQ(view.noteSymbol()->property("symbol").toString().toStdString(), "info.circle");
    EXPECT_FALSE(view.sendButton()->isEnabled());
}

}  // namespace
}  // namespace kestrune
