// The status item as a tray icon on a desktop: it shows once it has its picture, and a left click
// opens its menu as a click on the status item does. Offscreen there is no tray; the views are
// told to make the icon all the same.
#include "Kestrune/Interface/KestruneStatusIcon.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "LiveSession/LiveSessionViews.hpp"
#include "Simulator/SimulatedMac.hpp"
#include "Support/PlatformTest.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtGlobal>

#include <iterator>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Qt's own warnings about tray icons while it lives.
class TrayWarnings {
public:
    TrayWarnings() : previous_(qInstallMessageHandler(&TrayWarnings::handle)) { seen() = {}; }
    ~TrayWarnings() { qInstallMessageHandler(previous_); }
    TrayWarnings(const TrayWarnings&) = delete;
    TrayWarnings& operator=(const TrayWarnings&) = delete;
    static std::vector<std::string>& seen() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains("QSystemTrayIcon")) seen().push_back(message.toStdString());
    }
    QtMessageHandler previous_;
};

class LiveSessionTrayTest : public testing::PlatformTest {};

TEST_F(LiveSessionTrayTest, TheIconWaitsForItsPictureAndALeftClickOpensTheMenu) {
    TrayWarnings warnings;
    LiveSessionViews views(sim().mac(), LiveSessionViews::Tray::always);
    // The application adds its item first and gives it its picture and menu afterwards.
    auto item = platform().statusBar.addStatusItem(StatusBar::kSquareLength);
    ASSERT_EQ(sim().menus().statusItems().size(), 1u);
    const auto& simulated = *sim().menus().statusItems().front();
    QSystemTrayIcon* icon = views.trayIcon(simulated);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isVisible()) << "nothing to show yet";
    item->setImage(KestruneStatusIcon::make());
    EXPECT_TRUE(icon->isVisible());
    int chosen = 0;
    auto menu = std::make_shared<Menu>();
    MenuItem settings = MenuItem::standard("Settings\u2026", "showSettings");
    settings.perform = [&chosen] { ++chosen; };
    menu->items.push_back(settings);
    MenuItem both = MenuItem::standard("Sync & Copy", "syncAndCopy");
    both.perform = [] {};
    menu->items.push_back(both);
    item->setMenu(menu);
    EXPECT_TRUE(warnings.seen().empty()) << warnings.seen().front();

    // A left click (Qt's trigger) opens the menu, which the session tracks as the item's own.
    QMenu* shown = views.trayMenu(simulated);
    ASSERT_TRUE(shown);
    emit icon->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(shown->isVisible());
    EXPECT_TRUE(sim().menus().isOpen(*menu));
    ASSERT_EQ(shown->actions().size(), 2);
    EXPECT_EQ(shown->actions()[1]->text().toStdString(), "Sync && Copy") << "\"&\" drawn, not a mnemonic mark";
    shown->actions()[0]->trigger();
    shown->hide();
    sim().settle();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(sim().menus().isOpen(*menu));

    // A double click opens nothing of its own.
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(shown->isVisible());
}

// The status menu as the other menus draw it: in the views' menu font, even where the desktop's
// theme gives menus a font of its own, and its keys with the Mac's glyphs, still bound to Qt's
// Control (which stands for Command).
TEST_F(LiveSessionTrayTest, TheMenuDrawsInTheViewsFontWithTheMacsKeyGlyphs) {
    struct ThemeMenuFont {
        ThemeMenuFont() { QApplication::setFont(QFont("DejaVu Sans", 9), "QMenu"); }
        ~ThemeMenuFont() { ViewFonts::useForApplication(); }
    } theme;
    LiveSessionViews views(sim().mac(), LiveSessionViews::Tray::always);
    auto item = platform().statusBar.addStatusItem(StatusBar::kSquareLength);
    item->setImage(KestruneStatusIcon::make());
    auto menu = std::make_shared<Menu>();
    struct Entry {
        const char* title;
        const char* key;
        const char* shown;
        QKeySequence bound;
    };
    const Entry entries[] = {
        {"Settings\u2026", ",", "Settings\u2026\t\u2318,", QKeySequence("Ctrl+,")},
        {"Show tips", "", "Show tips", QKeySequence()},
        {"Quit Kestrune", "q", "Quit Kestrune\t\u2318Q", QKeySequence("Ctrl+Q")},
        {"Quit All", "Q", "Quit All\t\u21e7\u2318Q", QKeySequence("Ctrl+Shift+Q")},
    };
    for (const Entry& entry : entries) {
        MenuItem added = MenuItem::standard(entry.title, "act", entry.key);
        added.perform = [] {};
        menu->items.push_back(added);
    }
    item->setMenu(menu);
    const auto& simulated = *sim().menus().statusItems().front();
    QMenu* shown = views.trayMenu(simulated);
    ASSERT_TRUE(shown);
    emit views.trayIcon(simulated)->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(shown->isVisible());
    const QFont expected = ViewFonts::menuFont(false, false);
    EXPECT_EQ(shown->font().family().toStdString(), expected.family().toStdString());
    EXPECT_EQ(shown->font().pixelSize(), expected.pixelSize());
    ASSERT_EQ(shown->actions().size(), std::size(entries));
    for (std::size_t index = 0; index < std::size(entries); ++index) {
        SCOPED_TRACE(entries[index].title);
        EXPECT_EQ(shown->actions()[int(index)]->text().toStdString(), entries[index].shown);
        EXPECT_EQ(shown->actions()[int(index)]->shortcut().toString().toStdString(), entries[index].bound.toString().toStdString());
    }
    shown->hide();
}

}  // namespace
}  // namespace kestrune
