/*
 * Drives the first start tour's controller through a simulated platform and checks which card
 * appears, where, and when the tour ends. One fixture hands the controller a recording presenter,
 * so its tests read back the calls made to it; the other leaves the controller its own presenter
 * and inspects the real panel, card view and animations. Both replace parts of the controller's
 * environment with lambdas over fixture fields, so a test changes a field and then calls tick() or
 * restart() to let the controller see it. Time moves when a test advances or settles the
 * simulation or sets an animation's time.
 */
#include "Kestrune/Tour/FirstStartTourController.hpp"
#include "Kestrune/Tour/PanelTourPresenter.hpp"
#include "Kestrune/Tour/TourIllustration.hpp"
#include "Kestrune/Tour/TourVariantPicker.hpp"
#include "Support/PlatformTest.hpp"
#include "Support/ViewFit.hpp"

#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QTextBrowser>

namespace kestrune {
namespace {

using Picture = FirstStartTour::Picture;

// Records what the controller shows and keeps the card's actions.
class RecordingPresenter final : public TourPresenting {
public:
    // One show() call, copied field by field, so that a test can still read it after later cards
    // have been shown.
    struct Shown {
        std::string title;
        int index;
        int count;
        int startVariant;
        std::optional<Rect> widget;
    };
    // Appends instead of replacing, so the size of `shown` counts the calls and an unchanged size
    // proves that nothing was shown. The callbacks are overwritten each time, so a test always
    // presses the buttons of the latest card.
    void show(const FirstStartTour::Step& step, int index, int count, std::optional<Rect> widget,
              std::function<void()> onNext, std::function<void()> onBack, std::function<void()> onSkip,
              std::function<void(int)> onSelect) override {
        shown.push_back({step.title, index, count, step.startVariant, widget});
        next = std::move(onNext);
        back = std::move(onBack);
        skip = std::move(onSkip);
        select = std::move(onSelect);
        visible = true;
    }
    // Leaves the stored callbacks in place, which lets a test press a button of a card that has
    // already gone, as the second skip() in the finished tour test does.
    void hide() override {
        ++hides;
        visible = false;
    }
    std::vector<Shown> shown;
    int hides = 0;
    bool visible = false;
    std::function<void()> next, back, skip;
    std::function<void(int)> select;
};

class TourControllerTest : public testing::PlatformTest {
protected:
    // Members are built in declaration order, so `presenter` must stay declared before
    // `controller`, which receives it here. The lambdas capture `this` and read the fields at each
    // call, so changing a field is enough to change what the controller sees next.
    TourControllerTest() : presenter(std::make_shared<RecordingPresenter>()), controller(presenter) {
        controller.environment.isDone = [this] { return done; };
        // Counts each write, while `done` merely stays true after the first. The counter is what
        // shows that a second tour, or a skip with no tour running, writes again.
        controller.environment.setDone = [this] { ++doneWrites, done = true; };
        controller.environment.connectionReady = [this] { return ready; };
        controller.environment.lightroomFrontmost = [this] { return front; };
        controller.environment.widgetFrame = [this] { return widget; };
        controller.environment.developOpen = [this] { return developOpen; };
    }
    // Needs at least one recorded call, since back() on an empty vector is undefined. Check first
    // that the tour has started.
    const RecordingPresenter::Shown& last() { return presenter->shown.back(); }

    bool done = false;
    int doneWrites = 0;
    bool ready = true;
    bool front = true;
    // An empty optional stands for no widget on screen.
    std::optional<Rect> widget = Rect(900, 400, 300, 44);
    // False gives a tour of 9 cards that opens with "Kestrune works in Develop"; true leaves that
    // card out and gives 8.
    bool developOpen = false;
    std::shared_ptr<RecordingPresenter> presenter;
    FirstStartTourController controller;
};

TEST_F(TourControllerTest, StartsOnceWhenEverythingIsReadyTheFirstCheckAfterOneAndAHalfSeconds) {
    developOpen = true;
    ready = false;
    controller.start();
    sim().advance(1.4);
    EXPECT_FALSE(controller.tour);
    // 1.4 + 0.1 reaches the first check at 1.5 s. It finds `ready` false, and the start is put
    // off, not given up: a later check starts the tour.
    sim().advance(0.1);
    EXPECT_FALSE(controller.tour) << "setup is not ready";
    ready = true;
    sim().advance(1.5);
    ASSERT_TRUE(controller.tour);
    EXPECT_EQ(last().title, "Change a setting in Lightroom");
    EXPECT_EQ(last().count, 8);

    // A tracking menu pauses the checks.
    sim().runLoop().setMenuTracking(true);
    // `shown` never shrinks, so an equal size after 3 s means no card was shown in that time.
    const auto shows = presenter->shown.size();
    sim().advance(3);
    EXPECT_EQ(presenter->shown.size(), shows);
    sim().runLoop().setMenuTracking(false);
}

TEST_F(TourControllerTest, AFinishedTourNeverStartsByItselfButShowTipsStartsAnother) {
    // Runs one check directly, without start() and its wait.
    controller.tick();
    ASSERT_TRUE(controller.tour);
    EXPECT_EQ(last().count, 9);
    EXPECT_EQ(last().title, "Kestrune works in Develop");
    // Nine cards have indexes 0 to 8, so eight steps reach the last one and the ninth press ends
    // the tour.
    for (int i = 0; i < 8; ++i) presenter->next();
    EXPECT_EQ(last().index, 8);
    presenter->next();  // "Let's go"
    EXPECT_FALSE(controller.tour);
    EXPECT_EQ(doneWrites, 1);
    EXPECT_FALSE(presenter->visible);
    // Readiness, the front application and the widget still allow a tour here, so `done` is what
    // holds it back.
    controller.tick();
    EXPECT_FALSE(controller.tour);

    developOpen = true;
    // Starts a tour although `done` is true, and picks the cards afresh: `developOpen` is now
    // true, so there are 8.
    controller.restart();
    ASSERT_TRUE(controller.tour);
    EXPECT_EQ(last().index, 0);
    EXPECT_EQ(last().count, 8);
    presenter->skip();
    EXPECT_FALSE(controller.tour);
    EXPECT_EQ(doneWrites, 2);
    presenter->skip();  // the close button ends the tour even when none runs
    EXPECT_EQ(doneWrites, 3);
}

TEST_F(TourControllerTest, TheCardHidesAndReturnsWithTheConditionsAndKeepsItsPlace) {
    controller.tick();
    presenter->next();
    presenter->next();
    ASSERT_EQ(last().index, 2);
    front = false;
    controller.tick();
    EXPECT_FALSE(presenter->visible);
    front = true;
    // Lightroom is in front again by now, so the missing widget alone keeps the card hidden.
    widget.reset();
    controller.tick();
    EXPECT_FALSE(presenter->visible) << "the widget is gone";
    widget = Rect(100, 100, 300, 44);
    controller.tick();
    EXPECT_TRUE(presenter->visible);
    EXPECT_EQ(last().index, 2) << "the same card";
    // The card that returns is given the widget's new frame, not the one from before it was
    // hidden.
    EXPECT_EQ(last().widget, widget);
    ready = false;
    controller.tick();
    EXPECT_FALSE(presenter->visible);
    // Opening Develop later changes nothing about the running tour.
    developOpen = true;
    ready = true;
    controller.tick();
    // The cards are chosen when a tour starts. A list rebuilt on this tick would have 8 cards and
    // shift the user's place by one.
    EXPECT_EQ(last().count, 9);
}

TEST_F(TourControllerTest, BackSelectAndLinksMoveTheTour) {
    controller.tick();
    presenter->back();
    EXPECT_EQ(presenter->shown.size(), 1u) << "Back on the first card does nothing";
    presenter->select(0);
    // Valid indexes are 0 to 8, so 9 is the first past the end and -1 the first before the start.
    presenter->select(9);
    presenter->select(-1);
    EXPECT_EQ(presenter->shown.size(), 1u) << "the current card's dot and indexes outside do nothing";
    presenter->select(2);
    EXPECT_EQ(last().title, "Copy to other photos");

    // "{go-exclusions-menu:…}" on this card opens "Right-click for the menu" on its Exclusions variant.
    presenter->linkHandler(Picture::exclusionsMenu);
    EXPECT_EQ(last().title, "Right-click for the menu");
    EXPECT_EQ(last().startVariant, 0);
    // This picture belongs to the card already shown. The link neither shows the card again nor
    // changes its start variant.
    presenter->linkHandler(Picture::autoExposure);
    EXPECT_EQ(last().title, "Right-click for the menu") << "a link to the card shown does nothing";
    EXPECT_EQ(last().startVariant, 0);
    presenter->linkHandler(Picture::exclusionsList);
    EXPECT_EQ(last().title, "Change a setting in Lightroom");
    EXPECT_EQ(last().startVariant, 1);
    // Leaves a card that a link opened on variant 1, so a start variant carried over to the next
    // card would show up here.
    presenter->next();
    EXPECT_EQ(last().startVariant, 0) << "any other move opens the first variant";

    // With Develop open the restarted tour lacks the Develop card, so the link below has no card
    // to go to.
    developOpen = true;
    controller.restart();
    const auto count = presenter->shown.size();
    presenter->linkHandler(Picture::develop);
    EXPECT_EQ(presenter->shown.size(), count) << "not among this run's cards";
}

class TourPresenterTest : public testing::PlatformTest {
protected:
    // `isDone` and `setDone` keep the controller's own versions here, so ending a tour writes to
    // the simulated defaults, where the last test looks for the key.
    TourPresenterTest() {
        controller.environment.connectionReady = [] { return true; };
        controller.environment.lightroomFrontmost = [] { return true; };
        controller.environment.widgetFrame = [this] { return widget; };
        controller.environment.developOpen = [this] { return developOpen; };
    }
    // Casting to a reference throws std::bad_cast on a presenter of another type, so a wrong
    // default fails the test instead of yielding a null pointer.
    PanelTourPresenter& presenter() { return dynamic_cast<PanelTourPresenter&>(controller.presenter()); }
    // Valid while a card is up: panel() is null once the presenter has hidden it. The same holds
    // for view().
    Rect card() { return presenter().panel()->panel()->frame(); }
    TourCardView& view() { return *presenter().cardView(); }
    // Settles first, so that the check sees the finished layout and not one still under way.
    void render(const std::string& name) {
        sim().settle();
        testing::expectViewFits(*presenter().panel(), name);
    }

    std::optional<Rect> widget = Rect(900, 400, 300, 44);
    bool developOpen = false;
    FirstStartTourController controller;
};

TEST_F(TourPresenterTest, TheCardSitsBesideTheWidgetAboveItsLevelAndKeepsOneHeight) {
    controller.tick();
    ASSERT_NE(presenter().panel(), nullptr);
    // Asked of the class, not of one presenter, as is the count of measurements below: the height
    // belongs to all cards together.
    const double height = PanelTourPresenter::cardHeight();
    EXPECT_GT(height, 212);
    EXPECT_NE(height, 400) << "measured, not the fallback";
    const auto& settings = presenter().panel()->panel()->settings();
    EXPECT_EQ(settings.level, 5);
    EXPECT_TRUE(settings.nonactivating);
    EXPECT_TRUE(settings.movableByWindowBackground);
    const Rect visible = sim().windowServer().mainScreen()->visibleFrame;
    EXPECT_EQ(card(), TourPlacement::frame(Size{320, height}, *widget, visible, 14));
    EXPECT_EQ(presenter().fadeIns(), 1);
    // The new card fades in over 0.2 s; the picture below is taken once it has.
    ASSERT_TRUE(presenter().fadeIn());
    EXPECT_EQ(presenter().fadeIn()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(presenter().fadeIn()->duration(), 200);
    EXPECT_DOUBLE_EQ(presenter().panel()->windowOpacity(), 0.0);
    // Sets the animation to its halfway point by hand, so the test needs no real time and can look
    // at an opacity strictly between 0 and 1.
    presenter().fadeIn()->setCurrentTime(100);
    EXPECT_GT(presenter().panel()->windowOpacity(), 0.0);
    EXPECT_LT(presenter().panel()->windowOpacity(), 1.0);
    presenter().fadeIn()->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(presenter().panel()->windowOpacity(), 1.0);
    render("TourFirstCard");

    // Every card and variant has the one height; it was measured once.
    for (int i = 0; i < 6; ++i) controller.advance();
    sim().settle();
    EXPECT_EQ(view().content()->step().title, "Quick Edit");
    EXPECT_EQ(card().height(), height);
    render("TourQuickEdit");
    controller.advance();
    controller.advance();
    sim().settle();
    EXPECT_EQ(view().forwardButton()->text(), "Let's go");
    render("TourLastCard");
    EXPECT_EQ(PanelTourPresenter::measurements(), 1);
    EXPECT_EQ(presenter().fadeIns(), 1) << "the panel was reused";

    // Small moves of the widget leave the card; a larger one re-places it.
    const Rect before = card();
    // The widget moves 10 points along each axis and the card stays put. The next move takes its y
    // from 400 to 200, and the card is placed afresh by the same rule as at the start.
    widget = Rect(910, 410, 300, 44);
    controller.tick();
    EXPECT_EQ(card(), before);
    widget = Rect(900, 200, 300, 44);
    controller.tick();
    EXPECT_EQ(card(), TourPlacement::frame(Size{320, height}, *widget, visible, 14));
}

// Whatever lies behind the card (Lightroom's panels and their texts) does not show through it: drawn
// over black and over white, the card's inside is the same.
TEST_F(TourPresenterTest, TheCardHidesWhatLiesBehindIt) {
    controller.tick();
    sim().settle();
    TourCardView& card = view();
    auto over = [&card](QColor behind) {
        QImage image(card.size(), QImage::Format_ARGB32);
        image.fill(behind);
        // DrawChildren without DrawWindowBackground keeps Qt from filling the widget's background
        // first, which could cover the colour behind and hide a gap in what the card itself
        // paints.
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage black = over(Qt::black);
    const QImage white = over(Qt::white);
    // Inside the border and clear of the rounded corners.
    QPainterPath inside;
    inside.addRoundedRect(QRectF(card.rect()).adjusted(2, 2, -2, -2), 12, 12);
    int compared = 0, through = 0;
    for (int y = 0; y < black.height(); ++y) {
        for (int x = 0; x < black.width(); ++x) {
            // Tests the pixel's centre, so that a pixel the outline merely touches is judged by
            // where most of it lies.
            if (!inside.contains(QPointF(x + 0.5, y + 0.5))) continue;
            ++compared;
            const QColor a = black.pixelColor(x, y), b = white.pixelColor(x, y);
            // A total of 3 over the three channels is let through as rounding. A pixel that lets
            // 1% through differs by about 2.55 per channel, 7 to 8 in all, and is counted.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 3) ++through;
        }
    }
    // Keeps the test from passing on an empty comparison: more than 64000 pixels must have been
    // looked at.
    EXPECT_GT(compared, 320 * 200);
    EXPECT_EQ(through, 0) << "of " << compared << " pixels inside the card";
}

TEST_F(TourPresenterTest, ADraggedCardStaysWhereTheUserPutItAlsoInALaterTour) {
    controller.tick();
    presenter().panel()->panel()->setFrameOrigin(Point{40, 60});  // the user drags the card
    ASSERT_EQ(presenter().userOrigin(), (Point{40, 60}));
    // A move this large would re-place a card the user had not dragged.
    widget = Rect(500, 500, 300, 44);
    controller.tick();
    EXPECT_EQ(card().origin, (Point{40, 60}));
    controller.advance();
    // Drops the panel but not the dragged origin, which the presenter keeps and applies to the
    // next panel.
    presenter().hide();
    EXPECT_EQ(presenter().panel(), nullptr);
    controller.restart();
    ASSERT_NE(presenter().panel(), nullptr);
    EXPECT_EQ(card().origin, (Point{40, 60}));
    EXPECT_EQ(presenter().fadeIns(), 2) << "a new panel fades in";

    // Kept inside the visible frame, without a margin.
    presenter().panel()->panel()->setFrameOrigin(Point{-500, 5000});
    controller.tick();
    const Rect visible = sim().windowServer().mainScreen()->visibleFrame;
    // Both coordinates are out of range: x = -500 is raised to the left edge, and y = 5000 is
    // lowered until the card's far edge meets maxY.
    EXPECT_EQ(card().origin, (Point{visible.minX(), visible.maxY() - card().height()}));
}

TEST_F(TourPresenterTest, ShowTipsAfterAShorterTourShowsTheNewCount) {
    developOpen = true;
    controller.tick();
    sim().settle();
    EXPECT_EQ(view().progressLabel()->text(), "1 of 8");
    controller.advance();
    developOpen = false;
    // Goes from 8 cards to 9 within the same panel, so the label and the dots must follow the new
    // count and not the one the panel was opened with.
    controller.restart();  // the panel stays up
    sim().settle();
    EXPECT_EQ(view().progressLabel()->text(), "1 of 9");
    EXPECT_EQ(view().dots().size(), 9u);
    // Seven steps reach index 7, the last card of the shorter tour. A stale count of 8 would show
    // "Let's go" here.
    for (int i = 0; i < 7; ++i) controller.advance();
    sim().settle();
    EXPECT_EQ(view().progressLabel()->text(), "8 of 9");
    EXPECT_EQ(view().forwardButton()->text(), "Next") << "card 8 of 9 is not the last";
}

TEST_F(TourPresenterTest, TheCardsButtonsDotsAndLinks) {
    controller.tick();
    sim().settle();
    auto& card = view();
    EXPECT_FALSE(card.backButton()->isVisible()) << "no Back on the first card";
    EXPECT_EQ(card.backSlot()->width(), 84) << "the slot keeps its room";
    EXPECT_EQ(card.dots().size(), 9u);
    // Tooltips count from 1, so the dot at index 2 reads 3.
    EXPECT_EQ(card.dots()[2]->toolTip(), "3 of 9");
    EXPECT_EQ(card.closeButton()->toolTip(), "Close tips");
    EXPECT_EQ(card.content()->picker(), nullptr) << "one variant, no picker";

    card.dots()[6]->click();
    sim().settle();
    auto& content = *view().content();
    EXPECT_EQ(content.step().title, "Quick Edit");
    ASSERT_NE(content.picker(), nullptr);
    EXPECT_EQ(TourVariantPicker::segments(content.step().variants, 0).size(), 4u);
    ASSERT_NE(content.noteLabel(), nullptr);
    EXPECT_EQ(content.noteLabel()->text(), "Choose the keys in Settings, Quick Edit.");
    EXPECT_TRUE(view().backButton()->isVisibleTo(&view()));
    // Measured before any variant change and compared again after three of them, so a variant with
    // a shorter text must not shrink the card's body.
    const int bodyHeight = content.bodies()[0]->parentWidget()->sizeHint().height();
    TourIllustration* before = content.illustration();
    content.select(3);
    EXPECT_EQ(content.illustration()->picture(), Picture::quickBrush);
    // The old picture cross-fades into the new one over 0.2 s, in the same place.
    ASSERT_TRUE(content.crossFade());
    EXPECT_EQ(content.crossFade()->duration(), 200);
    EXPECT_EQ(content.leavingIllustration(), before);
    // Delivers the pending layout events, so that the new picture has its geometry before the two
    // are compared.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(before->geometry(), content.illustration()->geometry());
    // A widget without an opacity effect counts as fully opaque, because the effect is there for
    // the fade and is removed from the new picture afterwards.
    auto opacity = [](QWidget* widget) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    EXPECT_DOUBLE_EQ(opacity(content.illustration()), 0.0);
    EXPECT_DOUBLE_EQ(opacity(before), 1.0);
    content.crossFade()->setCurrentTime(100);
    EXPECT_NEAR(opacity(content.illustration()), 0.5, 0.05) << "half way, eased in and out";
    EXPECT_NEAR(opacity(before), 0.5, 0.05);
    content.crossFade()->setCurrentTime(200);
    // From here on `before` must not be dereferenced; the presenter side has let go of the
    // picture.
    EXPECT_EQ(content.leavingIllustration(), nullptr) << "the old picture is gone";
    EXPECT_EQ(content.illustration()->graphicsEffect(), nullptr);
    EXPECT_TRUE(!content.crossFade() || content.crossFade()->state() == QAbstractAnimation::Stopped);
    // A second change while a fade runs takes the half-shown picture out instead.
    content.select(1);
    TourIllustration* middle = content.illustration();
    // Follows the change to variant 1 without letting time pass, so that fade is still running
    // when the next one starts.
    content.select(2);
    EXPECT_EQ(content.leavingIllustration(), middle);
    EXPECT_EQ(content.illustration()->picture(), content.step().variants[2].picture);
    EXPECT_EQ(content.bodies()[0]->parentWidget()->sizeHint().height(), bodyHeight) << "the height stays";

    // Links: only "kestrune-tour://<known id>" moves the tour.
    view().dots()[2]->click();
    sim().settle();
    // In turn: a foreign scheme, an empty id, part of a known id, a known id in the wrong case, a
    // file URL, and a known id without the scheme. Each must be refused, and the card checked
    // after the loop must be the same.
    for (const std::string dropped : {"https://example.com", "kestrune-tour://", "kestrune-tour://exclusions",
                                      "kestrune-tour://Exclusions-Menu", "file:///etc/passwd", "exclusions-menu"}) {
        EXPECT_FALSE(view().openLink(dropped)) << dropped;
    }
    EXPECT_EQ(view().content()->step().title, "Copy to other photos");
    EXPECT_TRUE(view().openLink("kestrune-tour://exclusions-menu"));
    sim().settle();
    EXPECT_EQ(view().content()->step().title, "Right-click for the menu");

    // Closing counts as finishing: the tour ends, the panel goes, and the done key is stored so
    // that the tour does not start by itself again.
    view().closeButton()->click();
    EXPECT_FALSE(controller.tour);
    EXPECT_EQ(presenter().panel(), nullptr);
    EXPECT_TRUE(defaults().boolean(FirstStartTourController::kDoneKey));
    sim().settle();
}

}  // namespace
}  // namespace kestrune
