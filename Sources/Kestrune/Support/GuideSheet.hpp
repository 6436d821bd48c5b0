#pragma once

#include "Kestrune/Support/SupportSheet.hpp"

class QLabel;
class QPushButton;

namespace kestrune {

// The user guide over the About page (600 by 420): the guide of the interface language, read
// when the sheet is made, in a scrolling selectable text; "Third-Party Licenses…" and "Close"
// (also Escape) below it.
class GuideSheet final : public SupportSheet {
public:
    static constexpr const char* kTitle = "User Guide";
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 420;

    explicit GuideSheet(QWidget* parent);
    QLabel* text() const { return text_; }
    QPushButton* licensesButton() const { return licenses_; }
    QPushButton* closeButton() const { return close_; }

private:
    QLabel* text_;
    QPushButton* licenses_;
    QPushButton* close_;
};

}  // namespace kestrune
