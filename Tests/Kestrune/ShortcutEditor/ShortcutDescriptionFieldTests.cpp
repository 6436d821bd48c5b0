/*
 * Drives a description field as a user would and checks what it reports to its host and which text
 * it ends with: as a plain note, as a live field and as a search box that writes pressed keys as
 * labels. Typed text goes straight to the widget through QTest, while key codes and clicks go to
 * the platform's local event monitors, where a true result means the event was taken. The
 * fixture's configure() fills the view with callbacks and hands it to the field; the callbacks
 * record into two lists that the tests compare.
 */
#include "Kestrune/ShortcutEditor/ShortcutDescriptionField.hpp"

#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QCompleter>
#include <QPushButton>
#include <QTest>

namespace kestrune {
namespace {

constexpr std::uint64_t kCommandFlag = SessionEventFlags::command;
constexpr std::uint64_t kControlFlag = SessionEventFlags::control;
constexpr std::uint64_t kOptionFlag = SessionEventFlags::option;
constexpr std::uint64_t kShiftFlag = SessionEventFlags::shift;

// A window with the field and a button beside it; the host keeps what the field reports.
class DescriptionFieldTest : public testing::PlatformTest {
protected:
    // The positions matter to the click tests: the field covers x 10 to 210 and the button x 260
    // to 360, so x 50 hits the first and x 300 the second. Both are children of the window, which
    // deletes them.
    DescriptionFieldTest() {
        window.resize(400, 80);
        field = new ShortcutDescriptionField::Field(&window);
        field->setGeometry(10, 10, 200, 24);
        button = new QPushButton("Elsewhere", &window);
        button->setGeometry(260, 10, 100, 24);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Starts no edit and leaves the focus and saved lists as they are, so a test that configures a
    // second time empties them first.
    void configure(const std::string& text, bool live, bool search) {
        view.text = text;
        view.placeholder = search ? "Search by key or command\u2026" : "Description (optional)";
        view.title = search ? "Find a command or key" : "Description";
        view.live = live;
        view.searchField = search;
        view.focusChanged = [this](bool focused) { focus.push_back(focused); };
        view.save = [this](const std::string& text) {
            saved.push_back(text);
            if (!view.live) return;
            view.text = text;  // the host's text follows every saved edit, and the view is updated
            // Runs while the field is still inside its own save call, so the field has to accept
            // an update in the middle of an edit.
            field->update(view);
        };
        field->update(view);
    }
    void beginEdit() {
        field->setFocus(Qt::MouseFocusReason);
        sim().settle();
    }
    // Builds the event with the selected keyboard layout, so the same code can give another letter
    // after a layout change. Without a window of its own the event belongs to the fixture's.
    bool press(std::uint16_t code, std::uint64_t flags, const void* to = nullptr) {
        auto event = LocalEvent::typed(sim().keyboardInputSources(), code, flags, to ? to : &window);
        return platform().application.localEventMonitors().dispatch(event);
    }
    bool clickAt(double x, double y, const void* to = nullptr) {
        auto event = LocalEvent::leftMouseDown({x, y}, to ? to : &window);
        return platform().application.localEventMonitors().dispatch(event);
    }

    QWidget window;
    ShortcutDescriptionField::Field* field;
    QPushButton* button;
    ShortcutDescriptionField view;
    std::vector<bool> focus;
    std::vector<std::string> saved;
};

TEST_F(DescriptionFieldTest, ANoteCommitsOnceOnReturnAndEscapeTakesItBack) {
    configure("Old note", false, false);
    beginEdit();
    EXPECT_TRUE(field->isEditing());
    field->selectAll();
    QTest::keyClicks(field, "New note");
    EXPECT_TRUE(saved.empty()) << "a note reports nothing while typed";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(saved, std::vector<std::string>{"New note"});
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    EXPECT_FALSE(field->monitoring());

    saved.clear();
    focus.clear();
    configure("New note", false, false);
    beginEdit();
    field->selectAll();
    QTest::keyClicks(field, "Thrown away");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(field->text().toStdString(), "New note");
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));

    // Ending an edit without a change saves nothing.
    beginEdit();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(saved.empty());
}

TEST_F(DescriptionFieldTest, AClickElsewhereInTheWindowCommitsAndStillReachesItsTarget) {
    configure("", false, false);
    beginEdit();
    QTest::keyClicks(field, "Loupe");
    EXPECT_FALSE(clickAt(50, 20)) << "inside the field: editing goes on";
    EXPECT_TRUE(field->isEditing());
    // Never shown: only its address counts, as a window that is not the field's. The click uses
    // the same point as the next one, so the window alone makes the difference.
    QWidget other;
    EXPECT_FALSE(clickAt(300, 20, &other));
    EXPECT_TRUE(field->isEditing()) << "another window's click does not end the edit";
    EXPECT_FALSE(clickAt(300, 20)) << "the click goes on to the button";
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(saved, std::vector<std::string>{"Loupe"});
}

TEST_F(DescriptionFieldTest, ALiveFieldReportsEveryEditAndFollowsOutsideChanges) {
    configure("", true, false);
    beginEdit();
    QTest::keyClicks(field, "ab");
    // Each save comes back through update() while typing goes on; the second key still gives "ab",
    // so the echo does not disturb the edit.
    EXPECT_EQ(saved, (std::vector<std::string>{"a", "ab"}));
    view.text = "";  // the host cleared it, say by its clear button
    field->update(view);
    EXPECT_EQ(field->text().toStdString(), "");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text().toStdString(), "") << "its saved text is what was typed";
}

TEST_F(DescriptionFieldTest, AFirstClickIntoANoteLeavesTheCaretAtTheStart) {
    configure("Long note", false, false);
    field->clearFocus();
    // The point lies far to the right in a field 200 wide, where a line edit would normally put
    // the caret behind the text.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_FALSE(field->hasSelectedText());
}

TEST_F(DescriptionFieldTest, TheSearchBoxWritesPressedKeysAsLabels) {
    configure("", true, true);
    beginEdit();
    EXPECT_TRUE(field->completionSuppressed());
    struct Case {
        std::uint16_t code;
        std::uint64_t flags;
        std::optional<std::string> label;  // none: the key edits the text as usual
    };
    const std::vector<Case> cases = {
        {40, kCommandFlag, "\u2318K"},
        {35, kControlFlag | kOptionFlag, "\u2303\u2325P"},
        {8, kCommandFlag, std::nullopt},           // ⌘C copies
        {6, kCommandFlag | kShiftFlag, std::nullopt},  // ⇧⌘Z redoes
        {0, kShiftFlag, std::nullopt},             // Shift alone types
        {0, kCommandFlag | kOptionFlag, "\u2325\u2318A"},
        {102, kControlFlag, "\u2303Key 102"},
    };
    // The text carries over from case to case, so each label has to replace the whole of it: after
    // ⌘K the second case leaves ⌃⌥P alone. A key without a label must be passed on and save
    // nothing.
    for (const auto& c : cases) {
        saved.clear();
        EXPECT_EQ(press(c.code, c.flags), c.label.has_value()) << c.code;
        if (c.label) {
            EXPECT_EQ(field->text().toStdString(), *c.label);
            EXPECT_EQ(saved, std::vector<std::string>{*c.label});
            EXPECT_EQ(field->cursorPosition(), field->text().size());
        } else {
            EXPECT_TRUE(saved.empty());
        }
    }
    ASSERT_TRUE(sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kRussian));
    sim().settle();
    press(40, kCommandFlag);
    EXPECT_EQ(field->text().toStdString(), "\u2318K") << "the Latin name of the key position";
    // On a German board Y and Z trade places: the label names what the key types there, while the
    // editing keys stay where they are by position.
    ASSERT_TRUE(sim().keyboardInputSources().select(SimulatedKeyboardInputSources::kGerman));
    sim().settle();
    // Position 16 is Y on a US board and types Z here. It is taken as a label although ⌘Z is an
    // editing key, because the editing keys go by position.
    EXPECT_TRUE(press(16, kCommandFlag));
    EXPECT_EQ(field->text().toStdString(), "\u2318Z");
    saved.clear();
    EXPECT_FALSE(press(6, kCommandFlag)) << "the key of \u2318Z on a US board edits as usual";
    EXPECT_TRUE(saved.empty());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->completionSuppressed()) << "completion is back after the edit";
    EXPECT_FALSE(press(40, kCommandFlag)) << "not edited: keys pass";
}

TEST_F(DescriptionFieldTest, CaptureTakesTheNextKeyWhateverItIs) {
    bool capture = false;
    configure("", true, true);
    // The field reads the flag through the first function and switches it off through the second,
    // so one captured key ends the mode without help from the host.
    view.capture = ShortcutDescriptionField::Binding{[&] { return capture; }, [&](bool on) { capture = on; }};
    field->update(view);
    field->clearFocus();
    sim().settle();
    capture = true;
    field->update(view);
    EXPECT_FALSE(field->isEditing());
    sim().settle();
    EXPECT_TRUE(field->isEditing()) << "switching capture on puts the caret into the box on the next turn";
    EXPECT_TRUE(field->captureMode());

    EXPECT_TRUE(press(3, 0));
    EXPECT_EQ(field->text().toStdString(), "F");
    EXPECT_FALSE(capture);
    EXPECT_FALSE(field->captureMode());

    capture = true;
    field->update(view);
    // Code 53 is Escape. It is taken like the F above, but it is not written as a label.
    EXPECT_TRUE(press(53, 0));
    EXPECT_FALSE(capture) << "Escape ends capturing";
    EXPECT_EQ(field->text().toStdString(), "F") << "and leaves the search as it was";
}

}  // namespace
}  // namespace kestrune
