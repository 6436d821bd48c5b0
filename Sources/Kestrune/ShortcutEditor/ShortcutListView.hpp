#pragma once

#include <QScrollArea>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrune {

// The editor's scrolling list: it creates widgets only for the rows in view (and a small margin),
// keeps a row's widget by its item id across refreshes (so that an open question still reaches the
// recorder inside it) unless that widget cannot show the refreshed row, and reports the visible
// part on every scroll step.
class ShortcutListView : public QScrollArea {
public:
    struct Row {
        std::string id;
        int height = 32;
    };
    // Makes the widget of a row; `update` brings a kept widget in line with a refreshed row, or
    // answers false when the widget cannot show it (it is then made anew).
    using Make = std::function<QWidget*(const Row& row, QWidget* parent)>;
    using Update = std::function<bool(const Row& row, QWidget* widget)>;
    // The top and bottom of the visible part, in list coordinates.
    using Scrolled = std::function<void(double top, double bottom)>;

    static constexpr int kMargin = 2;  // rows kept beyond each edge of the view

    explicit ShortcutListView(Make make, Update update = {}, QWidget* parent = nullptr);

    // A new list: kept widgets whose id is still listed are reused (when `update` takes them), the
    // others go.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    void onScrolled(Scrolled scrolled) { scrolled_ = std::move(scrolled); }

    // The widgets that exist now, by row id.
    const std::map<std::string, QWidget*>& liveWidgets() const { return live_; }
    QWidget* widgetFor(const std::string& id) const;
    // The top of the row in the list; -1 when no row has the id.
    int offsetOf(const std::string& id) const;
    // Scrolls so that the row stands in the middle of the view; false when no row has the id.
    bool centre(const std::string& id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layoutRows();

    Make make_;
    Update update_;
    Scrolled scrolled_;
    std::vector<Row> rows_;
    std::vector<int> offsets_;
    std::map<std::string, QWidget*> live_;
    QWidget* content_ = nullptr;
};

}  // namespace kestrune
