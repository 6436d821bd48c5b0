/*
 * Fills a host with its root widget and registers a factory that gives such hosts an accessible
 * interface without role, children or text, marked invisible.
 */
#include "Kestrune/Interface/QuietHostingView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>

namespace kestrune {
namespace {

// What Accessibility learns of a quiet host: nothing.
class QuietAccessible final : public QAccessibleWidget {
public:
    explicit QuietAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Null for other objects leaves them to Qt's remaining factories.
QAccessibleInterface* quietFactory(const QString&, QObject* object) {
    if (auto* host = dynamic_cast<QuietHostingView*>(object)) return new QuietAccessible(host);
    return nullptr;
}

void installFactoryOnce() {
    // Factories serve the whole process, so the first host built registers this one for the later
    // hosts too.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(quietFactory);
}

}  // namespace

QuietHostingView::QuietHostingView(QWidget* root, QWidget* parent) : QWidget(parent), root_(root) {
    installFactoryOnce();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the root to the layout makes it the host's child, deleted with it; without a root the
    // host stays empty.
    if (root_) layout->addWidget(root_);
}

}  // namespace kestrune
