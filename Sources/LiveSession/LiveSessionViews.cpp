#include "LiveSession/LiveSessionViews.hpp"

#include "Kestrune/Interface/MenuItemViewWidget.hpp"
#include "Kestrune/Interface/MenuKeyEquivalent.hpp"
#include "Kestrune/Interface/PanelWindow.hpp"
#include "Kestrune/Interface/PointerFeed.hpp"
#include "Kestrune/Interface/QtPlainTitle.hpp"
#include "Platform/SessionScreen.hpp"
#include "Kestrune/Interface/VectorImageRenderer.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Platform/Platform.hpp"
#include "Simulator/SimulatedMac.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidgetAction>

#include <algorithm>

namespace kestrune {
namespace {

// How the system names a type in a file panel's type menu: its description, not its identifier.
// A type the session does not describe goes by its extensions ("KESTRUNEPRESET file").
QString typeDescription(const FileContentType& type) {
    static const std::pair<const char*, const char*> described[] = {
        {"public.json", "JSON"},
        {"com.apple.property-list", "Property List"},
        {"public.png", "PNG image"},
        {"public.jpeg", "JPEG image"},
        {"public.heic", "HEIC image"},
        {"public.heif", "HEIF image"},
        {"public.tiff", "TIFF image"},
        {"public.plain-text", "Plain Text"},
        {"com.apple.log", "Log File"},
    };
    for (const auto& [identifier, description] : described) {
        if (type.identifier == identifier) return QString::fromUtf8(description);
    }
    QStringList extensions;
    for (const auto& extension : type.extensions) extensions << QString::fromStdString(extension).toUpper();
    return extensions.isEmpty() ? QString::fromStdString(type.identifier) : extensions.join('/') + " file";
}

QStringList patternsOf(const FileContentType& type) {
    QStringList patterns;
    for (const auto& extension : type.extensions) patterns << QString::fromStdString("*." + extension);
    return patterns;
}

// One entry of the type menu per type, in the order given; a type listed again under another
// extension ("public.jpeg" for both "jpg" and "jpeg") adds its patterns to its first entry.
QStringList nameFilters(const std::vector<FileContentType>& types) {
    std::vector<std::pair<const FileContentType*, QStringList>> entries;
    for (const auto& type : types) {
        auto same = std::find_if(entries.begin(), entries.end(),
                                 [&type](const auto& entry) { return entry.first->identifier == type.identifier; });
        if (same == entries.end()) same = entries.insert(entries.end(), {&type, {}});
        for (const auto& pattern : patternsOf(type)) {
            if (!same->second.contains(pattern)) same->second << pattern;
        }
    }
    QStringList filters;
    for (const auto& [type, patterns] : entries) filters << typeDescription(*type) + " (" + patterns.join(' ') + ")";
    return filters;
}

// An open panel shows every file of the allowed types at once; the menu's later entries narrow it
// to one type.
QStringList openFilters(const std::vector<FileContentType>& types) {
    QStringList filters = nameFilters(types);
    if (filters.size() < 2) return filters;
    QStringList every;
    for (const auto& type : types) {
        for (const auto& pattern : patternsOf(type)) {
            if (!every.contains(pattern)) every << pattern;
        }
    }
    filters.prepend("All allowed files (" + every.join(' ') + ")");
    return filters;
}

// A panel comes up centred over the window the user works in (the settings window whose button
// asked for it), as a sheet of that window would, not wherever the window system puts a new window.
void placeOverActiveWindow(QWidget& dialog) {
    QWidget* over = QApplication::activeWindow();
    if (!over || over == &dialog) return;
    dialog.move(over->frameGeometry().center() - dialog.rect().center());
}

// Keeps the panels that the window manager leaves alone below a file panel each time it becomes
// the active window (it is then in its frame, over the others).
class BelowModalPanel : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            PanelWindow::stackPassingPanelsBelow(*static_cast<QWidget*>(watched));
        }
        return false;
    }
};

// A file panel is modal and stands above the application's floating panels (the widget, tips,
// highlights), as a modal panel's level is above theirs: it stays on top with them, comes up over
// them and takes the focus.
void showModalPanel(QFileDialog& dialog) {
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.installEventFilter(new BelowModalPanel(&dialog));
    dialog.open();
    placeOverActiveWindow(dialog);
    dialog.raise();
    dialog.activateWindow();
}

// Where the session's file panels start: the Documents folder of its home, as a new Mac user's
// panels do (made when it is missing, as macOS has it from the start).
QString startFolder() {
    const auto documents = Platform::current().home.home / "Documents";
    std::error_code ignored;
    std::filesystem::create_directories(documents, ignored);
    return QString::fromStdString(documents.string());
}

}  // namespace

LiveSessionViews::LiveSessionViews(SimulatedMac& mac, Tray tray) : mac_(mac), alwaysTray_(tray == Tray::always) {
    auto& menus = mac_.menus();
    SimulatedMenus::Observer observer;
    observer.statusItemChanged = [this](SimulatedStatusItem& item) { followStatusItem(item); };
    observer.opened = [this](const std::shared_ptr<Menu>& menu, Point location) { popUp(menu, location); };
    observer.closed = [this](const Menu& menu) {
        auto found = popUps_.find(&menu);
        if (found == popUps_.end()) return;
        QMenu* view = found->second;
        popUps_.erase(found);
        view->hide();
        view->deleteLater();
    };
    observer.changed = [this](const Menu& menu) {
        auto found = popUps_.find(&menu);
        if (found == popUps_.end()) return;
        for (auto* child : found->second->findChildren<MenuItemViewWidget*>()) child->update();
    };
    menus.setObserver(std::move(observer));
    for (const auto& item : menus.statusItems()) followStatusItem(*item);

    auto& panels = mac_.panels();
    PointerFeed::sink() = [&panels](PointerFeed::Kind kind, Point location) {
        switch (kind) {
        case PointerFeed::Kind::down: panels.mouseDown(location); break;
        case PointerFeed::Kind::dragged: panels.mouseDragged(location); break;
        case PointerFeed::Kind::up: panels.mouseUp(); break;
        }
    };

    auto& files = mac_.filePanels();
    files.onSave = [&files](const SavePanelOptions& options) {
        auto* dialog = new QFileDialog(nullptr, "Save", startFolder());
        dialog->selectFile(QString::fromStdString(options.suggestedName));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilters(nameFilters(options.allowedContentTypes));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, [&files, dialog](int result) {
            auto chosen = dialog->selectedFiles();
            if (result == QDialog::Accepted && !chosen.isEmpty()) {
                files.answerSave(std::filesystem::path(chosen.front().toStdString()));
            } else {
                files.answerSave(std::nullopt);
            }
        });
        showModalPanel(*dialog);
    };
    files.onOpen = [&files](const OpenPanelOptions& options) {
        auto* dialog = new QFileDialog(nullptr, options.message.empty() ? QString("Open") : QString::fromStdString(options.message),
                                       startFolder());
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setNameFilters(openFilters(options.allowedContentTypes));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, [&files, dialog](int result) {
            std::vector<std::filesystem::path> chosen;
            if (result == QDialog::Accepted) {
                for (const auto& file : dialog->selectedFiles()) chosen.emplace_back(file.toStdString());
            }
            files.answerOpen(std::move(chosen));
        });
        showModalPanel(*dialog);
    };
}

LiveSessionViews::~LiveSessionViews() {
    mac_.menus().setObserver({});
    mac_.filePanels().onSave = nullptr;
    mac_.filePanels().onOpen = nullptr;
    PointerFeed::sink() = nullptr;
    for (auto& [menu, view] : popUps_) delete view;
}

QSystemTrayIcon* LiveSessionViews::trayIcon(const SimulatedStatusItem& item) const {
    auto found = trays_.find(&item);
    return found == trays_.end() ? nullptr : found->second.icon.get();
}

QMenu* LiveSessionViews::trayMenu(const SimulatedStatusItem& item) const {
    auto found = trays_.find(&item);
    return found == trays_.end() ? nullptr : found->second.menu.get();
}

void LiveSessionViews::followStatusItem(SimulatedStatusItem& item) {
    if (!alwaysTray_ && !QSystemTrayIcon::isSystemTrayAvailable()) return;
    auto& tray = trays_[&item];
    if (!tray.icon) {
        tray.icon = std::make_unique<QSystemTrayIcon>();
        tray.menu = std::make_unique<QMenu>();
        QMenu* view = tray.menu.get();
        QSystemTrayIcon* icon = tray.icon.get();
        // A status item's menu opens on a click of its button: the tray's left click as well as
        // its context click.
        QObject::connect(icon, &QSystemTrayIcon::activated, view, [view, icon](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::Trigger || view->isVisible()) return;
            const QRect place = icon->geometry();
            view->popup(place.isValid() ? place.bottomLeft() : QCursor::pos());
        });
        SimulatedStatusItem* source = &item;
        QObject::connect(view, &QMenu::aboutToShow, view, [this, view, source] {
            auto menu = source->menu();
            if (!menu) return;
            trayMenus_.push_back(menu.get());
            fill(*view, menu);
            mac_.menus().open(menu);
        });
        QObject::connect(view, &QMenu::aboutToHide, view, [this, source] {
            if (auto menu = source->menu()) mac_.menus().close(*menu);
            trayMenus_.clear();
        });
        tray.icon->setContextMenu(view);
    }
    const auto& button = item.button();
    if (button.image) {
        QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
        if (button.contentTintColor) {
            const auto& c = *button.contentTintColor;
            ink = QColor::fromRgbF(c.red, c.green, c.blue, c.alpha);
        }
        tray.icon->setIcon(QIcon(QPixmap::fromImage(VectorImageRenderer::render(*button.image, 2.0, ink))));
    }
    tray.icon->setToolTip(QString::fromStdString(button.toolTip));
    // An item without its image yet shows once the image comes.
    tray.icon->setVisible(item.isVisible() && !tray.icon->icon().isNull());
}

void LiveSessionViews::fill(QMenu& view, const std::shared_ptr<Menu>& menu) {
    view.clear();
    // The views' menu font, as the items' own views draw, whatever font a desktop's theme gives
    // its menus.
    view.setFont(ViewFonts::menuFont(false, false));
    for (std::size_t index = 0; index < menu->items.size(); ++index) {
        const MenuItem& item = menu->items[index];
        if (item.hidden) continue;
        if (item.separator) {
            view.addSeparator();
            continue;
        }
        if (item.view) {
            auto* action = new QWidgetAction(&view);
            action->setDefaultWidget(new MenuItemViewWidget(item.view));
            view.addAction(action);
            continue;
        }
        if (item.submenu) {
            QMenu* sub = view.addMenu(qtPlainTitle(item.title));
            sub->menuAction()->setEnabled(item.enabled || menu->autoenablesItems);
            fill(*sub, item.submenu);
            continue;
        }
        // The key is shown with the Mac's glyphs (⌘Q); Qt's Control stands for Command.
        const MenuKeyEquivalent key = MenuKeyEquivalent::of(item);
        QAction* action = view.addAction(key.qtMenuText(qtPlainTitle(item.title)));
        action->setEnabled(menu->isItemEnabled(item));
        if (!item.toolTip.empty()) action->setToolTip(QString::fromStdString(item.toolTip));
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        if (!item.keyEquivalent.empty()) {
            action->setShortcut(QKeySequence(QString::fromStdString((key.shift ? "Ctrl+Shift+" : "Ctrl+") + item.keyEquivalent)));
        }
        std::weak_ptr<Menu> weak = menu;
        QObject::connect(action, &QAction::triggered, &view, [this, weak, index] {
            auto current = weak.lock();
            if (!current || index >= current->items.size()) return;
            if (mac_.menus().isOpen(*current)) {
                mac_.menus().choose(*current, index);
            } else if (auto perform = current->items[index].perform; perform && current->isItemEnabled(current->items[index])) {
                perform();
            }
        });
    }
}

void LiveSessionViews::popUp(const std::shared_ptr<Menu>& menu, Point location) {
    for (const Menu* tray : trayMenus_) {
        if (tray == menu.get()) return;
    }
    auto* view = new QMenu();
    fill(*view, menu);
    popUps_[menu.get()] = view;
    std::weak_ptr<Menu> weak = menu;
    QObject::connect(view, &QMenu::aboutToHide, view, [this, weak] {
        if (auto current = weak.lock(); current && mac_.menus().isOpen(*current)) mac_.menus().close(*current);
    });
    view->popup(SessionScreen::globalPoint(location).toPoint());
}

}  // namespace kestrune
