#pragma once

#include "Kestrune/Interface/NextTurnRefresh.hpp"
#include "Kestrune/Widget/RecordedEditEntry.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrune {

class TextServices;
class TrackedEditsService;

// What the recorded-edits list shows: the status alone while there is one, otherwise the
// "Parameters" and "Masks" sections (an empty one is left out), one row per entry with its title
// and displayed value.
struct RecordedEditsContent {
    struct Row {
        std::string title;
        std::string value;
        bool operator==(const Row&) const = default;
    };
    struct Section {
        std::string title;
        std::vector<Row> rows;
        bool operator==(const Section&) const = default;
    };

    std::optional<std::string> status;
    std::vector<Section> sections;

    bool operator==(const RecordedEditsContent&) const = default;

    static RecordedEditsContent make(const std::vector<RecordedEditEntry>& entries, const std::string& status,
                                     const TextServices& text);
};

// The list view of the recorded-edits window, over the tracked-edits service's entries and
// status: 350 × 280 points, the headline, then the status or the sections in a scroll view.
class RecordedEditsView : public QWidget {
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 280;
    static constexpr int kPadding = 16;
    static constexpr int kValueWidth = 130;

    explicit RecordedEditsView(TrackedEditsService& model, QWidget* parent = nullptr);
    ~RecordedEditsView() override;

    // Rebuilds the view from the service's current list.
    void refresh();
    const RecordedEditsContent& content() const { return content_; }
    QLabel* statusLabel() const { return status_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    TrackedEditsService& model_;
    RecordedEditsContent content_;
    QLabel* status_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    ObserverHandle subscription_;
    NextTurnRefresh nextTurn_{[this] { refresh(); }};
};

}  // namespace kestrune
