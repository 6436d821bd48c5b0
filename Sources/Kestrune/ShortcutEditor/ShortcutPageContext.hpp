#pragma once

#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Recorder/ShortcutRecorder.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// What a row inside the shortcut editor page reads of the page around it: whether shortcut texts
// are English only, which row is highlighted (and how a click selects another), and the actions
// through which it shows a field hint (the same hint again hides it), a notice or a question.
// Outside a page the context is empty: English-only off, nothing selectable and no action, so a
// view there cannot ask.
struct ShortcutPageContext {
    bool englishOnly = false;
    std::function<std::optional<std::string>()> selectedRow;
    std::function<void(const std::optional<std::string>&)> selectRow;
    std::function<void(const std::string&)> hintAction;
    std::function<void(const std::string&)> noticeAction;
    std::function<void(const ShortcutDialog&)> dialogAction;

    bool isSelected(const std::string& rowID) const;
    // A click on a selectable row: it becomes the highlighted one. False without a page.
    bool select(const std::string& rowID) const;
    // Hands a question to the page; false when there is no page to show it.
    bool ask(const ShortcutDialog& dialog) const;

    // What a recorder in the page reads: the page's English-only switch and notice action, and the
    // appearance report of the key field around it.
    ShortcutRecorderEnvironment recorderEnvironment(std::function<void(ShortcutRecorderAppearance)> appearanceChanged = {}) const;
    // The recorder's dialog delivery for a row in the page: each question it produces goes to the
    // page; the "no question" sent as recording starts leaves the page's question as it is.
    std::function<void(const std::optional<ShortcutDialog>&)> conflictDelivery() const;
};

}  // namespace kestrune
