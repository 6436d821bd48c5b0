#pragma once

#include <string_view>

namespace kestrune {

// Whether a key pressed now would land where the application must not act on it: a text
// field or area, a combo box, a sheet, a menu or menu item, a dialog or a modal window.
struct LightroomInputFocus {
    enum class State { allowed, blocked, unknown };

    // One pass over Lightroom's focus within `budget` seconds: the focused element is read
    // under `appTimeout`, every further read under `itemTimeout`. Any thread.
    static State query(int pid, float appTimeout, float itemTimeout, double budget);

    // The check every caller uses: a quick pass (8 ms, 5 ms, 35 ms budget) and, only when it
    // answers `unknown`, a patient one (120 ms, 80 ms, 200 ms budget) whose answer stands.
    static State query(int pid);
};

std::string_view toString(LightroomInputFocus::State state);

}  // namespace kestrune
