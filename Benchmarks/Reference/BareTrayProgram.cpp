// The smallest program of the application's kind: a Qt Widgets application with a tray icon and
// one hidden widget, doing nothing. scripts/measure-resident-set sets the application's resident
// set against this program's. With "--wakes RATE" a timer wakes its event loop RATE times a second
// and does nothing: scripts/measure-idle-cpu takes its share as the least that a Qt event loop
// waking as often as the application can cost. Prints "ready" once its event loop runs; ends on
// SIGTERM.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget hidden;
    QPixmap picture(22, 22);
    picture.fill(Qt::black);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();
    QTimer wake;
    if (argc == 3 && std::strcmp(argv[1], "--wakes") == 0) {
        const double rate = std::atof(argv[2]);
        if (rate > 0) {
            // Coarse, as the application's repeating timers are.
            wake.setTimerType(Qt::CoarseTimer);
            QObject::connect(&wake, &QTimer::timeout, [] {});
            wake.start(static_cast<int>(1000.0 / rate + 0.5));
        }
    }
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return application.exec();
}
