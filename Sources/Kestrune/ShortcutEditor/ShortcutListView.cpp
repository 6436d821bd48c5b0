#include "Kestrune/ShortcutEditor/ShortcutListView.hpp"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace kestrune {

ShortcutListView::ShortcutListView(Make make, Update update, QWidget* parent)
    : QScrollArea(parent), make_(std::move(make)), update_(std::move(update)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    content_ = new QWidget();
    setWidget(content_);
    // The rows draw on the ground around the list (setting the widget turned the filling on).
    content_->setAutoFillBackground(false);
}

void ShortcutListView::setRows(std::vector<Row> rows) {
    rows_ = std::move(rows);
    offsets_.assign(rows_.size() + 1, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) offsets_[i + 1] = offsets_[i] + rows_[i].height;
    content_->resize(viewport()->width(), offsets_.back());
    // Widgets of rows that left the list go now, and so do those that cannot show their refreshed
    // row (the layout below makes them anew); the others are brought up to date.
    for (auto it = live_.begin(); it != live_.end();) {
        auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id == it->first; });
        if (row == rows_.end() || (update_ && !update_(*row, it->second))) {
            delete it->second;
            it = live_.erase(it);
        } else {
            ++it;
        }
    }
    layoutRows();
}

QWidget* ShortcutListView::widgetFor(const std::string& id) const {
    auto found = live_.find(id);
    return found == live_.end() ? nullptr : found->second;
}

int ShortcutListView::offsetOf(const std::string& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) return offsets_[i];
    }
    return -1;
}

bool ShortcutListView::centre(const std::string& id) {
    const int top = offsetOf(id);
    if (top < 0) return false;
    const auto index = std::size_t(std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id == id; }) - rows_.begin());
    const int middle = top + rows_[index].height / 2;
    verticalScrollBar()->setValue(middle - viewport()->height() / 2);
    return true;
}

void ShortcutListView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    content_->resize(viewport()->width(), offsets_.empty() ? 0 : offsets_.back());
    layoutRows();
}

void ShortcutListView::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    layoutRows();
}

void ShortcutListView::layoutRows() {
    if (rows_.empty()) {
        if (scrolled_) scrolled_(0, viewport()->height());
        return;
    }
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // The rows that touch the view, found by halving, and the margin around them.
    auto first = std::upper_bound(offsets_.begin(), offsets_.end() - 1, top) - offsets_.begin() - 1;
    auto last = std::lower_bound(offsets_.begin(), offsets_.end() - 1, bottom) - offsets_.begin();
    const auto from = std::size_t(std::max<long>(0, long(first) - kMargin));
    const auto to = std::min(rows_.size(), std::size_t(last) + kMargin);
    std::map<std::string, QWidget*> keep;
    const int width = viewport()->width();
    for (std::size_t i = from; i < to; ++i) {
        const auto& row = rows_[i];
        QWidget* widget = nullptr;
        if (auto found = live_.find(row.id); found != live_.end()) {
            widget = found->second;
            live_.erase(found);
        } else {
            widget = make_(row, content_);
            if (!widget) continue;
            widget->setParent(content_);
            widget->show();
        }
        widget->setGeometry(0, offsets_[i], width, row.height);
        keep.emplace(row.id, widget);
    }
    // Rows out of view lose their widgets, except one that has the keyboard focus (a recording key
    // field keeps its recorder).
    for (auto& [id, widget] : live_) {
        if (widget->isAncestorOf(QApplication::focusWidget()) || widget == QApplication::focusWidget()) {
            keep.emplace(id, widget);
        } else {
            delete widget;
        }
    }
    live_ = std::move(keep);
    if (scrolled_) scrolled_(top, bottom);
}

}  // namespace kestrune
