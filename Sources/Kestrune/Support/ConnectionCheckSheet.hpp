#pragma once

#include "Kestrune/Support/SupportSheet.hpp"

class QPushButton;

namespace kestrune {

class ConnectionSetupView;

// The connection check over a support page (620 by 410): a new connection page in its ordinary
// (not initial-setup) mode over the shared setup autopilot, and "Close" (also Escape) at the
// trailing end. It starts no work of its own; the page and the autopilot do.
class ConnectionCheckSheet final : public SupportSheet {
public:
    static constexpr const char* kTitle = "Check Connection";
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 410;

    explicit ConnectionCheckSheet(QWidget* parent);
    ConnectionSetupView* page() const { return page_; }
    QPushButton* closeButton() const { return close_; }

private:
    ConnectionSetupView* page_;
    QPushButton* close_;
};

}  // namespace kestrune
