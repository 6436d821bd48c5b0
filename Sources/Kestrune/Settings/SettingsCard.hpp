#pragma once

#include <QColor>
#include <QFrame>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kestrune {

// A card of the settings window: the symbol in its tint beside the title (and subtitle), an
// optional accessory on the right, the rows below.
// Stand-in until the settings window is built: the card as the privacy card uses it.
class SettingsCard : public QFrame {
public:
    SettingsCard(std::string symbol, QColor tint, std::string title, std::optional<std::string> subtitle,
                 QWidget* accessory, std::vector<QWidget*> rows, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    QColor tint() const { return tint_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    const std::vector<QWidget*>& rows() const { return rows_; }

private:
    std::string symbol_;
    QColor tint_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    std::vector<QWidget*> rows_;
};

}  // namespace kestrune
