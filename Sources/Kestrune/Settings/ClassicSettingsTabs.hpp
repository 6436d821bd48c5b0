#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QStackedWidget;

namespace kestrune {

// One page of the settings window: its id (what the selection holds), its tab title, how to build
// its view (once, when it is first about to be shown), how to bring a built view up to date, and
// whether its tab carries a badge.
struct ClassicSettingsPage {
    std::string id;
    std::string title;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> update;
    bool badge = false;
};

// The settings pages, one shown at a time, switched by id through a two-way selection owned by
// the caller. Each page's view is built the first time the page is about to be shown and kept
// for the container's life; later updates only bring built views up to date. The container
// publishes its titles, badges and selected index to SettingsTabsModel one turn after each update,
// and after a switch drops the keyboard focus of a control inside the pages (a text field being
// edited keeps it). The pages must keep their number, order and ids for the container's life: a
// caller whose pages change makes a new container.
class ClassicSettingsTabs final : public QWidget {
public:
    struct Selection {
        std::function<std::string()> get;
        std::function<void(const std::string&)> set;
    };

    ClassicSettingsTabs(Selection selection, std::vector<ClassicSettingsPage> pages, QWidget* parent = nullptr);
    ~ClassicSettingsTabs() override;

    // Takes new page values (same ids in the same order) and the selection's current value.
    void update(std::vector<ClassicSettingsPage> pages);
    // Switches to the page at an index as a click in the strip does; ignored outside the pages.
    void select(int index);

    int currentIndex() const;
    // The built view of a page, or null while it still has its placeholder.
    QWidget* pageView(int index) const;
    int pageCount() const { return static_cast<int>(pages_.size()); }
    QStackedWidget* stack() const { return stack_; }

private:
    void preparePage(int index);
    void selectItem(int index);
    void didSelect(int index);
    void cleanUpFocus();

    Selection selection_;
    std::vector<ClassicSettingsPage> pages_;
    std::vector<QWidget*> views_;  // the placeholder or the built view of each page
    std::vector<bool> built_;
    QStackedWidget* stack_;
    bool updating_ = false;
    // Deferred work holds this weakly.
    std::shared_ptr<ClassicSettingsTabs*> self_;
};

}  // namespace kestrune
