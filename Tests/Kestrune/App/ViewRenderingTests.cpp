// Renders the shell's views offscreen. With KESTRUNE_RENDER_DIR set, each picture is also written
// there as a PNG to be looked at.

#include "Kestrune/Setup/ConnectionSetupView.hpp"
#include "Kestrune/Setup/PluginStatusMenu.hpp"
#include "Kestrune/Setup/StatusBadge.hpp"
#include "Kestrune/Interface/MenuItemViewWidget.hpp"
#include "Kestrune/Interface/VectorImageRenderer.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"
#include "Kestrune/Interface/FloatingPanel.hpp"
#include "Kestrune/Interface/KestruneStatusIcon.hpp"
#include "Kestrune/App/LaunchedShellTest.hpp"
#include "Kestrune/App/QuickPanelView.hpp"
#include "Kestrune/Settings/SettingsBackupSection.hpp"
#include "Kestrune/App/ShellFixtures.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Support/ViewFit.hpp"

#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>

namespace kestrune {
namespace {

using Level = FirstRunGuidance::Level;
using Issue = ConnectionSnapshot::Issue;

// Writes only when the variable is set and not empty, so an ordinary test run leaves no files
// behind. The name gets ".png" appended, and save takes the format from that ending.
void keepShellImage(const QImage& image, const std::string& name) {
    if (const char* folder = std::getenv("KESTRUNE_RENDER_DIR"); folder && *folder) {
        image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
}

// The widget drawn at `scale` pixels per point over a neutral backdrop (translucent views show
// what lies under them).
QImage picture(QWidget& widget, const std::string& name, int scale = 3) {
    // The image has `scale` pixels per point each way: a 560 by 960 page becomes 1680 by 2880 at
    // the default of 3. One point then covers 9 pixels, so the pixel counts the tests expect hold
    // for this scale only.
    QImage image(widget.size() * scale, QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 160));
    QPainter painter(&image);
    painter.scale(scale, scale);
    // DrawWindowBackground is left out of the flags, so the backdrop stays visible wherever the
    // widget paints nothing or paints translucently.
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    // The painter has to let go of the image before it is saved and returned.
    painter.end();
    keepShellImage(image, name);
    // Each picture is also a layout check. ADD_FAILURE does not stop the test, so all fit problems
    // of a view are reported and the later pictures are still taken.
    for (const std::string& problem : testing::viewFitProblems(widget)) ADD_FAILURE() << name << ": " << problem;
    return image;
}

// How many pixels are close to a colour.
int pixelsNear(const QImage& image, QColor colour, int tolerance = 40) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A channel matches when it differs by less than the tolerance, so the bound itself is
            // out: orange (255, 149, 0) with 50 takes red 206 to 255, green 100 to 198 and blue 0
            // to 49. The alpha test comes first because a fully transparent pixel can read as
            // black and would otherwise be counted as such.
            QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < tolerance &&
                std::abs(pixel.green() - colour.green()) < tolerance && std::abs(pixel.blue() - colour.blue()) < tolerance) {
                ++count;
            }
        }
    }
    return count;
}

class ViewRenderingTest : public testing::LaunchedShellTest {
protected:
    // This is the one shared object, so what a test assigns here is what the widget, the menu and
    // the page show.
    FirstRunAutopilot& autopilot() { return FirstRunAutopilot::shared(); }
};

TEST_F(ViewRenderingTest, TheStatusGlyphPlainAndOrange) {
    auto icon = KestruneStatusIcon::make();
    QImage plain = VectorImageRenderer::render(*icon, 8, QColor(0, 0, 0));
    QImage orange = VectorImageRenderer::render(*icon, 8, QColor::fromRgbF(1.0, 0.584, 0.0));
    keepShellImage(plain, "status-glyph");
    keepShellImage(orange, "status-glyph-orange");
    // At 8 pixels per point, 144 pixels means a glyph of 18 by 18 points.
    EXPECT_EQ(plain.size(), QSize(144, 144));
    EXPECT_GT(pixelsNear(plain, QColor(0, 0, 0)), 2000);
    // The fraction 0.584 of 255 is 148.9, hence the green of 149 looked for here.
    EXPECT_GT(pixelsNear(orange, QColor(255, 149, 0)), 2000);
    // The tint must replace the black everywhere; the transparent surroundings do not count
    // because of their alpha.
    EXPECT_EQ(pixelsNear(orange, QColor(0, 0, 0)), 0);
}

TEST_F(ViewRenderingTest, TheWidgetDarkAndLightWithItsStatusLineAndBadges) {
    delegate->centerWidget();
    // The root view: the panel's window carries a mask that picture-taking does not honour.
    auto* floating = delegate->widgetPanel().rootView();
    delegate->service().status = "Copy failed";
    delegate->service().isError = true;
    sim().settle();
    QImage dark = picture(*floating, "widget-dark-error");
    // The narrow tolerance accepts 20 to 42 in each channel, far from the backdrop's 128 and 160,
    // so only the widget's own background can reach the count.
    EXPECT_GT(pixelsNear(dark, QColor(31, 31, 31), 12), 1000) << "dark background";
    // Text has thin, blended edges, so the tolerance is wide and the count low.
    EXPECT_GT(pixelsNear(dark, QColor(255, 59, 48), 60), 10) << "red status line";

    defaults().set("widgetDarkBackground", false);
    sim().settle();
    QImage light = picture(*floating, "widget-light-error");
    EXPECT_GT(pixelsNear(light, QColor(230, 230, 230), 12), 1000) << "light background";

    struct Badge {
        Issue issue;
        Level level;
        const char* name;
    };
    // The first two cases share an issue and differ only in level; the third has another issue.
    // All of them must show orange.
    const Badge badges[] = {{Issue::waitingForPlugin, Level::working, "widget-badge-starting"},
                            {Issue::waitingForPlugin, Level::action, "widget-badge-not-responding"},
                            {Issue::lightroomClosed, Level::attention, "widget-badge-guidance"}};
    defaults().set("widgetDarkBackground", true);
    for (const auto& badge : badges) {
        autopilot().snapshot = testing::snapshotWith(badge.issue);
        autopilot().guidance = testing::guidanceOf(badge.level, "Setup needs you");
        sim().settle();
        QImage image = picture(*floating, badge.name);
        // The red of an error status, (255, 59, 48), cannot pass for this orange: its green of 59
        // lies below the 100 to 198 accepted here.
        EXPECT_GT(pixelsNear(image, QColor(255, 149, 0), 50), 15) << badge.name;
    }
}

TEST_F(ViewRenderingTest, TheWidgetFadedWhileTheUserEditsInLightroom) {
    sim().systemSettings().setReduceMotion(true);  // no animation: the opacity is the end value at once
    delegate->centerWidget();
    auto& fade = WidgetEditingFadeController::shared();
    fade.configuration = WidgetEditingFadeConfiguration{true, 2, 0.8};
    // The faded state is set directly, so the test needs no editing in Lightroom and no waiting.
    fade.faded = true;
    sim().settle();
    auto* window = delegate->widgetPanel().floatingPanel();
    auto* root = delegate->widgetPanel().rootView();
    // A configured fade of 0.8 leaves 1 - 0.8 = 0.2. The picture below is drawn with this opacity,
    // so a wrong value ends the test here.
    ASSERT_NEAR(window->windowOpacity(), 0.2, 0.01);
    // The window system draws the window at its opacity over what lies beneath.
    QImage image(root->size() * 3, QImage::Format_ARGB32);
    image.fill(QColor(128, 128, 160));
    QPainter painter(&image);
    painter.scale(3, 3);
    // Rendering a widget into an image leaves out its window opacity, so the painter applies it.
    // That is why picture() is not used here.
    painter.setOpacity(window->windowOpacity());
    root->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    keepShellImage(image, "widget-faded");
    EXPECT_EQ(pixelsNear(image, QColor(31, 31, 31), 12), 0) << "the dark background shows through faded";
    // One fifth of the widget over four fifths of the backdrop, in whole numbers: 102 + 6 = 108
    // for red and green, 128 + 6 = 134 for blue. The bare backdrop is 20 and 32 - 6 = 26 away from
    // that, outside the tolerance of 12, so it adds nothing to the count.
    EXPECT_GT(pixelsNear(image, QColor(128 * 4 / 5 + 31 / 5, 128 * 4 / 5 + 31 / 5, 160 * 4 / 5 + 31 / 5), 12), 1000);
}

TEST_F(ViewRenderingTest, ThePluginMenuHeaderCountingDown) {
    autopilot().snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    // 12 of 30 seconds gone leaves the 18 of the first picture's name.
    autopilot().guidance = testing::guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 12, 30);
    autopilot().lastChecked = platform().clock.now();
    PluginStatusMenu::show(PluginWidgetState::starting);
    auto menu = PluginStatusMenu::open();
    ASSERT_TRUE(menu);
    MenuItemViewWidget header(menu->menu()->items[0].view);
    // The header fills its own background, so its text is drawn on the palette's colour and not on
    // the backdrop.
    header.setAutoFillBackground(true);
    picture(header, "plugin-menu-header-18s");
    sim().advance(5.2);
    // After 5.2 more seconds 18 - 5.2 = 12.8 are left, which the label gives as 13.
    EXPECT_EQ(menu->countdownLabel()->text, "Kestrune opens Plug-in Manager in 13 s");
    QImage later = picture(header, "plugin-menu-header-13s");
    // The host widget must still have the size of the menu item's view, cut to whole points, after
    // the text has changed.
    EXPECT_EQ(header.size(), QSize(static_cast<int>(menu->menu()->items[0].view->size.width),
                                   static_cast<int>(menu->menu()->items[0].view->size.height)));
    EXPECT_GT(pixelsNear(later, QColor(0, 0, 0), 60), 100) << "the header's text";
}

TEST_F(ViewRenderingTest, TheConnectionPageBeforeAndAfterTheFirstCheckAndEachBadge) {
    // The page is built while the guidance is idle, then the same page has to follow the changes
    // made to the autopilot.
    autopilot().guidance = testing::guidanceOf(Level::idle, "Checking the connection\u2026");
    ConnectionSetupView page(false, autopilot());
    page.resize(560, 960);
    page.show();
    picture(page, "connection-before-check");

    auto g = testing::guidanceOf(Level::working, FirstRunGuidance::kWaitingForPlugin, 12, 30);
    g.detail = "Lightroom is starting the plug-in. This takes a few seconds.";
    g.primary = FirstRunAction::openPluginManager;
    autopilot().guidance = g;
    autopilot().snapshot = testing::snapshotWith(Issue::waitingForPlugin);
    autopilot().lastChecked = platform().clock.now();
    // An hour before the simulated present, in seconds.
    autopilot().pluginInstalledAt = platform().clock.now() - 3600;
    autopilot().notices = std::vector<FirstRunNotice>{{"Another copy of Kestrune is running", "A copy at %@ is running too.",
                                                       FirstRunAction::quitOtherCopy, std::string("/Volumes/Old/Kestrune.app")}};
    sim().settle();
    QImage steps = picture(page, "connection-steps-notice-waiting");
    EXPECT_GT(pixelsNear(steps, QColor(255, 149, 0), 60), 50) << "the notice's orange";

    QWidget badges;
    auto* row = new QHBoxLayout(&badges);
    // One badge for each of five levels. The row's parent owns them, so they go away with `badges`
    // at the end of the test.
    for (Level level : {Level::ready, Level::idle, Level::working, Level::action, Level::attention}) {
        row->addWidget(new StatusBadge(level, 26, &badges));
    }
    // Showing the row lays it out and gives it the size that picture() reads.
    badges.show();
    QImage all = picture(badges, "status-badges");
    // Only the two end badges are checked by colour; the three between them are just drawn and
    // checked for fit.
    EXPECT_GT(pixelsNear(all, QColor(51, 173, 92), 20), 100) << "ready green";
    EXPECT_GT(pixelsNear(all, QColor(230, 69, 56), 20), 100) << "attention red";
}

TEST_F(ViewRenderingTest, TheBackupCardWithItsStatusLineAndConfirmation) {
    auto model = std::make_shared<SettingsBackupSectionModel>();
    model->onReset = [] {};
    SettingsBackupSection card(model);
    card.resize(560, 320);
    card.show();
    // The message is set after the card is shown, so the card has to pick it up from the model
    // while visible.
    model->message = "Settings exported.";
    sim().settle();
    picture(card, "backup-card");
    ShortcutDialog dialog;
    dialog.title = "Import these settings?";
    dialog.detail = "12 settings from Kestrune 1.0.0, exported May 1, 2024. They replace your current settings and "
                    "shortcuts; the current ones are saved first. Kestrune restarts to apply them.";
    dialog.confirmLabel = "Import";
    dialog.cancelLabel = "Cancel";
    // The long detail text makes this the harder case for the layout. The real check is the fit
    // test inside picture(); the one at the end only makes sure there is an image.
    model->confirmation = dialog;
    sim().settle();
    QImage confirming = picture(card, "backup-card-confirmation");
    EXPECT_FALSE(confirming.isNull());
}

}  // namespace
}  // namespace kestrune
