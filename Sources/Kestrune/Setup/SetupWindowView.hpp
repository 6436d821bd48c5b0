#pragma once

#include "CorrectionCore/ObservableObject.hpp"

#include <QWidget>

class QLabel;

namespace kestrune {

class FirstRunAutopilot;

// The setup window's content over the shared autopilot.
//
// Stand-in until setup is built: the guidance's title and detail.
class SetupWindowView : public QWidget {
public:
    explicit SetupWindowView(FirstRunAutopilot& autopilot, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    void refresh();

private:
    FirstRunAutopilot& autopilot_;
    QLabel* title_;
    QLabel* detail_;
    ObserverHandle changes_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrune
