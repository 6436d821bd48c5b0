#pragma once

#include <QFrame>
#include <QToolButton>
#include <QWidget>

#include <string>

class QBoxLayout;
class QLabel;

namespace kestrune {

// The popover of a help button: the title in the headline style over the explanation, 260 wide,
// inset by 12, as tall as the text needs. A click outside or Escape closes it.
class SettingsHelpPopover final : public QFrame {
public:
    SettingsHelpPopover(const std::string& title, const std::string& explanation, QWidget* parent);
    QLabel* titleLabel() const { return title_; }
    QLabel* explanationLabel() const { return explanation_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* title_;
    QLabel* explanation_;
};

// A small question-mark button (22 by 22) whose tooltip and Accessibility label are "Help: " and
// the title; a click opens its popover beside it, another click closes it.
class SettingsHelpButton final : public QToolButton {
public:
    SettingsHelpButton(std::string title, std::string explanation, QWidget* parent = nullptr);
    bool isPresented() const;
    // The open popover, or null.
    SettingsHelpPopover* popover() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();

    std::string title_;
    std::string explanation_;
    SettingsHelpPopover* popover_ = nullptr;
};

// A read-only row: the title, a flexible gap of at least 12, the value (secondary, when not
// empty) and a help button (when there is an explanation); at least 28 high.
class SettingsInfoRow : public QWidget {
public:
    SettingsInfoRow(const std::string& title, const std::string& value, const std::string& explanation,
                    QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return value_; }
    SettingsHelpButton* helpButton() const { return help_; }

private:
    QLabel* title_;
    QLabel* value_ = nullptr;
    SettingsHelpButton* help_ = nullptr;
};

// A titled group in which the setup views stack their rows tightly: the title in the
// subheadline style, semibold; the rows from the leading edge, 4 apart, inset by 6.
class CompactSettingsSection : public QFrame {
public:
    CompactSettingsSection(const std::string& title, QWidget* parent = nullptr);
    QBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
    QBoxLayout* content_;
};

}  // namespace kestrune
