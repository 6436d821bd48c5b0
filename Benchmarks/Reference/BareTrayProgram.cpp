// The smallest program of the application's kind: a Qt Widgets application with a tray icon and
// one hidden widget, doing nothing. scripts/measure-resident-set sets the application's resident
// set against this program's. Prints "ready" once its event loop runs; ends on SIGTERM.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget hidden;
    QPixmap picture(22, 22);
    picture.fill(Qt::black);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return application.exec();
}
