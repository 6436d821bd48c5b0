/*
 * Checks which focus positions count as allowed, blocked or unknown, and separately which window
 * titles pass for a catalog window. The fixture starts a simulated Lightroom; the tests move its
 * focus, alter its window or slow its replies, then query by process id and look at the answer,
 * the message count or the simulated time spent. Latency and responsiveness stay in force until
 * they are set again, so a test that goes on to something else has to reset them.
 */
#include "ObservationTest.hpp"

#include "Kestrune/Observation/CatalogWindowReadiness.hpp"
#include "Kestrune/Observation/LightroomInputFocus.hpp"

namespace kestrune {
namespace {

using FocusState = LightroomInputFocus::State;

class LightroomInputFocusTest : public testing::ObservationTest {
protected:
    LightroomInputFocusTest() { lightroom().start(); }
    FocusState query() { return LightroomInputFocus::query(lightroom().pid()); }
};

TEST_F(LightroomInputFocusTest, AnswersForEveryPlaceTheFocusCanRest) {
    struct Case {
        LightroomFocus focus;
        int depth;
        FocusState expected;
        const char* name;
    };
    // The depth matters for the nested focus: the window is still reached from seven levels below,
    // but not from eight, and then the answer is unknown and not allowed. A window without the
    // modal attribute is treated like one that reports itself not modal.
    const Case cases[] = {
        {LightroomFocus::canvas, 0, FocusState::allowed, "photo area"},
        {LightroomFocus::textField, 0, FocusState::blocked, "text field"},
        {LightroomFocus::textArea, 0, FocusState::blocked, "text area"},
        {LightroomFocus::comboBox, 0, FocusState::blocked, "combo box"},
        {LightroomFocus::sheet, 0, FocusState::blocked, "sheet"},
        {LightroomFocus::dialog, 0, FocusState::blocked, "dialog"},
        {LightroomFocus::systemDialog, 0, FocusState::blocked, "system dialog"},
        {LightroomFocus::modalWindow, 0, FocusState::blocked, "modal window"},
        {LightroomFocus::floatingWindow, 0, FocusState::allowed, "window reporting itself not modal"},
        {LightroomFocus::windowWithoutModal, 0, FocusState::allowed, "window without modal attribute"},
        {LightroomFocus::menu, 0, FocusState::blocked, "menu item"},
        {LightroomFocus::nested, 7, FocusState::allowed, "seven levels below the window"},
        {LightroomFocus::nested, 8, FocusState::unknown, "eight levels below the window"},
        {LightroomFocus::unreadableRole, 0, FocusState::unknown, "an element without readable role on the way"},
        {LightroomFocus::none, 0, FocusState::unknown, "no focused element"},
    };
    for (const auto& c : cases) {
        lightroom().setFocus(c.focus, c.depth);
        EXPECT_EQ(query(), c.expected) << c.name;
    }
}

TEST_F(LightroomInputFocusTest, StopsAtTheFirstBlockingElement) {
    lightroom().setFocus(LightroomFocus::textField);
    // Cleared after the focus is set, so the counts below cover the query alone.
    sim().accessibility().resetCounters();
    EXPECT_EQ(query(), FocusState::blocked);
    EXPECT_EQ(sim().accessibility().readCount(AXAttribute::parent), 0);
    EXPECT_EQ(sim().accessibility().messageCount(), 2);  // the focused element and its role
}

TEST_F(LightroomInputFocusTest, ReadsTheWindowsModalFlagAsANumber) {
    auto window = lightroom().mainWindowNode();
    window->set(AXAttribute::modal, 1);
    EXPECT_EQ(query(), FocusState::blocked);
    window->set(AXAttribute::modal, 0.0);
    EXPECT_EQ(query(), FocusState::allowed);
    // Only a number counts as the flag, so a text does not block. A failed read of this one
    // attribute does not block either, whereas an unreadable role makes the answer unknown.
    window->set(AXAttribute::modal, "yes");
    EXPECT_EQ(query(), FocusState::allowed);
    window->setError(AXAttribute::modal, kAXErrorCannotComplete);
    EXPECT_EQ(query(), FocusState::allowed);
}

TEST_F(LightroomInputFocusTest, ASlowLightroomGetsTheSecondPass) {
    // 6 ms a message: the focused element answers within the first pass's 8 ms, its role not
    // within 5 ms; the second pass waits up to 80 ms a message.
    lightroom().setLatency(0.006);
    sim().accessibility().resetCounters();
    double start = sim().clock().uptime();
    EXPECT_EQ(query(), FocusState::allowed);
    // First pass: the focused element, then a timed-out role read. Second pass: the focused
    // element, the photo area's role, subrole and parent, the window's role, subrole and modal flag.
    EXPECT_NEAR(sim().clock().uptime() - start, 0.006 + 0.005 + 7 * 0.006, 1e-6);

    // 4 ms a message over a deep chain: the first pass runs out of its 35 ms budget.
    lightroom().setLatency(0.004);
    lightroom().setFocus(LightroomFocus::nested, 7);
    // In 35 ms at most eight messages of 4 ms complete, fewer than seven levels need when each
    // costs at least a role and a parent read. The plain query below succeeds on the same chain
    // because of its second pass.
    EXPECT_EQ(LightroomInputFocus::query(lightroom().pid(), 0.008f, 0.005f, 0.035), FocusState::unknown);
    EXPECT_EQ(query(), FocusState::allowed);
}

TEST_F(LightroomInputFocusTest, ALightroomThatDoesNotAnswerIsUnknownWithinBothBudgets) {
    // At 70 ms a message, single replies fit the second pass's 80 ms limit, but the seven messages
    // of a full answer would take 0.49 s.
    const std::pair<double, bool> cases[] = {{0.0, false}, {0.07, true}};
    for (const auto& [latency, responding] : cases) {
        lightroom().setLatency(latency);
        lightroom().setResponding(responding);
        double start = sim().clock().uptime();
        EXPECT_EQ(query(), FocusState::unknown) << latency;
        // A message begun just before a budget ends may still run to its own limit, so the bound
        // is 0.035 + 0.005 s for the first pass and 0.2 + 0.08 s for the second, 0.32 s together.
        EXPECT_LE(sim().clock().uptime() - start, 0.035 + 0.005 + 0.2 + 0.08 + 1e-9) << latency;
    }
    // Back to prompt replies, so the last unknown is due to the process id alone.
    lightroom().setResponding(true);
    lightroom().setLatency(0);
    EXPECT_EQ(LightroomInputFocus::query(99999), FocusState::unknown) << "no such process";
}

TEST(CatalogWindowReadinessTest, RecognisesCatalogWindowTitles) {
    // A title passes with .lrcat in any letter case, or with a name that is not blank, a spaced
    // dash and the product name. After the product name only white space or another spaced dash
    // with text may follow, so "Classic - Develop" passes and "Classic Develop" does not. A
    // no-break space counts as blank.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"Lightroom Catalog-v13.lrcat - Adobe Photoshop Lightroom Classic - Develop", true},
        {"Photos.LRCAT", true},
        {"whatever .LrCat whatever", true},
        {"Photos - Adobe Photoshop Lightroom Classic", true},
        {"Photos - Adobe Photoshop Lightroom Classic - Library", true},
        {"Photos - Adobe Photoshop Lightroom Classic \u2014 Map", true},
        {"Photos - adobe photoshop LIGHTROOM classic", true},
        {"Photos \u2013 Adobe Photoshop Lightroom Classic", true},
        {"Photos \u2014 Adobe Photoshop Lightroom Classic - Develop", true},
        {"  Photos - Adobe Photoshop Lightroom Classic \n", true},
        {"Photos - Adobe Photoshop Lightroom Classic Develop", false},
        {"Photos - Adobe Photoshop Lightroom Classic-Develop", false},
        {"   - Adobe Photoshop Lightroom Classic", false},
        {"\u00A0 - Adobe Photoshop Lightroom Classic", false},
        {"Adobe Photoshop Lightroom Classic", false},
        {"Photos-Adobe Photoshop Lightroom Classic", false},
        {"Plug-in Manager", false},
        {"", false},
        {" \t", false},
        {std::nullopt, false},
    };
    for (const auto& [title, expected] : cases) {
        EXPECT_EQ(CatalogWindowReadiness::isCatalogTitle(title), expected) << title.value_or("<none>");
    }
}

}  // namespace
}  // namespace kestrune
