#pragma once

#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"
#include "Simulator/SimulatedModalRuns.hpp"

#include <QTest>

#include <functional>
#include <stdexcept>
#include <vector>

namespace kestrune {

// Answers every modal question of the application on virtual time: keeps the question and presses
// the button `answer` picks (cancel when unset), after `whileAsking` ran with the panel still up.
class DialogAnswers {
public:
    using Role = ShortcutDialog::Button::Role;

    explicit DialogAnswers(SimulatedModalRuns& runs) : runs_(runs) { install(); }

    // Makes these answers the modal runs' responder again, after a test installed another one.
    void install() {
        runs_.setResponder([this](ModalWindow& window) {
            auto& panel = dynamic_cast<ShortcutDialogPanel&>(window);
            presented.push_back(panel.content()->dialog());
            if (whileAsking) whileAsking(panel);
            const Role role = answer ? answer(presented.back()) : Role::cancel;
            QPushButton* button = panel.content()->button(role);
            if (!button) throw std::logic_error("the question has no such button");
            QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    std::function<Role(const ShortcutDialog&)> answer;
    std::function<void(ShortcutDialogPanel&)> whileAsking;
    std::vector<ShortcutDialog> presented;

private:
    SimulatedModalRuns& runs_;
};

}  // namespace kestrune
