// The dialog as drawn and presented: the content's layout and keys, the page's sheet host, the
// sheet of a window and the modal panel with its window quieting. With KESTRUNE_RENDER_DIR set, the
// dialog is also written there as PNGs (light and dark) to be looked at.

#include "Kestrune/Interface/PanelWindow.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/Recorder/ShortcutDialogContent.hpp"
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"
#include "Platform/SessionScreen.hpp"
#include "Support/DialogAnswers.hpp"
#include "Support/PlatformTest.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"

#include "CorrectionCore/ObservableObject.hpp"
#include "Support/ViewFit.hpp"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <cstdlib>

namespace kestrune {
namespace {

using Role = ShortcutDialog::Button::Role;
using OutcomeKind = ShortcutDialog::Outcome::Kind;

// A complete question with two buttons, which tests then alter. It carries a confirm action, if an
// empty one; the modal tests below also ask questions without any action, which their caller
// answers.
ShortcutDialog question(std::string detail = "Assigned to \u201cCrop\u201d. The previous custom shortcut will be removed.") {
    ShortcutDialog dialog;
    dialog.title = "Shortcut already in use";
    dialog.keys = {"\u2318K"};
    dialog.detail = std::move(detail);
    dialog.confirmLabel = "Replace Anyway";
    dialog.cancelLabel = "Cancel";
    dialog.confirm = [] {};
    return dialog;
}

// Shows the content alone, without sheet or panel, and collects what it answers. Nothing here
// closes a content after its answer, and all contents of a test share one list, so the expected
// counts add up unless a test clears it.
class DialogContentTest : public testing::PlatformTest {
protected:
    std::vector<ShortcutDialog::Outcome> answers;
    std::unique_ptr<ShortcutDialogContent> show(ShortcutDialog dialog) {
        // The callback holds this fixture, so a content must not outlive the test body that owns
        // it.
        auto content = std::make_unique<ShortcutDialogContent>(
            std::move(dialog), [this](const ShortcutDialog::Outcome& outcome) { answers.push_back(outcome); });
        content->show();
        return content;
    }
};

TEST_F(DialogContentTest, AlwaysThreeHundredNinetyWideLongTextsGrowTaller) {
    auto shortOne = show(question());
    std::string words;
    // Eighty words make 400 characters, far more than one line of a 390 wide dialog can hold, so
    // the text has to wrap and the height has to follow.
    for (int i = 0; i < 80; ++i) words += "word ";
    auto wordy = show(question(words));
    EXPECT_EQ(shortOne->width(), 390);
    EXPECT_EQ(wordy->width(), 390);
    // The margin of 40 asks for several added lines, not just a small change of spacing.
    EXPECT_GT(wordy->height(), shortOne->height() + 40);
}

TEST_F(DialogContentTest, TheTitleIsAHeadline) {
    auto content = show(question());
    const QFont title = content->titleLabel()->font();
    // The weight is compared exactly, since bold would look much the same but is a different
    // weight.
    EXPECT_EQ(title.weight(), QFont::DemiBold) << "semibold, not bold";
    EXPECT_EQ(ViewFonts::size(title), 13);
}

TEST_F(DialogContentTest, KeycapRows) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> existing;
        std::vector<std::vector<std::string>> rows;
        bool lastIsExisting;
    };
    // The keycaps set a thin space between modifier and key, so the expected texts differ from the
    // plain strings passed in.
    const std::string k = "\u2318\u2009K", l = "\u2318\u2009L", ck = "\u2303\u2009K";
    // A key that is already among the existing ones gets no row of its own: Command-K with
    // existing Command-K and Command-L gives a single row. Control-K is not among them, so it
    // stands in a row above the existing keys. Without any keys there is no row at all.
    const std::vector<Case> cases = {
        {{"\u2318K", "\u2318L"}, {}, {{k, l}}, false},
        {{"\u2318K"}, {"\u2318K", "\u2318L"}, {{k, l}}, true},
        {{"\u2303K"}, {"\u2318K", "\u2318L"}, {{ck}, {k, l}}, true},
        {{}, {}, {}, false},
    };
    for (const auto& c : cases) {
        auto dialog = question();
        dialog.keys = c.keys;
        dialog.existingKeys = c.existing;
        auto content = show(dialog);
        std::vector<std::vector<std::string>> rows;
        for (auto* row : content->keycapRows()) rows.push_back(row->texts());
        EXPECT_EQ(rows, c.rows);
        if (!rows.empty()) {
            // Both sides are truth values, so the accessible name must be there when the last row
            // shows existing keys and must be missing when it shows new ones.
            EXPECT_EQ(content->keycapRows().back()->accessibleName() == "Existing remap", c.lastIsExisting);
            if (rows.size() == 2) {
                // With two rows, the upper one holds the new keys and stays unnamed, so that only
                // the existing remap is announced as such.
                EXPECT_TRUE(content->keycapRows().front()->accessibleName().isEmpty());
            }
        }
    }
}

TEST_F(DialogContentTest, KeyboardOnlyEscapeDismissesReturnDoesNothingTabReachesEveryButton) {
    auto dialog = question();
    dialog.alternative = ShortcutDialog::Alternative{"Keep Both\u2026", [] { return ShortcutDialog(); }};
    auto content = show(dialog);
    ASSERT_EQ(content->buttons().size(), 3u);
    // Default and auto-default are both checked, because in Qt either one lets Return press a push
    // button. Tab focus is asked for explicitly, as some platforms leave buttons out of the Tab
    // order.
    for (auto* button : content->buttons()) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }
    // Focus works only in an active window; without this the key presses and the Tab walk below
    // would have no dependable target.
    QApplication::setActiveWindow(content.get());
    content->buttons()[0]->setFocus();
    QTest::keyClick(content->buttons()[0], Qt::Key_Return);
    // Enter on the keypad is a key of its own in Qt, so it is tried as well, this time on the
    // content rather than on a button.
    QTest::keyClick(content.get(), Qt::Key_Enter);
    EXPECT_TRUE(answers.empty()) << "Return is bound to no button";
    // Tab walks the buttons, and Space presses the one in focus.
    std::set<QWidget*> reached;
    // Six steps are twice round three buttons, so each is reached wherever the walk begins and
    // even if another widget takes a turn.
    for (int i = 0; i < 6; ++i) {
        reached.insert(content->focusWidget());
        QTest::keyClick(content->focusWidget(), Qt::Key_Tab);
    }
    for (auto* button : content->buttons()) EXPECT_TRUE(reached.count(button)) << button->text().toStdString();
    content->button(Role::alternative)->setFocus();
    QTest::keyClick(content->button(Role::alternative), Qt::Key_Space);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, OutcomeKind::alternative);

    auto second = show(question());
    // Escape goes to a button and not to the content, which shows that it works from wherever the
    // focus is. The first content's answer is still in the list, hence two answers.
    QTest::keyClick(second->button(Role::confirm), Qt::Key_Escape);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].kind, OutcomeKind::dismiss);
}

TEST_F(DialogContentTest, ThePickerEnablesConfirmingOnlyForAnAcceptedKey) {
    ShortcutDialog dialog;
    dialog.title = "Move \u201cCrop\u201d to another key";
    dialog.confirmLabel = "Move and Keep Both";
    // The first function judges a key: a text refuses it and is shown as the error, nullopt
    // accepts it. The second, which takes the accepted key, is left null because the content only
    // reports an outcome.
    dialog.picker = ShortcutDialog::KeyPicker{
        [](const RecordedShortcut& key) -> std::optional<std::string> {
            if (key.keyCode == 40) return std::string("That is the key you are assigning. Choose another one.");
            return std::nullopt;
        },
        nullptr};
    auto content = show(dialog);
    auto* confirm = content->button(Role::confirm);
    ASSERT_TRUE(confirm && content->pickerRecorder());
    // Before any key is recorded there is nothing to confirm, yet no error is shown either.
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(content->pickerError()->isVisible());

    // Hands a finished shortcut straight to the recorder, so this test depends on neither key
    // events nor the keyboard layout.
    auto record = [&](std::uint16_t code, std::string name) {
        content->pickerRecorder()->record();
        content->pickerRecorder()->finishRecording(RecordedShortcut{code, RecordedShortcut::kCommand, std::move(name)});
    };
    record(40, "K");
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_TRUE(content->pickerError()->isVisible());
    EXPECT_EQ(content->pickerError()->text().toStdString(), "That is the key you are assigning. Choose another one.");
    EXPECT_EQ(content->pickerError()->palette().color(QPalette::WindowText), QColor(255, 59, 48));
    // An accepted key after a refused one must undo both effects: the error disappears and the
    // button becomes usable.
    record(37, "L");
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(content->pickerError()->isVisible());
    EXPECT_EQ(content->pickerRecorder()->text().toStdString(), "\u2318\u2009L");
    confirm->click();
    ASSERT_EQ(answers.size(), 1u);
    // Confirming with a picker answers with the picked key itself, not with a plain confirm, so
    // whoever asked needs no second look at the recorder.
    EXPECT_EQ(answers[0], ShortcutDialog::Outcome::picked(RecordedShortcut{37, RecordedShortcut::kCommand, "L"}));
}

TEST_F(DialogContentTest, ThePickerTakesTheFirstKeyPressedWithoutAClick) {
    ShortcutDialog dialog;
    dialog.title = "Move \u201cCrop\u201d to another key";
    dialog.detail = "Press a free key for the existing assignment. The key you entered goes to the new one.";
    dialog.confirmLabel = "Move and Keep Both";
    // Declared before the content, so it outlives the picker function that refers to it.
    std::vector<RecordedShortcut> offered;
    dialog.picker = ShortcutDialog::KeyPicker{[&](const RecordedShortcut& key) -> std::optional<std::string> {
                                                  offered.push_back(key);
                                                  return std::nullopt;
                                              },
                                              nullptr};
    auto content = show(dialog);
    QApplication::setActiveWindow(content.get());
    auto* recorder = content->pickerRecorder();
    ASSERT_TRUE(recorder);
    // The field does not have to be listening the moment show() returns; pending work has to run
    // first.
    sim().settle();
    EXPECT_TRUE(recorder->isRecording()) << "the field listens as soon as the question is up";
    EXPECT_EQ(content->focusWidget(), recorder);

    auto key = LocalEvent::typed(sim().keyboardInputSources(), 37, testing::kCommand, content.get());
    // The key passes through the application's local event monitors, where the recorder listens.
    // True means that the recorder consumed it, so it goes no further.
    EXPECT_TRUE(platform().application.localEventMonitors().dispatch(key));
    ASSERT_EQ(offered.size(), 1u);
    // The event was built from a key code and modifiers alone; the name L was found by way of the
    // simulated keyboard input source.
    EXPECT_EQ(offered[0], (RecordedShortcut{37, RecordedShortcut::kCommand, "L"}));
    EXPECT_TRUE(content->button(Role::confirm)->isEnabled());

    // A question without a picker has no field to start.
    auto plain = show(question());
    sim().settle();
    EXPECT_FALSE(plain->pickerRecorder());
}

// The question "Move … to another key" with its picker, as the recorder and the editor ask it.
ShortcutDialog pickerQuestion(std::vector<RecordedShortcut>* applied = nullptr) {
    ShortcutDialog dialog;
    dialog.title = "Move \u201cCrop\u201d to another key";
    dialog.detail = "Press a free key for the existing assignment. The key you entered goes to the new one.";
    dialog.confirmLabel = "Move and Keep Both";
    dialog.cancelLabel = "Cancel";
    // Every key is accepted, so tests with this question deal only with how it is answered and
    // never with a refusal.
    dialog.picker = ShortcutDialog::KeyPicker{[](const RecordedShortcut&) -> std::optional<std::string> { return std::nullopt; },
                                              [applied](const RecordedShortcut& key) {
                                                  // The pointer is copied into the function, so the
                                                  // vector must outlive the dialog. Without one, the
                                                  // picked key is simply ignored.
                                                  if (applied) applied->push_back(key);
                                              }};
    return dialog;
}

TEST_F(DialogContentTest, OneEscapeAnswersAQuestionWhoseFieldListensByItself) {
    auto content = show(pickerQuestion());
    QApplication::setActiveWindow(content.get());
    sim().settle();
    auto* recorder = content->pickerRecorder();
    ASSERT_TRUE(recorder && recorder->isRecording());
    // As the window system delivers keys: to the window, where the recorder's monitor sees them first.
    QTest::keyClick(content->windowHandle(), Qt::Key_Escape);
    ASSERT_EQ(answers.size(), 1u) << "the question took the first Escape";
    EXPECT_EQ(answers[0].kind, OutcomeKind::dismiss);
    // The same Escape also ended the recording, so the field is not left listening behind an
    // answered question.
    EXPECT_FALSE(recorder->isRecording());

    // Recording the user started again with a click is ended by Escape, as in any recorder; the
    // question stays.
    answers.clear();
    auto again = show(pickerQuestion());
    QApplication::setActiveWindow(again.get());
    sim().settle();
    auto* field = again->pickerRecorder();
    // The field takes its key first, which ends the recording that began by itself. Only then does
    // the click start one that belongs to the user.
    QTest::keyClick(again->windowHandle(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(again->picking().picked());
    field->click();
    ASSERT_TRUE(field->isRecording());
    QTest::keyClick(again->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(field->isRecording());
    // This Escape was used up by the recording. The question must still be open, because the next
    // one is expected to dismiss it.
    EXPECT_TRUE(answers.empty());
    QTest::keyClick(again->windowHandle(), Qt::Key_Escape);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, OutcomeKind::dismiss);
}

TEST_F(DialogContentTest, TheDestructiveTint) {
    ShortcutDestructiveButton button("Reset");
    button.show();
    EXPECT_DOUBLE_EQ(button.tint(), 0.1);
    QTest::mouseMove(&button, button.rect().center());
    // The enter event is sent by hand, so the hover state does not depend on where a real pointer
    // happens to be.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_DOUBLE_EQ(button.tint(), 0.16);
    button.setDown(true);
    // The button is still hovered here, so pressed has to win over hovered: 0.24 and not 0.16.
    EXPECT_DOUBLE_EQ(button.tint(), 0.24);
}

TEST_F(DialogContentTest, DrawnLightAndDark) {
    auto dialog = question();
    // None of the new keys is among the existing ones, so this draws the tallest arrangement: two
    // rows of keycaps and three buttons.
    dialog.existingKeys = {"\u2303K", "\u2318L"};
    dialog.keys = {"\u2318K"};
    dialog.alternative = ShortcutDialog::Alternative{"Keep Both\u2026", [] { return ShortcutDialog(); }};
    for (bool dark : {false, true}) {
        // Set before the content is made, so that it is drawn in this appearance from the start.
        sim().systemSettings().setDarkAppearance(dark);
        auto content = show(dialog);
        testing::expectViewFits(*content, dark ? "shortcut-dialog-dark" : "shortcut-dialog-light");
        QImage image = content->grab().toImage();
        const QColor background = image.pixelColor(3, 3);
        // The pixel lies in the empty margin near the corner. It must be dark in the dark
        // appearance and light in the other, so a background that ignores the setting fails one of
        // the two rounds.
        EXPECT_EQ(background.lightness() < 100, dark);
        auto reset = question("Remove command assignments and remaps? Adjustment-mode keys will be kept.");
        reset.title = "Reset keyboard shortcuts?";
        reset.keys.clear();
        reset.confirmLabel = "Reset";
        reset.destructive = true;
        auto destructive = show(reset);
        testing::expectViewFits(*destructive, dark ? "shortcut-dialog-reset-dark" : "shortcut-dialog-reset-light");
        QImage red = destructive->grab().toImage();
        int reddish = 0;
        for (int y = 0; y < red.height(); ++y) {
            for (int x = 0; x < red.width(); ++x) {
                QColor c = red.pixelColor(x, y);
                // Counts strongly red pixels and asks for more than 20 rather than comparing
                // images, since the smoothing of text varies with fonts and platforms.
                if (c.red() > 200 && c.green() < 120 && c.blue() < 120) ++reddish;
            }
        }
        EXPECT_GT(reddish, 20) << "the destructive button's red text";
    }
}

// --- Sheet host of a page ---

class Page : public ObservableObject {
public:
    // The slot that the host watches: setting a question opens a sheet, and clearing or replacing
    // it closes that sheet.
    PublishedValue<std::optional<ShortcutDialog>> dialog{*this, std::nullopt};
};

// A page, its window and the host that joins them. The page is declared before the window and so
// destroyed after it, which keeps the slot alive while the window and its children go.
class DialogHostTest : public testing::PlatformTest {
protected:
    DialogHostTest() {
        window.resize(600, 400);
        window.show();
        host = new KestruneDialogHost(page.dialog, &window);
    }
    Page page;
    QWidget window;
    KestruneDialogHost* host;
};

TEST_F(DialogHostTest, TheChosenActionRunsOnceAfterTheSheetClosed) {
    std::vector<std::string> events;
    auto dialog = question();
    dialog.confirm = [&] {
        // Looks at the host from inside the action, which is the one moment when the order shows.
        // By then the sheet must be gone and the slot empty, so that an action can set a new
        // question without it being cleared afterwards.
        events.push_back(host->sheet() ? "ran with the sheet up" : "ran after the sheet closed");
        EXPECT_FALSE(page.dialog.get());
    };
    page.dialog = dialog;
    ASSERT_TRUE(host->content());
    EXPECT_TRUE(host->sheet()->isVisible());
    EXPECT_EQ(host->sheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(host->sheet()->geometry().top(), window.geometry().top()) << "at the top of the page's window";
    // One pixel of tolerance covers the rounding when the two widths differ by an odd number.
    EXPECT_NEAR(host->sheet()->geometry().center().x(), window.frameGeometry().center().x(), 1);
    host->content()->button(Role::confirm)->click();
    EXPECT_EQ(events, std::vector<std::string>{"ran after the sheet closed"});
    EXPECT_FALSE(host->sheet());

    // The page clearing its slot closes the sheet without any action.
    page.dialog = dialog;
    ASSERT_TRUE(host->sheet());
    page.dialog = std::nullopt;
    EXPECT_FALSE(host->sheet());
    // Still the single event of the first round: closing through the slot counts as no answer.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DialogHostTest, AnotherQuestionReplacesTheSheetAndAnAlternativeFollowsIt) {
    auto first = question();
    auto next = question();
    next.title = "Move \u201cCrop\u201d to another key";
    first.alternative = ShortcutDialog::Alternative{"Keep Both\u2026", [next] { return next; }};
    page.dialog = first;
    auto* firstSheet = host->sheet();
    auto replacement = question();
    replacement.title = "That key is no longer free";
    page.dialog = replacement;
    // The old pointer is only compared and never followed, as the sheet it names may already be
    // deleted.
    EXPECT_NE(host->sheet(), firstSheet);
    EXPECT_EQ(host->content()->titleLabel()->text().toStdString(), "That key is no longer free");

    page.dialog = first;
    host->content()->button(Role::alternative)->click();
    // The host puts the follow-up question into the page's slot instead of showing it on its own,
    // so the page and the sheet agree on what is being asked.
    ASSERT_TRUE(page.dialog.get());
    EXPECT_EQ(page.dialog.get()->title, "Move \u201cCrop\u201d to another key");
    EXPECT_EQ(host->content()->titleLabel()->text().toStdString(), "Move \u201cCrop\u201d to another key");
    QTest::keyClick(host->content(), Qt::Key_Escape);
    EXPECT_FALSE(page.dialog.get());
    EXPECT_FALSE(host->sheet());
}

TEST_F(DialogHostTest, OneEscapeAnswersAPickerQuestionInEveryPresenter) {
    std::vector<RecordedShortcut> applied;
    // Presses Escape once at the field of the question's content, once it listens.
    auto escapeOnce = [&](ShortcutDialogContent* content) {
        // The window comes from the content, so the same steps serve a page's sheet, a window's
        // sheet and a modal panel.
        QApplication::setActiveWindow(content->window());
        sim().settle();
        auto* recorder = content->pickerRecorder();
        ASSERT_TRUE(recorder && recorder->isRecording());
        QTest::keyClick(content->window()->windowHandle(), Qt::Key_Escape);
    };

    page.dialog = pickerQuestion(&applied);
    ASSERT_TRUE(host->content());
    escapeOnce(host->content());
    EXPECT_FALSE(page.dialog.get()) << "the page's sheet";
    EXPECT_FALSE(host->sheet());

    ShortcutDialogPresenter::present(pickerQuestion(&applied), &window);
    // The sheet deletes itself once it closes.
    QPointer<ShortcutDialogSheet> sheet;
    for (auto* each : window.findChildren<ShortcutDialogSheet*>()) {
        // A sheet that has closed may remain a child until it is deleted, so only a visible one
        // counts.
        if (each->isVisible()) sheet = each;
    }
    ASSERT_TRUE(sheet);
    escapeOnce(sheet->content());
    // The guarded pointer turns null if the sheet has been deleted by now; if not, it must at
    // least be hidden.
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the sheet of a window";

    // runModal() returns only once the question is answered, so the responder has to be in place
    // beforehand. It is called while the panel is up and presses Escape there.
    sim().session().modalRuns().setResponder(
        [&](ModalWindow& shown) { escapeOnce(dynamic_cast<ShortcutDialogPanel&>(shown).content()); });
    EXPECT_EQ(ShortcutDialogPresenter::runModal(pickerQuestion(&applied)).kind, OutcomeKind::dismiss) << "the modal panel";
    // Covers all three rounds: no Escape may have handed a key to the picker's apply function.
    EXPECT_TRUE(applied.empty());
}

// --- Sheet of a window ---

TEST_F(DialogHostTest, SheetsOfAWindowChainAlternativesAndIgnoreLateAnswers) {
    std::vector<std::string> events;
    auto last = question();
    last.title = "Second";
    last.confirm = [&] { events.push_back("second confirmed"); };
    auto first = question();
    first.confirm = [&] { events.push_back("first confirmed"); };
    first.alternative = ShortcutDialog::Alternative{"Other\u2026", [&events, last] {
                                                        // The follow-up question is made only when the
                                                        // alternative is chosen, and the event records that
                                                        // moment.
                                                        events.push_back("next asked");
                                                        return last;
                                                    }};
    ShortcutDialogPresenter::present(first, &window);
    auto sheets = [&] {
        // Collects the sheets anew at each call. Closed ones may linger as children, so visibility
        // decides.
        std::vector<ShortcutDialogSheet*> visible;
        for (auto* sheet : window.findChildren<ShortcutDialogSheet*>()) {
            if (sheet->isVisible()) visible.push_back(sheet);
        }
        return visible;
    };
    ASSERT_EQ(sheets().size(), 1u);
    EXPECT_TRUE(PanelWindow::skipsTaskbar(*sheets()[0])) << "a sheet is part of its window, with no task-bar entry";
    sheets()[0]->content()->button(Role::alternative)->click();
    ASSERT_EQ(sheets().size(), 1u);
    EXPECT_EQ(sheets()[0]->content()->titleLabel()->text().toStdString(), "Second");
    sheets()[0]->content()->button(Role::confirm)->click();
    // The first question's confirm is absent: choosing the alternative asks the next question
    // without carrying out the first.
    EXPECT_EQ(events, (std::vector<std::string>{"next asked", "second confirmed"}));
    EXPECT_TRUE(sheets().empty());

    // The sheet stands out from the page it lies on: an edge apart from its own colour runs down
    // its sides and along its foot (its top lies against the window's title bar), in either
    // appearance.
    for (bool dark : {false, true}) {
        sim().systemSettings().setDarkAppearance(dark);
        ShortcutDialogPresenter::present(question(), &window);
        ASSERT_EQ(sheets().size(), 1u);
        ShortcutDialogSheet* shown = sheets()[0];
        const QImage drawn = shown->grab().toImage();
        // A point just below the top edge, in the middle, taken as the sheet's own colour against
        // which its edges are compared.
        const QColor inside = drawn.pixelColor(drawn.width() / 2, 4);
        const int middle = drawn.height() / 2;
        // One point on each side and one at the foot. The top is left out here because it must
        // show no edge, which is checked after the loop.
        for (const QPoint& edge : {QPoint(0, middle), QPoint(drawn.width() - 1, middle), QPoint(drawn.width() / 2, drawn.height() - 1)}) {
            const QColor seen = drawn.pixelColor(edge);
            EXPECT_GE(std::abs(seen.lightness() - inside.lightness()), 40)
                << (dark ? "dark" : "light") << " at " << edge.x() << "," << edge.y();
        }
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 0), inside) << "no edge against the title bar";
        EXPECT_EQ(shown->content()->width(), ShortcutDialogContent::kWidth);
        // Closes the sheet, so the next round finds exactly one again.
        shown->content()->press(Role::cancel);
    }
    sim().systemSettings().setDarkAppearance(false);

    // A sheet whose window went away answers nothing.
    auto parent = std::make_unique<QWidget>();
    parent->show();
    ShortcutDialogPresenter::present(first, parent.get());
    auto* sheet = parent->findChild<ShortcutDialogSheet*>();
    ASSERT_TRUE(sheet);
    std::unique_ptr<ShortcutDialogSheet> kept(sheet);
    // Takes the sheet out of its parent before the parent is destroyed. As a child it would be
    // deleted along with it, and there would be nothing left to press; the unique pointer owns it
    // from here on.
    sheet->setParent(nullptr);
    parent.reset();
    sheet->content()->press(Role::confirm);
    // The two events are those of the chain above. A late confirm that still ran would have added
    // a third.
    EXPECT_EQ(events.size(), 2u);
}

// --- Modal panel ---

class ModalDialogTest : public testing::PlatformTest {
protected:
    // The settings window on the active Space, another normal window on another Space, and a panel.
    ModalDialogTest() {
        auto& server = sim().windowServer();
        // The opacity is 0.96 rather than 1, so a test can tell a value that was remembered and
        // restored from one merely set to opaque.
        settings = server.addOwnWindow(OwnWindow{0, Rect(200, 120, 720, 560), 0, false, true, 0.96, "Kestrune Settings", true, false, 1, ""});
        elsewhere = server.addOwnWindow(OwnWindow{0, Rect(0, 0, 300, 200), 0, false, true, 1.0, "Exclusions", true, false, 2, ""});
        widget = server.addOwnWindow(OwnWindow{0, Rect(0, 0, 60, 60), 4, false, true, 1.0, "Widget", true, true, 1, ""});
        floating = server.addOwnWindow(OwnWindow{0, Rect(0, 0, 60, 60), 3, false, true, 1.0, "Floating", true, false, 1, ""});
    }
    // Returns a copy of the state at the time of the call, so it must be asked again after each
    // change. An unknown number gives a default window.
    OwnWindow own(int number) {
        for (const auto& window : sim().windowServer().ownWindows()) {
            if (window.number == number) return window;
        }
        return {};
    }
    // Answers the next modal panels by clicking the button with this role.
    void answerWith(Role role, std::function<void(ShortcutDialogPanel&)> whileUp = nullptr) {
        answers.answer = [role](const ShortcutDialog&) { return role; };
        // Replaced on each call, so a check from an earlier question does not run again for the
        // next one.
        answers.whileAsking = std::move(whileUp);
        answers.install();
    }
    DialogAnswers answers{sim().session().modalRuns()};
    int settings, elsewhere, widget, floating;
};

TEST_F(ModalDialogTest, TheCallerGetsTheAnswerAfterConfirmAndSecondaryRan) {
    std::vector<std::string> events;
    ShortcutDialog clear;
    clear.title = "Clear recorded edits?";
    clear.confirmLabel = "Clear";
    clear.cancelLabel = "Cancel";
    clear.destructive = true;
    answerWith(Role::confirm, [&](ShortcutDialogPanel& panel) {
        EXPECT_EQ(panel.content()->buttons().size(), 2u) << "answered by the caller: both buttons";
        EXPECT_EQ(panel.windowTitle().toStdString(), "Clear recorded edits?") << "named by its question in a task bar";
        events.push_back("asked");
    });
    // The question has no action of its own: the returned kind is all that the caller has to go
    // by.
    EXPECT_EQ(ShortcutDialogPresenter::runModal(clear).kind, OutcomeKind::confirm);

    ShortcutDialog withActions = clear;
    withActions.confirm = [&] { events.push_back("confirm ran"); };
    withActions.secondary = ShortcutDialog::Secondary{"Later", [&] { events.push_back("secondary ran"); }};
    withActions.alternative = ShortcutDialog::Alternative{"Other", [&] {
                                                              events.push_back("next asked");
                                                              return ShortcutDialog();
                                                          }};
    answerWith(Role::secondary);
    EXPECT_EQ(ShortcutDialogPresenter::runModal(withActions).kind, OutcomeKind::secondary);
    answerWith(Role::confirm);
    EXPECT_EQ(ShortcutDialogPresenter::runModal(withActions).kind, OutcomeKind::confirm);
    answerWith(Role::alternative);
    // The alternative is only reported. Its function is not called here, so "next asked" is
    // missing from the events below, and a caller who wants the follow-up has to ask it.
    EXPECT_EQ(ShortcutDialogPresenter::runModal(withActions).kind, OutcomeKind::alternative);
    // Takes the place of the responder installed by answerWith(), because Escape is a key and not
    // a button with a role.
    sim().session().modalRuns().setResponder([](ModalWindow& window) {
        QTest::keyClick(dynamic_cast<ShortcutDialogPanel&>(window).content(), Qt::Key_Escape);
    });
    EXPECT_EQ(ShortcutDialogPresenter::runModal(withActions).kind, OutcomeKind::dismiss);
    EXPECT_EQ(events, (std::vector<std::string>{"asked", "secondary ran", "confirm ran"}));

    // A question nobody answers fails loudly instead of waiting.
    sim().session().modalRuns().setResponder([](ModalWindow&) {});
    EXPECT_THROW(ShortcutDialogPresenter::runModal(clear), std::logic_error);
    // The panel ends with an exception here, and the windows must come out of it with the opacity
    // they had before.
    EXPECT_EQ(own(settings).alpha, 0.96) << "put back all the same";
}

TEST_F(ModalDialogTest, TheQuestionIsAFramedWindowCentredOnTheSessionsScreen) {
    ShortcutDialog finish;
    finish.title = "Finish updating Kestrune?";
    finish.detail = "Lightroom must close to install the update.";
    finish.confirmLabel = "Close Lightroom and Update";
    finish.cancelLabel = "Later";
    std::vector<QRect> asked;
    // The flags and the frame are read while the question is up, as the panel exists only during
    // runModal().
    answerWith(Role::cancel, [&](ShortcutDialogPanel& panel) {
        const auto flags = panel.windowFlags();
        EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint)) << "framed by the window system, as an alert";
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint) || flags.testFlag(Qt::WindowMinimizeButtonHint) ||
                     flags.testFlag(Qt::WindowMaximizeButtonHint))
            << "no button of the window manager answers it";
        asked.push_back(panel.frameGeometry());
    });

    // In the middle of the session's screen, where its windows are centred, also while a window of
    // the application away from the middle is active.
    QWidget settings;
    // This widget is a real Qt window and hides the fixture's number of the same name. It lies
    // well off the middle, so a question centred on the active window would miss the expected
    // place.
    settings.setWindowTitle("Kestrune Settings");
    settings.setGeometry(30, 40, 700, 500);
    settings.show();
    QApplication::setActiveWindow(&settings);
    ShortcutDialogPresenter::runModal(finish);
    settings.hide();
    QApplication::setActiveWindow(nullptr);
    ShortcutDialogPresenter::runModal(finish);
    // Makes sure that the check ran for both questions; with an empty list the loop below would
    // pass without testing anything.
    ASSERT_EQ(asked.size(), 2u);
    for (const QRect& frame : asked) {
        const auto middle = SessionScreen::centredOnMainScreen(frame.size());
        ASSERT_TRUE(middle);
        // Within the window system's frame, which is known only once the question shows.
        EXPECT_NEAR(frame.left(), middle->x(), 4);
        EXPECT_NEAR(frame.top(), middle->y(), 4);
    }
}

TEST_F(ModalDialogTest, WhileInactiveOrdinaryWindowsAreQuietedForTheQuestion) {
    // Quieting is meant for an application that is not in front, so that activating it for the
    // question does not bring its other windows forward with it.
    sim().session().clearFrontmost();
    ASSERT_FALSE(platform().application.isActive());
    answerWith(Role::cancel, [&](ShortcutDialogPanel& panel) {
        EXPECT_EQ(own(settings).alpha, 0);
        EXPECT_TRUE(own(settings).ignoresMouseEvents);
        // Handled differently from the settings window: it is not made transparent but taken off
        // the screen, and has to be shown again afterwards.
        EXPECT_FALSE(own(elsewhere).visible) << "a window on another Space is ordered out";
        EXPECT_EQ(own(widget).alpha, 1.0) << "panels are left alone";
        EXPECT_EQ(own(floating).alpha, 1.0) << "so are windows above the normal level";
        EXPECT_TRUE(own(panel.windowNumber()).visible);
        EXPECT_EQ(own(panel.windowNumber()).level, 8);
        // Asking the question has made the application active, though it was not when runModal()
        // was called.
        EXPECT_TRUE(platform().application.isActive());
    });
    ShortcutDialog notice;
    notice.title = "Update ready";
    // The cancel button is reported as a dismissal, the same kind that Escape gives.
    EXPECT_EQ(ShortcutDialogPresenter::runModal(notice).kind, OutcomeKind::dismiss);
    EXPECT_EQ(own(settings).alpha, 0.96);
    EXPECT_FALSE(own(settings).ignoresMouseEvents);
    EXPECT_TRUE(own(elsewhere).visible);
    auto order = sim().windowServer().ownWindowOrder();
    // Ordered back in turn: behind every other normal-level window of the application.
    EXPECT_EQ(std::vector<int>(order.end() - 2, order.end()), (std::vector<int>{settings, elsewhere}));
    EXPECT_EQ(sim().windowServer().ownWindows().size(), 4u) << "the panel is gone";

    // Already active: nothing is quieted.
    answerWith(Role::cancel, [&](ShortcutDialogPanel&) { EXPECT_EQ(own(settings).alpha, 0.96); });
    ShortcutDialogPresenter::runModal(notice);
}

}  // namespace
}  // namespace kestrune
