/*
 * Checks a scrolling list that has widgets only for the rows near its visible part and matches
 * them to rows by id. The fixture supplies the callback that makes a widget, counts its calls and
 * keeps the last visible range the list reported. Tests set rows, move the scroll bar, then ask
 * which ids have a widget and where it lies. Rows from listRows are 32 high, so row n starts at n
 * * 32.
 */
#include "Kestrune/ShortcutEditor/ShortcutListView.hpp"

#include "Support/PlatformTest.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace kestrune {
namespace {

std::vector<ShortcutListView::Row> listRows(int count, const std::string& prefix = "command:") {
    std::vector<ShortcutListView::Row> list;
    for (int i = 0; i < count; ++i) list.push_back({prefix + std::to_string(i), 32});
    return list;
}

class ListViewTest : public testing::PlatformTest {
protected:
    ListViewTest()
        : list([this](const ShortcutListView::Row& row, QWidget* parent) -> QWidget* {
              ++made;
              if (row.id == "command:5") return new QLineEdit(parent);  // a field that can hold the focus
              return new QLabel(QString::fromStdString(row.id), parent);
          }) {
        list.resize(400, 320);
        list.onScrolled([this](double top, double bottom) { visible = {top, bottom}; });
        list.show();
    }
    // Declared before made, which is set to 0 only after the list is built; a widget made inside
    // the list's constructor would not be counted.
    ShortcutListView list;
    int made = 0;
    std::pair<double, double> visible;
};

TEST_F(ListViewTest, OnlyRowsInViewGetWidgets) {
    list.setRows(listRows(600));
    // The extra one covers a row that is cut off at the edge: a viewport 320 high gives 320 / 32 +
    // 1 = 11 rows. The bound below then allows kMargin more rows on each side.
    const auto inView = std::size_t(list.viewport()->height() / 32 + 1);
    EXPECT_LE(list.liveWidgets().size(), inView + 2 * ShortcutListView::kMargin);
    EXPECT_TRUE(list.widgetFor("command:0"));
    EXPECT_FALSE(list.widgetFor("command:300"));
    // The inner widget is as tall as all the rows together, 19200, so the scroll bar covers the
    // whole list although few rows have a widget.
    EXPECT_EQ(list.widget()->height(), 600 * 32);

    list.verticalScrollBar()->setValue(300 * 32);
    EXPECT_TRUE(list.widgetFor("command:300"));
    EXPECT_FALSE(list.widgetFor("command:0"));
    EXPECT_LE(list.liveWidgets().size(), inView + 2 * ShortcutListView::kMargin + 1);
    EXPECT_EQ(visible.first, 300 * 32) << "every scroll step reports the visible part";
    EXPECT_EQ(visible.second, 300 * 32 + list.viewport()->height());
}

TEST_F(ListViewTest, ARefreshKeepsEachRowsWidgetByItsId) {
    list.setRows(listRows(20));
    QWidget* third = list.widgetFor("command:3");
    ASSERT_TRUE(third);
    const int before = made;
    auto next = listRows(20);
    // Row 3 started at 96. With row 1 gone and a label 28 high on top, it starts at 28 + 32 + 32 =
    // 92, so the kept widget has to move.
    next.erase(next.begin() + 1);  // a row above it goes
    next.insert(next.begin(), {"label:Custom remaps", 28});
    list.setRows(next);
    EXPECT_EQ(list.widgetFor("command:3"), third) << "the same widget, moved";
    EXPECT_EQ(third->y(), list.offsetOf("command:3"));
    EXPECT_FALSE(list.widgetFor("command:1"));
    EXPECT_GT(made, before) << "only the new rows are made";
    EXPECT_EQ(list.offsetOf("nothing"), -1);
}

TEST_F(ListViewTest, AFocusedRowSurvivesScrollingOutOfViewAndCentringFindsRows) {
    list.setRows(listRows(600));
    QWidget* field = list.widgetFor("command:5");
    ASSERT_TRUE(field);
    // Qt gives a widget the keyboard focus only in the active window, so the window is activated
    // before setFocus.
    QApplication::setActiveWindow(&list);
    field->setFocus();
    list.verticalScrollBar()->setValue(200 * 32);
    EXPECT_EQ(list.widgetFor("command:5"), field) << "a recording key field keeps its recorder";

    EXPECT_TRUE(list.centre("command:400"));
    // Half of the 32 high row is added to its top: 400 * 32 + 16 = 12816. The check allows a
    // difference of 1 because halving the viewport height can round.
    const int middle = list.offsetOf("command:400") + 16;
    EXPECT_NEAR(list.verticalScrollBar()->value() + list.viewport()->height() / 2, middle, 1);
    EXPECT_FALSE(list.centre("command:9999"));
}

}  // namespace
}  // namespace kestrune
