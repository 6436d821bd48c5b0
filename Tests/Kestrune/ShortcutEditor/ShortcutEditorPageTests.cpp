/*
 * Runs the shortcut editor page in a window and checks both directions: clicks and typing must
 * reach the model, the stored state and the defaults, and changes to the model must show in the
 * widgets. A test usually prepares the stored state or the filter, calls show() to start the
 * page's visit, and lets sim().settle() carry a change through before looking at the result. Row
 * widgets are found by row id and exist only near the visible part of the list, so a test must
 * first bring a row into view. A second fixture puts the page beside a simulated Lightroom and
 * repeats its test for three menu languages.
 */
#include "Kestrune/ShortcutEditor/ShortcutEditorPage.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorRows.hpp"

#include "EditorPageTest.hpp"
#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/Recorder/ShortcutDialogContent.hpp"
#include "Kestrune/Settings/KestruneSettingsWindow.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/ShortcutEditor/AssignmentLine.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutKeyField.hpp"
#include "Kestrune/ShortcutEditor/ShortcutListView.hpp"
#include "Kestrune/ShortcutEditor/ShortcutMenuAnchor.hpp"
#include "Kestrune/ShortcutEditor/ShortcutPresetBarView.hpp"
#include "Kestrune/ShortcutEditor/ShortcutRowActions.hpp"
#include "Kestrune/ShortcutEditor/ShortcutSearchBox.hpp"
#include "Kestrune/ShortcutEditor/ShortcutToolbarButtons.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/ViewFit.hpp"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <cstdlib>

namespace kestrune {
namespace {

using testing::kCommand;
using testing::kControl;
using testing::key;

// Both shortcuts use the same key and differ only in the modifier, so a remap between them turns
// ⌃K into ⌘K.
const RecordedShortcut kPageSource = key(40, kControl, "K");
const RecordedShortcut kPageTarget = key(40, kCommand, "K");

// Checks that the page's texts fit (kept as a PNG under KESTRUNE_RENDER_DIR for a person to look at).
void renderPage(QWidget* widget, const std::string& name) { testing::expectViewFits(*widget, name); }

// setColor without a colour group sets the active, inactive and disabled colours alike, so
// disabled text is as light as the rest here. Roles that are not named keep the default palette's
// colour.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    dark.setColor(QPalette::Button, QColor(58, 58, 60));
    return dark;
}

class EditorPageViewTest : public testing::EditorPageTest {
protected:
    // The page is built but not shown, which lets a test store remaps or choose a filter before
    // the visit starts. The model comes from the base fixture and so exists before the page that
    // is given it.
    EditorPageViewTest() {
        window.resize(820, 560);
        page = new ShortcutEditorPage(model, &window);
        page->setGeometry(0, 0, 820, 560);
    }
    // Call this after the stored state is prepared, because showing the page is what makes it read
    // that state. The window is made active so that setFocus() on its fields really gives them the
    // keyboard focus.
    void show() {
        window.show();
        QApplication::setActiveWindow(&window);
        sim().settle();
    }
    // The widgets of a kind inside a row, in creation order (the widgets have no meta-object of their
    // own, so they are told apart by their C++ type).
    template <class T>
    std::vector<T*> allInRow(const std::string& rowID) {
        std::vector<T*> found;
        // A row that is scrolled out of view has no widget. The result is then empty, which looks
        // the same as a row without such a widget, so callers check the size or the pointer.
        auto* row = page->list()->widgetFor(rowID);
        if (!row) return found;
        for (auto* child : row->findChildren<QWidget*>()) {
            if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
        }
        return found;
    }
    template <class T>
    T* inRow(const std::string& rowID) {
        auto found = allInRow<T>(rowID);
        return found.empty() ? nullptr : found.front();
    }
    // The order is that of creation: in the draft row the first field takes the Kestrune shortcut
    // and the second the Lightroom one.
    std::vector<ShortcutKeyField*> keyFields(const std::string& rowID) { return allInRow<ShortcutKeyField>(rowID); }
    // Gives an empty string when no dialog is open, so a test that expects a title fails on the
    // comparison instead of reading through a null pointer.
    std::string sheetTitle() {
        auto* content = page->dialogHost().content();
        return content ? content->dialog().title : std::string();
    }
    QWidget window;
    ShortcutEditorPage* page = nullptr;
};

TEST_F(EditorPageViewTest, TheToolbarGivesTheSearchBoxItsRoomAndFollowsThePage) {
    show();
    struct Case {
        int width;
        int search;
    };
    // The box gets only part of the extra room: the page grows by 380 from 520 to 900, the box by
    // 60 from 230 to 290.
    for (const auto& c : std::vector<Case>{{520, 230}, {900, 290}}) {
        window.resize(c.width, 560);
        page->resize(c.width, 560);
        sim().settle();
        EXPECT_EQ(page->searchBox()->width(), c.search) << c.width;
    }
    EXPECT_FALSE(page->undoButton()->isEnabled()) << "nothing to undo right after opening";
    EXPECT_FALSE(page->redoButton()->isEnabled());
    EXPECT_EQ(page->undoButton()->look().opacity, 0.4);
    // The border is one physical pixel thick whatever the scale: on a screen with ratio 2 the
    // expected width is 0.5.
    EXPECT_EQ(page->borderWidth(), 1.0 / page->devicePixelRatioF());

    // Configured/All and the search box write the page's state.
    EXPECT_TRUE(page->allSegment()->isSelected());
    QTest::mouseClick(page->configuredSegment(), Qt::LeftButton);
    sim().settle();
    EXPECT_EQ(model->filter(), KeyboardAssignmentsModel::Filter::mine);
    EXPECT_TRUE(page->configuredSegment()->isSelected());
    EXPECT_FALSE(page->searchBox()->clearButton());
    page->searchBox()->field()->setFocus();
    // An unfinished word is enough for a match: "Straigh" finds the hold row titled "Straighten".
    QTest::keyClicks(page->searchBox()->field(), "Straigh");
    sim().settle();
    EXPECT_EQ(model->search(), "Straigh");
    // Asked for again after typing, because the button exists only while the box holds text; it
    // was null just before and is null again after the click.
    ASSERT_TRUE(page->searchBox()->clearButton());
    EXPECT_TRUE(page->list()->widgetFor("tool:cropHold")) << "the search shows the matching hold row";
    QTest::mouseClick(page->searchBox()->clearButton(), Qt::LeftButton);
    sim().settle();
    EXPECT_EQ(model->search(), "");
    EXPECT_FALSE(page->searchBox()->clearButton());
}

// The search box's magnifier: as tall as the 11-point symbol it draws (not a small character of
// a fallback font), in the secondary colour, and in the primary one while the field has the focus.
TEST_F(EditorPageViewTest, TheSearchMagnifierIsDrawnAtItsSizeAndDarkensWithTheFocus) {
    show();
    struct Ink {
        // A top of -1 means that no ink was found, which the test checks before it trusts the
        // other values. 255 is white, so the first inked pixel replaces it.
        int top = -1, bottom = -1;
        int darkest = 255;
    };
    auto magnifierInk = [this] {
        const QImage image = page->searchBox()->grab().toImage();
        // The background is sampled at x 2, left of the magnifier, so the measurement does not
        // depend on the exact colour of the box.
        const int ground = qGray(image.pixel(2, image.height() / 2));
        Ink ink;
        for (int y = 0; y < image.height(); ++y) {
            // Scans x 4 to 20: the symbol is expected at x 7 with a width of 11, and 3 more
            // columns are allowed on either side. The text of the field further right is left out.
            for (int x = 4; x < 7 + 11 + 3; ++x) {
                const int gray = qGray(image.pixel(x, y));
                // Only pixels at least 40 grey levels darker than the background count, which
                // drops faint edges. On a dark background the difference would be negative and
                // nothing would be found, so this works in the light look only.
                if (ground - gray < 40) continue;
                if (ink.top < 0) ink.top = y;
                ink.bottom = y;
                ink.darkest = std::min(ink.darkest, gray);
            }
        }
        return ink;
    };
    const Ink idle = magnifierInk();
    ASSERT_GE(idle.top, 0) << "no magnifier drawn";
    // The symbol may lose up to two of its 11 rows to faint edges that the scan skips; a smaller
    // glyph from another font would fall below 9.
    EXPECT_GE(idle.bottom - idle.top + 1, 9) << "rows " << idle.top << " to " << idle.bottom;
    page->searchBox()->field()->setFocus();
    sim().settle();
    ASSERT_TRUE(page->searchBox()->field()->hasFocus());
    const Ink focused = magnifierInk();
    // The two colours must differ by more than 40 levels, so a slight change in smoothing cannot
    // pass for the change of colour.
    EXPECT_LT(focused.darkest + 40, idle.darkest) << "primary while focused, secondary otherwise";
    page->searchBox()->field()->clearFocus();
    sim().settle();
    EXPECT_EQ(magnifierInk().darkest, idle.darkest);
}

TEST_F(EditorPageViewTest, TheListMakesWidgetsOnlyForRowsInViewAndOpensGroups) {
    show();
    const auto headers = std::count_if(page->items().begin(), page->items().end(), [](const ShortcutListItem& item) {
        return std::holds_alternative<ShortcutListItem::Header>(item.value);
    });
    ASSERT_GT(headers, 2);
    auto* header = page->list()->widgetFor("header:Develop");
    ASSERT_TRUE(header);
    const auto before = page->items().size();
    QTest::mouseClick(header->findChild<QPushButton*>("groupHeader"), Qt::LeftButton);
    sim().settle();
    // The model stays busy while the group opens. Advancing the simulated clock by kOpenDone ends
    // that without real waiting; the row count is compared only after it.
    EXPECT_TRUE(model->groupBusy.get());
    sim().advance(KeyboardAssignmentsModel::kOpenDone);
    EXPECT_FALSE(model->groupBusy.get());
    EXPECT_GT(page->items().size(), before) << "the group's rows are listed";
    int developRows = 0;
    for (const auto& [id, widget] : page->list()->liveWidgets()) {
        // rfind with position 0 tests for a prefix, so only command rows are counted. Headers, the
        // draft row and remaps are passed over.
        if (id.rfind("command:", 0) != 0) continue;
        ++developRows;
        // A fade needs a graphics effect on the widget, so a null pointer shows that the fade has
        // ended and its effect has been taken away.
        EXPECT_FALSE(widget->graphicsEffect()) << id << " faded in fully";
    }
    EXPECT_GT(developRows, 0);
    EXPECT_EQ(header->findChild<QPushButton*>("groupHeader")->accessibleDescription(), "Expanded");
    // An upper bound that counts 32 pixels a row, plus one for a row cut by the edge: a viewport
    // 480 high gives 16. The check below adds kMargin rows above and below the view, and one to
    // spare.
    const int inView = page->list()->viewport()->height() / 32 + 1;
    EXPECT_LE(int(page->list()->liveWidgets().size()), inView + 2 * ShortcutListView::kMargin + 1);
    EXPECT_LT(page->list()->liveWidgets().size(), page->items().size());

    // The end of a toggle takes the keyboard focus from a key field.
    auto* draftKey = keyFields("draft").front()->recorderButton();
    draftKey->setFocus();
    ASSERT_TRUE(draftKey->hasFocus());
    model->toggleGroup(CommandGroup::editing, std::nullopt);
    sim().advance(KeyboardAssignmentsModel::kCloseDone);
    EXPECT_FALSE(model->expandedGroups.get().count(CommandGroup::editing));
    EXPECT_FALSE(draftKey->hasFocus());
}

TEST_F(EditorPageViewTest, RemapRowsSwitchExplainAndRemove) {
    auto mine = testing::remap(kPageSource, kPageTarget);
    storeState({}, {mine});
    show();
    const std::string rowID = "remap:" + mine.id.string();
    auto* actions = inRow<ShortcutRowActions::View>(rowID);
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->powerSwitch());
    ASSERT_TRUE(actions->trashButton());

    EXPECT_EQ(actions->trashButton()->accessibleName(), "Remove: \u2303K");

    QTest::mouseClick(actions->powerSwitch(), Qt::LeftButton);
    sim().settle();
    EXPECT_FALSE(stored().remaps.front().enabled);
    // The same pointer is used after the refresh, because the list keeps a row's widget as long as
    // the row keeps its id.
    EXPECT_FALSE(actions->powerSwitch()->isOn()) << "the switch follows the stored state";

    // A switched-off row's key field explains itself instead of recording.
    auto fields = keyFields(rowID);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_FALSE(fields[0]->isEnabled());
    // A disabled Qt widget gets no mouse clicks, so a separate hint widget belonging to the field
    // takes the click and shows the message in the banner.
    auto* hint = ShortcutFieldHint::of(fields[0]);
    ASSERT_TRUE(hint);
    QTest::mouseClick(hint, Qt::LeftButton);
    sim().settle();
    EXPECT_EQ(model->activeHint(), "Turn on this assignment to edit it.");
    ASSERT_TRUE(page->hintBanner());
    EXPECT_EQ(page->hintLabel()->text(), "Turn on this assignment to edit it.");
    QTest::mouseClick(page->hintClose(), Qt::LeftButton);
    sim().settle();
    EXPECT_FALSE(page->hintBanner());

    // Either key field's clear button asks about the whole remap.
    QTest::mouseClick(actions->powerSwitch(), Qt::LeftButton);
    sim().settle();
    ASSERT_TRUE(fields[1]->clearButton());
    QTest::mouseClick(fields[1]->clearButton(), Qt::LeftButton);
    sim().settle();
    EXPECT_EQ(sheetTitle(), "Remove shortcut?");
    EXPECT_EQ(stored().remaps.size(), 1u) << "nothing removed before the answer";
}

// The Add button turns white on blue when the draft becomes ready, easing over 0.14 s (at once
// when motion is reduced), and back when it is no longer ready.
TEST_F(EditorPageViewTest, TheAddButtonShowsReadinessWhiteOnBlue) {
    show();
    // The button is found by its object name as a plain QPushButton, then cast, because readiness,
    // the colours and the animation belong to the derived class.
    auto* add = dynamic_cast<ShortcutAddButton*>(page->list()->widgetFor("draft")->findChild<QPushButton*>("addRemap"));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->height(), 22);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_DOUBLE_EQ(add->readiness(), 0);
    EXPECT_NEAR(add->fillColour().alphaF(), 0.055, 0.01) << "a faint fill while not ready";
    const QColor blue(10, 132, 255);
    // Allows a difference of 2 in each channel, which covers rounding when colours are blended or
    // painted but not a colour that is still on its way.
    auto nearColour = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
    };

    model->setDraftSource(kPageSource);
    model->setDraftTarget(kPageTarget);
    sim().settle();
    EXPECT_TRUE(add->isEnabled());
    ASSERT_TRUE(add->readinessAnimation());
    EXPECT_EQ(add->readinessAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(add->readinessAnimation()->duration(), 140);
    // Sets the animation's clock by hand, 70 of 140 ms, so the half-way value does not depend on
    // how fast the test runs. A linear course would give exactly 0.5 here and fail the check.
    add->readinessAnimation()->setCurrentTime(70);
    EXPECT_GT(add->readiness(), 0.5) << "eases out: more than half way at half time";
    EXPECT_LT(add->readiness(), 1);
    add->readinessAnimation()->setCurrentTime(140);
    EXPECT_DOUBLE_EQ(add->readiness(), 1);
    EXPECT_TRUE(nearColour(add->fillColour(), blue));
    EXPECT_TRUE(nearColour(add->labelColour(), Qt::white));
    const QImage picture = add->grab().toImage();
    // Samples near the left edge at half height, where the fill shows and the label does not.
    EXPECT_TRUE(nearColour(picture.pixelColor(4, picture.height() / 2), blue)) << "drawn blue";

    // Has to be set before the draft loses its target, since the change that follows is the one
    // that must skip the animation.
    sim().systemSettings().setReduceMotion(true);
    model->clearDraftTarget();
    sim().settle();
    EXPECT_FALSE(add->isEnabled());
    EXPECT_DOUBLE_EQ(add->readiness(), 0) << "at once";
    EXPECT_NE(add->readinessAnimation()->state(), QAbstractAnimation::Running);
}

TEST_F(EditorPageViewTest, TheNewRemapRowAddsARemapThatBecomesARecentSelectableRow) {
    show();
    auto* add = page->list()->widgetFor("draft")->findChild<QPushButton*>("addRemap");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), "Enter both shortcuts to add a remap.");
    auto draftFields = keyFields("draft");
    ASSERT_EQ(draftFields.size(), 2u);
    auto expectFieldLabels = [&](const char* when) {
        // Checked once with empty fields and once with both keys set: the tool tip and the
        // accessible name say what a field is for and must not turn into the key it holds.
        for (auto [field, label] : {std::pair{draftFields[0], "Kestrune shortcut"}, std::pair{draftFields[1], "Lightroom shortcut"}}) {
            EXPECT_EQ(field->toolTip(), label) << when;
            EXPECT_EQ(field->accessibleName(), label) << when;
        }
    };
    expectFieldLabels("empty");
    model->setDraftSource(kPageSource);
    model->setDraftTarget(kPageTarget);
    sim().settle();
    expectFieldLabels("with both keys");
    EXPECT_TRUE(add->isEnabled());
    auto* note = page->list()->widgetFor("draft")->findChild<QLineEdit*>();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isEnabled());
    EXPECT_FALSE(ShortcutFieldHint::of(note));
    // While the key is to go to a Lightroom command, the description cannot be typed and says why.
    model->draftNote = "typed";
    // Choosing a command locks the description but leaves draftNote alone, so the text is there
    // again once the choice is taken back, and it ends up in the stored remap.
    model->draftChoice = DraftAssignment::command("crop");
    sim().settle();
    EXPECT_FALSE(note->isEnabled());
    ASSERT_TRUE(ShortcutFieldHint::of(note));
    EXPECT_EQ(ShortcutFieldHint::of(note)->message(), "Lightroom sets the name of this command.");
    model->draftChoice = std::nullopt;
    sim().settle();
    EXPECT_EQ(note->text(), "typed") << "the description is kept";
    QTest::mouseClick(add, Qt::LeftButton);
    sim().settle();
    ASSERT_EQ(stored().remaps.size(), 1u);
    const auto added = stored().remaps.front();
    EXPECT_EQ(added.source, kPageSource);
    EXPECT_EQ(added.note, "typed");

    // The new remap heads the recent changes, tinted as the newest; a click selects a row.
    const std::string recentID = ShortcutListItem{ShortcutListItem::Recent{RecentShortcut::remap(added.id)}}.id();
    auto* recentRow = page->list()->widgetFor(recentID);
    ASSERT_TRUE(recentRow);
    auto* remapRow = page->list()->widgetFor("remap:" + added.id.string());
    ASSERT_TRUE(remapRow);
    // Clicks 2 pixels below the row's top edge, so that the click lands on the row itself and not
    // on a key field or button inside it.
    QTest::mouseClick(remapRow, Qt::LeftButton, {}, QPoint(remapRow->width() / 2, 2));
    EXPECT_EQ(model->selectedRow.get(), "remap:" + added.id.string());
}

TEST_F(EditorPageViewTest, TheKeyboardReachesTheControlsAndStartsAKeyField) {
    auto mine = testing::remap(kPageSource, kPageTarget);
    storeState({}, {mine});
    show();
    page->searchBox()->field()->setFocus();
    std::vector<QWidget*> reached;
    // Each Tab goes to whichever widget has the focus at that moment, and 30 steps are enough to
    // pass the end of the chain and come round to controls that stand before the search box.
    for (int step = 0; step < 30; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    auto reaches = [&](QWidget* widget) { return std::find(reached.begin(), reached.end(), widget) != reached.end(); };
    EXPECT_TRUE(reaches(page->configuredSegment()));
    EXPECT_TRUE(reaches(page->allSegment()));
    EXPECT_TRUE(reaches(page->filterButton()));
    EXPECT_TRUE(reaches(page->moreButton()));
    EXPECT_TRUE(reaches(page->undoButton())) << "storing the remap made an undo step";
    EXPECT_FALSE(reaches(page->redoButton())) << "a disabled button is passed over";
    EXPECT_TRUE(reaches(page->presetBar()->presetButton())) << "the chain comes round again";
    const std::string rowID = "remap:" + mine.id.string();
    auto fields = keyFields(rowID);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_TRUE(reaches(fields[0]->recorderButton()));
    EXPECT_TRUE(reaches(inRow<ShortcutRowActions::View>(rowID)->powerSwitch()));

    // Space starts recording; Escape cancels it and nothing changes.
    auto* recorder = fields[0]->recorderButton();
    recorder->setFocus();
    QTest::keyClick(recorder, Qt::Key_Space);
    sim().settle();
    EXPECT_TRUE(recorder->isRecording());
    // Escape is sent to the local event monitors rather than to the button, because that is where
    // a running recording listens for keys.
    auto escape = LocalEvent::typed(sim().keyboardInputSources(), 53, 0, &window);
    platform().application.localEventMonitors().dispatch(escape);
    sim().settle();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(stored().remaps.front(), mine);
}

TEST_F(EditorPageViewTest, TheHintBannerTheRevealAndTheMoreMenu) {
    model->selectFilter(KeyboardAssignmentsModel::Filter::mine);
    show();
    // A reveal scrolls the row to the middle in 0.3 s, also under reduce motion, then clears.
    sim().systemSettings().setReduceMotion(true);
    // A page only 300 high makes the list longer than its view, so that revealing a row really has
    // to scroll.
    page->resize(820, 300);
    sim().settle();
    model->revealTarget = std::string("fixed:fullSync");
    sim().settle();
    EXPECT_TRUE(model->revealTarget.get()) << "still scrolling";
    sim().advance(0.3);
    EXPECT_FALSE(model->revealTarget.get());
    auto* list = page->list();
    const int middle = list->verticalScrollBar()->value() + list->viewport()->height() / 2;
    const int top = list->offsetOf("fixed:fullSync");
    // A row near the end cannot reach the middle, because the list stops at its maximum. In that
    // case the test only asks that the row does not start above the visible part.
    if (list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum()) {
        EXPECT_NEAR(middle, top + 18, 1);
    } else {
        EXPECT_GE(top, list->verticalScrollBar()->value());
    }
    // The target is cleared without advancing the clock, so nothing waits for a scroll that will
    // never take place.
    model->revealTarget = std::string("command:no-such-row");
    sim().settle();
    EXPECT_FALSE(model->revealTarget.get()) << "an unknown row scrolls nowhere and is cleared";

    // "Reset Keyboard Shortcuts…" asks on the next turn.
    QTest::mouseClick(page->moreButton(), Qt::LeftButton);
    ASSERT_FALSE(sim().menus().popUps().empty());
    auto menu = sim().menus().popUps().back().menu;
    ASSERT_TRUE(sim().menus().choose(*menu, ShortcutMoreButton::kResetItem));
    sim().settle();
    EXPECT_EQ(sheetTitle(), "Reset keyboard shortcuts?");
}

// A search lists its results from the top, its best match first in view, wherever the list stood
// before; so does every new query typed after it.
TEST_F(EditorPageViewTest, ANewSearchShowsItsResultsFromTheTop) {
    model->selectFilter(KeyboardAssignmentsModel::Filter::mine);
    show();
    page->resize(820, 300);
    sim().settle();
    auto* bar = page->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the configured list scrolls";
    // Starts each query from the far end; at position 0 the list could pass without having moved
    // at all.
    bar->setValue(bar->maximum());
    sim().settle();
    page->searchBox()->field()->setFocus();
    // The first query narrows the list and the second, a single letter, replaces it with other
    // results, so the jump to the top is seen both from the full list and from an earlier search.
    for (const char* query : {"next photo", "e"}) {
        SCOPED_TRACE(query);
        const int before = bar->value();
        ASSERT_GT(before, 0);
        page->searchBox()->field()->selectAll();
        QTest::keyClicks(page->searchBox()->field(), query);
        sim().settle();
        ASSERT_EQ(model->search(), query);
        // If the results fitted into the view, the position would be 0 anyway and the next check
        // would prove nothing.
        ASSERT_GT(bar->maximum(), 0) << "the results are longer than the view";
        EXPECT_EQ(bar->value(), 0);
        ASSERT_FALSE(page->list()->rows().empty());
        const std::string first = page->list()->rows().front().id;
        QWidget* shown = page->list()->widgetFor(first);
        ASSERT_TRUE(shown) << first;
        // Compares the place on the screen as well as the scroll value, since a row's widget could
        // still stand where an earlier layout had put it.
        EXPECT_EQ(shown->mapTo(page->list()->viewport(), QPoint(0, 0)).y(), 0) << first;
        bar->setValue(bar->maximum());
        sim().settle();
    }
}

TEST_F(EditorPageViewTest, HoldAndBrushRowsSwitchAndExplain) {
    model->selectFilter(KeyboardAssignmentsModel::Filter::mine);
    show();
    auto* actions = inRow<ShortcutRowActions::View>("tool:size");
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->powerSwitch());
    EXPECT_FALSE(actions->trashButton()) << "a hold row cannot be removed";
    QTest::mouseClick(actions->powerSwitch(), Qt::LeftButton);
    sim().settle();
    // The setting is off to begin with, so one click must turn it on, in the defaults and on the
    // switch alike.
    EXPECT_TRUE(defaults().boolean("brushSizeScrubEnabled"));
    EXPECT_TRUE(actions->powerSwitch()->isOn());

    // The empty Lightroom keycap of a hold row explains itself.
    auto* row = page->list()->widgetFor("tool:exposure");
    ASSERT_TRUE(row);
    bool explained = false;
    // The row holds more than one keycap, so the right one is picked by its hint. The flag makes
    // the test fail if none matches, instead of passing over an empty loop.
    for (auto* keycap : allInRow<ShortcutKeycap>("tool:exposure")) {
        if (keycap->hint() != "This Kestrune tool has no default Lightroom shortcut.") continue;
        QTest::mouseClick(keycap, Qt::LeftButton);
        explained = true;
    }
    ASSERT_TRUE(explained);
    sim().settle();
    EXPECT_EQ(model->activeHint(), "This Kestrune tool has no default Lightroom shortcut.");
}

TEST_F(EditorPageViewTest, AToolRowIsChosenByItsIdAndAnyOtherIdIsTheBrushFeatherRow) {
    struct Case {
        const char* id;
        const char* title;
        const char* switchKey;  // the setting its switch writes; none for a hold correction
    };
    // Ids are compared exactly and with their case, so "Exposure" is not the exposure row. It
    // falls through to the brush feather row, as do an unknown id and an empty one.
    const Case cases[] = {
        {"exposure", "Exposure with pointer movement", nullptr},
        {"wb", "White balance with pointer movement", nullptr},
        {"cropHold", "Straighten", nullptr},
        {"size", "Brush size", "brushSizeScrubEnabled"},
        {"feather", "Brush feather", "brushFeatherScrubEnabled"},
        {"sharpen", "Brush feather", "brushFeatherScrubEnabled"},
        {"Exposure", "Brush feather", "brushFeatherScrubEnabled"},
        {"", "Brush feather", "brushFeatherScrubEnabled"},
    };
    ShortcutEditorRows rows(model);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Both settings start out absent for every case. Otherwise the feather switch, turned on
        // by one case, would be turned off by the click in the next.
        defaults().remove("brushSizeScrubEnabled");
        defaults().remove("brushFeatherScrubEnabled");
        // Made straight from the row factory, without the list. The window is the parent, but the
        // pointer owns the row and deletes it at the end of each turn, and Qt then drops it from
        // the parent's children.
        std::unique_ptr<ShortcutRowWidget> row(rows.make(ShortcutListItem{ShortcutListItem::Hold{c.id, std::nullopt}}, &window));
        ASSERT_TRUE(row);
        auto* title = row->findChild<QLabel*>("title");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->toolTip().toStdString(), c.title);
        if (!c.switchKey) continue;
        ShortcutRowActions::View* actions = nullptr;
        // The row is not in the list, so inRow() cannot find it and the search by C++ type is
        // repeated here.
        for (auto* child : row->findChildren<QWidget*>()) {
            if (auto* view = dynamic_cast<ShortcutRowActions::View*>(child)) actions = view;
        }
        ASSERT_TRUE(actions && actions->powerSwitch());
        QTest::mouseClick(actions->powerSwitch(), Qt::LeftButton);
        sim().settle();
        EXPECT_TRUE(defaults().boolean(c.switchKey)) << c.switchKey;
        const char* other = std::string(c.switchKey) == "brushSizeScrubEnabled" ? "brushFeatherScrubEnabled" : "brushSizeScrubEnabled";
        EXPECT_FALSE(defaults().boolean(other)) << "only its own switch is written";
    }
}

TEST_F(EditorPageViewTest, ShowingThePageStartsAVisitAndHidingItEndsIt) {
    show();
    model->selectedRow = std::string("command:crop");
    model->setActiveHint(std::string("A hint"));
    page->hide();
    sim().settle();
    EXPECT_FALSE(model->selectedRow.get()) << "hiding the page ends the visit";
    EXPECT_FALSE(model->activeHint());

    // Written while the page is hidden, so the model must still lack the key until the next visit
    // begins.
    ShortcutStoreState state;
    state.commands = {{"crop", kPageTarget}};
    store(state);
    sim().settle();
    EXPECT_FALSE(model->bindings.get().count("crop")) << "nothing reads the stored keys while the page is away";
    // Only the page was hidden and the window is still open, so the page is shown directly and not
    // through the fixture's show().
    page->show();
    sim().settle();
    EXPECT_EQ(model->bindings.get().count("crop"), 1u) << "showing the page reads them again";
}

// The list keeps a row's widget by its id across refreshes; a section heading keeps its id when a
// new search moves it to the top (less room above it) or below another section (more room), so a
// kept heading laid out for its old place would be cut or pushed off its text.
TEST_F(EditorPageViewTest, AHeadingThatChangesPlaceBetweenSearchesIsLaidOutForItsNewPlace) {
    show();
    // Looks the heading up afresh after each search and gives null when its row has no widget in
    // view.
    auto heading = [this] {
        auto* row = page->list()->widgetFor("label:Commands");
        return row ? row->findChild<QLabel*>() : nullptr;
    };
    struct Step {
        const char* search;
        int rowTop;    // where the heading's row stands in the list
        int textTop;   // where its text starts inside the row
    };
    // A key lists the commands under a heading after the keys; a word lists them first.
    for (const Step& step : {Step{"\u2318K", -1, 18}, Step{"Brush", 0, 9}, Step{"\u2318K", -1, 18}}) {
        SCOPED_TRACE(step.search);
        model->setSearch(step.search);
        sim().settle();
        const int rowTop = page->list()->offsetOf("label:Commands");
        if (step.rowTop >= 0) {
            EXPECT_EQ(rowTop, step.rowTop);
        }
        QLabel* label = heading();
        ASSERT_TRUE(label) << "the heading is in view";
        // Delivers the pending layout requests now, so that the position and height read below are
        // those of the new layout.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(label->y(), step.textTop);
        // A heading that kept the smaller row of its old place would be lower than its text needs,
        // and so cut off.
        EXPECT_GE(label->height(), label->sizeHint().height());
        renderPage(page, std::string("page-search-heading-") + (step.rowTop == 0 ? "first" : "after-keys"));
    }
}

TEST_F(EditorPageViewTest, PagesRenderInLightAndDark) {
    auto mine = testing::remap(kPageSource, kPageTarget);
    // Shares its source, ⌃K, with the remap before it but has another target; this is what brings
    // up the clash badge.
    auto twin = testing::remap(kPageSource, key(3, kCommand, "F"));
    auto off = testing::remap(key(4, kCommand, "H"), key(5, kCommand, "G"), false);
    off.note = std::string(120, 'n');
    storeState({}, {mine, twin, off});
    show();
    // The clash badge names the other owner.
    auto* badge = page->list()->widgetFor("remap:" + mine.id.string())->findChild<QToolButton*>("clashBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->accessibleName(), "Key conflict");
    // A long note stays on one line with the whole text as its tool tip.
    auto* note = page->list()->widgetFor("remap:" + off.id.string())->findChild<QLineEdit*>();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->toolTip().toStdString(), std::string(120, 'n'));

    for (bool dark : {false, true}) {
        window.setPalette(dark ? darkPalette() : QPalette());
        const std::string look = dark ? "dark" : "light";
        model->selectFilter(KeyboardAssignmentsModel::Filter::all);
        sim().settle();
        renderPage(page, "page-browse-" + look);
        model->showHint("Turn on this assignment to edit it.");
        sim().settle();
        renderPage(page, "page-hint-" + look);
        model->setActiveHint(std::nullopt);
        model->setRule(ShortcutRule::all());
        model->setSort(ShortcutSort::name);
        sim().settle();
        renderPage(page, "page-filter-" + look);
        // Sorting, hint and search are put back as the pass goes on, so the dark pass starts from
        // the same browsing view as the light one.
        model->setSort(ShortcutSort::group);
        model->setSearch("Brush");
        sim().settle();
        renderPage(page, "page-search-" + look);
        model->setSearch("\u2318K");  // a key: its matches, the keys and the commands, each under its heading
        sim().settle();
        renderPage(page, "page-search-key-" + look);
        model->setSearch("");
        sim().settle();
    }
    EXPECT_TRUE(page->list()->widgetFor("remap:" + off.id.string()));
}

// The page, at the size the settings window gives it, beside a running Lightroom whose menus it
// has read in Lightroom's interface language, with a key of the user's on every menu command that
// may be offered, so that the list holds Lightroom's menu commands beside the documented ones.
class EditorPageBesideLightroomTest : public EditorPageViewTest, public ::testing::WithParamInterface<std::string> {
protected:
    EditorPageBesideLightroomTest() {
        window.resize(KestruneSettingsWindow::kContentWidth, KestruneSettingsWindow::kContentHeight);
        page->setGeometry(0, 0, KestruneSettingsWindow::kContentWidth, KestruneSettingsWindow::kContentHeight);
        sim().session().setTrusted(true, false);
        sim().lightroom().install("14.1", {"en", "de", "ru"});
        sim().lightroom().setModule("develop");
        sim().lightroom().setAppleLanguages(std::vector<std::string>{GetParam()});
        sim().lightroom().start(true);
        // Called by hand because the window is not shown yet. The loop below goes through the menu
        // commands in the catalogue, so they have to be there by then.
        model->pageShown();
        sim().settle();
        const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::uint16_t code = 0;
        for (const auto& command : NativeKeyboardMenuCatalog::shared().commands()) {
            if (!command.menuPath || !NativeKeyboardMenuEntry::isSelectablePath(*command.menuPath)) continue;
            // The key code goes up by one for each command that is kept, while the letter starts
            // over after 26: code 27 is labelled B again but is still a key of its own.
            const RecordedShortcut shortcut = key(code, kCommand | testing::kOption | kControl, std::string(1, letters[code % 26]));
            KeyboardAssignments::save(shortcut, command.id, defaults());
            ++code;
        }
        // The shortcuts were saved straight to the defaults, past the model, so it has to read
        // them again.
        model->refreshAssignments();
        sim().settle();
    }
    // The listed command that stands for Lightroom's menu item at `path`.
    const KeyboardCommand* listedMenuCommand(const std::vector<std::string>& path) {
        // Compares the whole path, so an item of the same name in another menu does not match. A
        // command without a menu path never equals a path.
        for (const auto& command : model->catalog.get()) {
            if (command.menuPath == path) return &command;
        }
        return nullptr;
    }
    // Checks the whole list, one view's height at a time from its top to its end.
    void renderWholeList(const std::string& name) {
        auto* bar = page->list()->verticalScrollBar();
        bar->setValue(0);
        sim().settle();
        for (int part = 0;; ++part) {
            renderPage(page, name + "-" + std::to_string(part));
            if (bar->value() >= bar->maximum()) break;
            bar->setValue(bar->value() + page->list()->viewport()->height());
            sim().settle();
        }
    }
};

// Lightroom's menu commands are listed under the titles of the documented commands they stand
// for (Lightroom's own title is the text the search also finds), and every row of every view of
// the list fits in both appearances, whatever language Lightroom's menus are in.
TEST_P(EditorPageBesideLightroomTest, ListsLightroomsMenuCommandsWholeInBothAppearances) {
    ASSERT_EQ(sim().lightroom().interfaceLanguage(), GetParam());
    const std::map<std::string, std::vector<std::string>> undoPaths = {
        {"en", {"Edit", "Undo Crop"}}, {"de", {"Bearbeiten", "Rückgängig Crop"}}, {"ru", {"Правка", "Отменить Crop"}}};
    const KeyboardCommand* undo = listedMenuCommand(undoPaths.at(GetParam()));
    ASSERT_TRUE(undo) << "Lightroom's Undo item is listed";
    model->selectFilter(KeyboardAssignmentsModel::Filter::mine);
    show();
    const std::string undoRow = "command:" + undo->id;
    // Scrolls the row to the middle first, as it would otherwise have no widget to look up. Its
    // title is the English "Undo" in all three languages, without the name of the last action that
    // Lightroom's own item carries.
    ASSERT_TRUE(page->list()->centre(undoRow));
    sim().settle();
    ASSERT_TRUE(page->list()->widgetFor(undoRow));
    auto* title = page->list()->widgetFor(undoRow)->findChild<QLabel*>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Undo");

    const std::string language = GetParam();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        window.setPalette(dark ? darkPalette() : QPalette());
        const std::string look = std::string(dark ? "dark" : "light") + "-" + language;
        model->selectFilter(KeyboardAssignmentsModel::Filter::mine);
        sim().settle();
        renderWholeList("page-lightroom-configured-" + look);
        model->selectFilter(KeyboardAssignmentsModel::Filter::all);
        std::map<std::string, int> limits{{KeyboardAssignmentsModel::kFilterScope, 1000}};
        // The function needs its namespace here, because the label named title above hides it.
        // Limits of 1000 and the open groups below let the list show its rows in full, so that
        // each can be checked for fit.
        for (CommandGroup group : kAllCommandGroups) limits[std::string(kestrune::title(group))] = 1000;
        model->groupLimits = limits;
        model->expandedGroups = std::set<CommandGroup>(kAllCommandGroups.begin(), kAllCommandGroups.end());
        sim().settle();
        renderWholeList("page-lightroom-groups-" + look);
        // Lightroom's own word for the item finds it.
        const std::string& item = undoPaths.at(language).back();
        // Takes the first word of the item: "Undo Crop" gives "Undo". The position is counted in
        // bytes, but a space is a single byte in UTF-8, so the cut never splits a letter such as ü
        // or a Cyrillic one.
        model->setSearch(item.substr(0, item.find(' ')));
        sim().settle();
        EXPECT_TRUE(page->list()->widgetFor(undoRow)) << "found by " << model->search();
        renderPage(page, "page-lightroom-search-" + look);
        model->setSearch("");
    }
}

// Each value must also be a key of undoPaths, whose at() throws for a missing one, and should be
// among the languages that the fixture installs for Lightroom.
INSTANTIATE_TEST_SUITE_P(LightroomLanguages, EditorPageBesideLightroomTest, ::testing::Values("en", "de", "ru"));

}  // namespace
}  // namespace kestrune
