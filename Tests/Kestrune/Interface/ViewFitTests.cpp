// The fit check every rendered view goes through: what it calls cut off, and what it leaves alone.
#include "Kestrune/Interface/OverlayScrollBar.hpp"
#include "Support/ViewFit.hpp"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Puts one problem on each line for the failure messages; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const auto& problem : problems) all += problem + "\n";
    return all;
}

TEST(ViewFitTest, NamesTextsThatDoNotFitAndLeavesWrappedAndElidedOnesAlone) {
    const QString sentence = "Kestrune is not running in Lightroom yet, so nothing it does can reach the Develop module.";
    // Each case fills an empty view of 400 by 300 and names part of the single problem it should
    // cause. Most faulty layouts have a sound counterpart in the table, so the check is held to
    // both finding the fault and staying quiet without it.
    struct Case {
        const char* name;
        std::function<void(QWidget&)> build;
        const char* expected;  // a part of the one problem expected, or empty for none
    };
    const Case cases[] = {
        {"a label narrower than its text",
         [&](QWidget& view) { (new QLabel(sentence, &view))->setGeometry(0, 0, 120, 30); }, "needs"},
        {"a wrapped label tall enough", [&](QWidget& view) {
             auto* label = new QLabel(sentence, &view);
             label->setWordWrap(true);
             // Exactly the height the wrapped text asks for at this width, so the limit itself
             // counts as fitting. The next case takes 10 pixels away.
             label->setGeometry(0, 0, 160, label->heightForWidth(160));
         }, ""},
        {"a wrapped label cut at the bottom", [&](QWidget& view) {
             auto* label = new QLabel(sentence, &view);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 160, label->heightForWidth(160) - 10);
         }, "wraps to"},
        {"a label elided on purpose", [&](QWidget& view) {
             auto* label = new QLabel(sentence, &view);
             // The same text and width as in the first case; only this property makes the cut
             // acceptable.
             label->setProperty("elidesText", true);
             label->setGeometry(0, 0, 120, 30);
         }, ""},
        {"a label 0 px wide", [&](QWidget& view) { (new QLabel("Switch Kestrune on", &view))->setGeometry(0, 0, 0, 20); },
         "is laid out 0×20"},
        {"a label its parent cuts", [&](QWidget& view) {
             // The label has room enough for itself, but it reaches from -8 to 22 in a box 10
             // high, so only 10 of its 30 rows can be seen.
             auto* box = new QWidget(&view);
             box->setGeometry(0, 0, 400, 10);
             (new QLabel("Commands", box))->setGeometry(0, -8, 200, 30);
         }, "inside its parents"},
        {"a button narrower than its title",
         [&](QWidget& view) { (new QPushButton("Open Accessibility Settings\u2026", &view))->setGeometry(0, 0, 80, 30); },
         "needs"},
        {"a placeholder cut by its field", [&](QWidget& view) {
             auto* field = new QLineEdit(&view);
             field->setPlaceholderText("Search by key or command\u2026");
             field->setGeometry(0, 0, 90, 24);
         }, "needs"},
        {"a hidden label", [&](QWidget& view) {
             // Far too small for its text, yet nobody sees it. No tool tip holds the text either,
             // which sets it apart from the last case.
             auto* label = new QLabel(sentence, &view);
             label->setGeometry(0, 0, 10, 10);
             label->hide();
         }, ""},
        {"a label cut short though its whole text fits", [&](QWidget& view) {
             auto* label = new QLabel(&view);
             label->setGeometry(0, 0, 400, 30);
             // The text is shortened to 120 although the label is 400 wide. The label's own text
             // does fit, so the fault shows only by comparing it with the whole text in the tool
             // tip.
             label->setText(label->fontMetrics().elidedText("Exposure with pointer movement", Qt::ElideRight, 120));
             label->setToolTip("Exposure with pointer movement");
         }, "is cut short though its whole text"},
        {"a name cut in its middle inside a row whose tool tip holds it", [&](QWidget& view) {
             auto* row = new QWidget(&view);
             row->setGeometry(0, 0, 400, 30);
             // Here the tool tip belongs to the row and not to the label, so the whole text has to
             // be looked for in the parent too. The ellipsis stands in the middle, with the name's
             // start and end on either side.
             row->setToolTip("holiday-pictures-from-the-coast-2026.jpg");
             auto* label = new QLabel(row);
             label->setGeometry(0, 0, 400, 30);
             label->setText(label->fontMetrics().elidedText(row->toolTip(), Qt::ElideMiddle, 90));
         }, "is cut short though its whole text"},
        {"a label cut short to its box", [&](QWidget& view) {
             auto* label = new QLabel(&view);
             label->setGeometry(0, 0, 120, 30);
             // Shortened to the 120 the label really has, so the cut is needed and nothing is
             // reported.
             label->setText(label->fontMetrics().elidedText(sentence, Qt::ElideRight, 120));
             label->setToolTip(sentence);
         }, ""},
        // A popover or tip is a window of its own, placed away from the view that shows it.
        {"a popover's wrapped label cut at the bottom", [&](QWidget& view) {
             auto* popover = new QFrame(&view, Qt::Popup);
             popover->setGeometry(600, 500, 200, 60);
             auto* label = new QLabel(sentence, popover);
             label->setWordWrap(true);
             label->setGeometry(10, 10, 180, label->heightForWidth(180) - 10);
             // A child that is a window of its own starts hidden and is not shown along with its
             // parent, so it needs its own show().
             popover->show();
         }, "wraps to"},
        {"a tip's label whole inside it", [&](QWidget& view) {
             auto* tip = new QFrame(&view, Qt::ToolTip);
             tip->setGeometry(600, 500, 200, 40);
             (new QLabel("Keyboard presets", tip))->setGeometry(10, 10, 180, 20);
             tip->show();
         }, ""},
        {"a label hidden while its text is a tool tip", [&](QWidget& view) {
             // The hidden label and the view's tool tip hold the same sentence, so the text can be
             // read only by hovering. That is reported, unlike a plain hidden label.
             view.setToolTip(sentence);
             auto* label = new QLabel(sentence, &view);
             label->setGeometry(0, 0, 400, 30);
             label->hide();
         }, "is hidden, its text shown only as the tool tip"},
    };
    for (const Case& c : cases) {
        // A new view for each case keeps problems from carrying over. It owns the widgets built
        // into it and deletes them at the end of the round.
        QWidget view;
        view.resize(400, 300);
        c.build(view);
        const auto problems = testing::viewFitProblems(view);
        if (*c.expected) {
            // Asserted before problems[0] is read, and exactly one, so a second, unexpected
            // problem fails the case too.
            ASSERT_EQ(problems.size(), 1u) << c.name << "\n" << joined(problems);
            EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.name << ": " << problems[0];
        } else {
            EXPECT_TRUE(problems.empty()) << c.name << "\n" << joined(problems);
        }
    }
}

// One scroll area goes through four states in order, each step building on the one before: the
// toolkit's bar, the overlay bar in step with its content, content moved away from the bar, and a
// bar that runs the wrong way.
TEST(ViewFitTest, AScrollBarMustShowWhereItsContentStands) {
    // True only if the sole problem contains the part, so each state must show its own fault and
    // no other.
    const auto mentions = [](const std::vector<std::string>& problems, const std::string& part) {
        return problems.size() == 1 && problems[0].find(part) != std::string::npos;
    };
    QWidget view;
    view.resize(300, 200);
    auto* layout = new QVBoxLayout(&view);
    auto* scroll = new QScrollArea(&view);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    // Taller than the 200 of the view, so there is a range to scroll and the value 120 used below
    // lies within it.
    content->setMinimumHeight(900);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    view.show();
    // The toolkit's own bar in this palette: a knob in the window's colour on a darker track.
    EXPECT_TRUE(mentions(testing::viewFitProblems(view), "stands out less than the track"))
        << joined(testing::viewFitProblems(view));

    // The scroll area passes the old bar's range and value on to the new one and deletes the old
    // bar, so verticalScrollBar() has to be asked for again afterwards.
    scroll->setVerticalScrollBar(new OverlayScrollBar(scroll));
    scroll->verticalScrollBar()->setValue(120);
    EXPECT_TRUE(testing::viewFitProblems(view).empty()) << joined(testing::viewFitProblems(view));

    // Moving the widget directly does not tell the bar, which stays at 120 while the content is at
    // 0.
    content->move(0, 0);  // the page shows its top while the bar stands lower
    EXPECT_TRUE(mentions(testing::viewFitProblems(view), "vertical bar stands at 120"))
        << joined(testing::viewFitProblems(view));

    // Puts the content back in step with the bar at 120 first, so that the inverted direction is
    // the only fault left.
    content->move(0, -120);
    scroll->verticalScrollBar()->setInvertedAppearance(true);
    EXPECT_TRUE(mentions(testing::viewFitProblems(view), "runs backwards")) << joined(testing::viewFitProblems(view));
}

}  // namespace
}  // namespace kestrune
