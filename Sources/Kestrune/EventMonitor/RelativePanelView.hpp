#pragma once

#include "Kestrune/EventMonitor/ParameterHighlightView.hpp"
#include "Kestrune/EventMonitor/RelativeFeedback.hpp"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <string>

namespace kestrune {

// The relative panel's font: the system font with monospaced digits, 13 points, medium weight.
struct RelativePanelFont {
    static QFont font();
    // The width of `text` in that font, in points.
    static double width(const std::string& text);
};

// The relative adjustment's counter: the prefix ("Δ +"), the integer digits right-aligned and the
// fraction left-aligned, in fixed places so the digits keep still while the value changes.
class RelativeCounterView : public QWidget {
public:
    explicit RelativeCounterView(QWidget* parent = nullptr);
    void update(const RelativeCounterParts& parts);
    int fixedWidth() const { return fixedWidth_; }
    const QLabel* prefix() const { return prefix_; }
    const QLabel* integer() const { return integer_; }
    const QLabel* fraction() const { return fraction_; }

private:
    QLabel* prefix_;
    QLabel* integer_;
    QLabel* fraction_;
    int fixedWidth_ = 0;
};

// The relative panel's content: a dark rounded plate (the heads-up material approximated) with one
// text, or the counter for a change text shown at the fixed relative width.
class RelativePanelView : public QWidget {
public:
    explicit RelativePanelView(QWidget* parent = nullptr);
    // Lays the text out at width `width` and answers the panel's height (at least 42; more for
    // wrapped lines). At the fixed relative width a change text shows in the counter.
    int show(const std::string& text, bool fixedRelativeWidth, int width);
    static constexpr int kMinimumHeight = 42;
    const QLabel* label() const { return label_; }
    const RelativeCounterView* counter() const { return counter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    RelativeCounterView* counter_;
};

// The parameter highlight's content: the model's soft white rounded plate at a moment.
class ParameterHighlightWidget : public QWidget {
public:
    ParameterHighlightWidget(const ParameterHighlightView& model, QWidget* parent = nullptr);
    void setTime(double uptime);
    double time() const { return time_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ParameterHighlightView& model_;
    double time_ = 0;
};

}  // namespace kestrune
