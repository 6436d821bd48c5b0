#pragma once

#include <optional>
#include <string>

namespace kestrune {

// The hold-key row the shortcut editor is to reveal next: a settings row that shows an activation
// key stores its mode id ("exposure", …) in `pending` and posts `shortcutRevealRequested`; the
// editor takes the id (clearing it) when its page comes on screen or the notice arrives.
// Main thread.
class ShortcutReveal {
public:
    static constexpr const char* shortcutRevealRequested = "Kestrune.shortcutRevealRequested";

    static ShortcutReveal& shared();
    std::optional<std::string> pending;
};

}  // namespace kestrune
