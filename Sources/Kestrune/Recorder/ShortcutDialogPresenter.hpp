#pragma once

#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Shell/StandInService.hpp"

#include <functional>
#include <vector>

namespace kestrune {

// Asks the user a question in the application's dialog style, modally, on the main thread.
//
// Stand-in until the dialogs are built: records each dialog and answers with `answer` (set by
// whoever drives it; dismiss without one). The answer runs while the question is "on screen".
class ShortcutDialogPresenter final : public StandInService<ShortcutDialogPresenter> {
public:
    static ShortcutDialog::Outcome runModal(const ShortcutDialog& dialog) {
        auto& presenter = shared();
        presenter.presented.push_back(dialog);
        return presenter.answer ? presenter.answer(dialog) : ShortcutDialog::Outcome::dismiss;
    }

    std::function<ShortcutDialog::Outcome(const ShortcutDialog&)> answer;
    std::vector<ShortcutDialog> presented;
};

}  // namespace kestrune
