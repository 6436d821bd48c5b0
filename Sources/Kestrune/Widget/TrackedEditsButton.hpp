#pragma once

#include "CorrectionCore/ObservableObject.hpp"

#include <QWidget>

namespace kestrune {

class TrackedEditsService;
class SyncClickFeedback;

// The widget's copy button over the tracked-edits service and the sync acknowledgement pulse.
//
// Stand-in until the widget's copy works: a button with the copy symbol that lights up while
// the pulse is active; a click does nothing yet.
class TrackedEditsButton : public QWidget {
public:
    TrackedEditsButton(TrackedEditsService& tracked, SyncClickFeedback& feedback, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TrackedEditsService& tracked_;
    SyncClickFeedback& feedback_;
    ObserverHandle pulse_;
};

}  // namespace kestrune
