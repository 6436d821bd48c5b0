/*
 * Shows one settings page at a time and builds a page's view when it is first needed. An update
 * refreshes the built views, reads the caller's selection and switches the stack to match, while a
 * click in the strip switches the stack and writes the selection back. A flag set during updates
 * keeps the first path from writing back what it has just read. Publishing the tabs and cleaning
 * up the focus wait for the main loop and reach the container through a weak handle.
 */
#include "Kestrune/Settings/ClassicSettingsTabs.hpp"

#include "Kestrune/Settings/SettingsTabsModel.hpp"
#include "Platform/Platform.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <set>

namespace kestrune {

ClassicSettingsTabs::ClassicSettingsTabs(Selection selection, std::vector<ClassicSettingsPage> pages, QWidget* parent)
    : QWidget(parent), selection_(std::move(selection)), self_(std::make_shared<ClassicSettingsTabs*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    // One placeholder per page; no page is built or selected until the first update.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Placeholders give the stack an entry for every page, so stack and page indexes agree
        // from the start.
        auto* placeholder = new QWidget(stack_);
        stack_->addWidget(placeholder);
        views_.push_back(placeholder);
        built_.push_back(false);
    }
    // Stored before the call because update() ignores a list whose length differs from pages_.
    pages_ = std::move(pages);
    update(pages_);
}

ClassicSettingsTabs::~ClassicSettingsTabs() = default;

int ClassicSettingsTabs::currentIndex() const { return stack_->currentIndex(); }

QWidget* ClassicSettingsTabs::pageView(int index) const {
    if (index < 0 || index >= pageCount() || !built_[static_cast<std::size_t>(index)]) return nullptr;
    return views_[static_cast<std::size_t>(index)];
}

void ClassicSettingsTabs::update(std::vector<ClassicSettingsPage> pages) {
    // A list of another length is dropped and the old pages are used again, since views_ and
    // built_ were sized in the constructor.
    if (pages.size() == pages_.size()) pages_ = std::move(pages);
    updating_ = true;
    int index = 0;
    std::vector<std::string> titles;
    std::set<int> badged;
    if (!pages_.empty()) {
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            // This runs before the wanted page is built, so a view made further down gets its
            // first update call on a later pass.
            if (built_[i] && pages_[i].update) pages_[i].update(views_[i]);
        }
        const std::string wanted = selection_.get ? selection_.get() : std::string();
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            // With ids "a", "b" and "c", a selection of "b" gives index 1. An unknown id leaves
            // index 0, the first page.
            if (pages_[i].id == wanted) {
                index = static_cast<int>(i);
                break;
            }
        }
        preparePage(index);
        // A refresh of the built page already showing skips this, and so leaves the keyboard focus
        // alone.
        if (stack_->currentIndex() != index || !built_[static_cast<std::size_t>(index)]) selectItem(index);
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            titles.push_back(pages_[i].title);
            if (pages_[i].badge) badged.insert(static_cast<int>(i));
        }
    }
    // The strip follows one turn later, after the stack has already switched.
    std::weak_ptr<ClassicSettingsTabs*> weak = self_;
    Platform::current().mainLoop.async([weak, titles, badged, index] {
        auto& model = SettingsTabsModel::shared();
        model.publish(titles, badged, index);
        model.select = [weak](int i) {
            if (auto self = weak.lock()) (*self)->select(i);
        };
    });
    updating_ = false;
}

void ClassicSettingsTabs::select(int index) {
    if (index < 0 || index >= pageCount()) return;
    selectItem(index);
}

void ClassicSettingsTabs::preparePage(int index) {
    const auto i = static_cast<std::size_t>(index);
    if (built_[i] || !pages_[i].make) return;
    QWidget* view = pages_[i].make();
    // The page stays marked as unbuilt, so the next attempt to show it calls make again.
    if (!view) return;
    QWidget* placeholder = views_[i];
    // Has to be read before the swap. Inserting at index 1 pushes the placeholder to 2, and
    // removing it moves the later pages back to their own indexes, but the stack may by then show
    // another page.
    const bool current = stack_->currentWidget() == placeholder;
    stack_->insertWidget(index, view);
    stack_->removeWidget(placeholder);
    placeholder->deleteLater();
    views_[i] = view;
    built_[i] = true;
    if (current) stack_->setCurrentIndex(index);
}

void ClassicSettingsTabs::selectItem(int index) {
    // Will select: the page is built before it shows.
    preparePage(index);
    stack_->setCurrentIndex(index);
    didSelect(index);
}

void ClassicSettingsTabs::didSelect(int index) {
    std::weak_ptr<ClassicSettingsTabs*> weak = self_;
    // Queued before the updating_ test, so focus is cleaned up after switches made by update() as
    // well.
    Platform::current().mainLoop.async([weak] {
        if (auto self = weak.lock()) (*self)->cleanUpFocus();
    });
    if (updating_) return;
    if (selection_.set) selection_.set(pages_[static_cast<std::size_t>(index)].id);
}

void ClassicSettingsTabs::cleanUpFocus() {
    QWidget* top = window();
    if (!top) return;
    QWidget* focused = top->focusWidget();
    if (!focused || focused == stack_) return;
    // Focus outside the pages is none of this container's business and stays where it is.
    if (!stack_->isAncestorOf(focused)) return;
    // A text field being edited keeps the keyboard.
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
        qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused)) {
        return;
    }
    focused->clearFocus();
    top->setFocus(Qt::OtherFocusReason);
}

}  // namespace kestrune
