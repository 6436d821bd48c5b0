/*
 * Reads the menu bar of a running application through Accessibility, records its command items
 * with their key equivalents, and presses one item found by its titles. A scan walks the menus
 * recursively under one deadline, notes whether anything was cut short, then drops repeated ids
 * and sorts. A press keeps nothing from a scan: it checks the focus, follows the path level by
 * level through the live menus, and checks the focus again before acting. Attribute reads go
 * through one function that answers none for a late or failed read, so the callers treat both
 * alike.
 */
#include "Kestrune/Keyboard/NativeKeyboardMenuReader.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Observation/LightroomInputFocus.hpp"
#include "Platform/AXVisits.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kestrune {
namespace {

// A failed read, a missing value and a value of another type all give the empty string, so callers
// cannot tell an unreadable title from an empty one.
std::string stringOf(const std::optional<AXValue>& value) {
    if (value && value->string()) return *value->string();
    return {};
}

AXValue::Elements elementsOf(const std::optional<AXValue>& value) {
    if (value && value->elements()) return *value->elements();
    return {};
}

// A number's integer value; none for anything that is not a finite number.
std::optional<double> integerOf(const std::optional<AXValue>& value) {
    if (!value || !value->isNumber()) return std::nullopt;
    auto number = value->number();
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return std::trunc(*number);
}

// The root locale keeps the result independent of the user's language; under Turkish rules an "i"
// would become a dotted capital.
std::string upperCased(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

// Brings text to NFC, so that "e" followed by a combining acute and the single "é" give the same
// bytes. When ICU reports a failure the text comes back unchanged.
std::string composed(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString normal = nfc->normalize(source, status);
    if (U_FAILURE(status)) return text;
    std::string result;
    normal.toUTF8String(result);
    return result;
}

NativeKeyboardMenuReader::PressResult result(const char* outcome, bool retryable) { return {outcome, retryable}; }

// The state of one scan, shared by every step of its walk. Each element is visited once.
struct Walk {
    explicit Walk(double deadline) : deadline(deadline) {}

    double deadline;
    std::vector<NativeKeyboardMenuEntry> entries;
    AXVisits visits{NativeKeyboardMenuReader::kMaximumVisited};
    // Set once the depth, the deadline or the visit limit stops the walk, and not cleared again;
    // the scan then counts as incomplete.
    bool truncated = false;

    std::optional<AXValue> read(const AXElementRef& element, const char* attribute) const {
        return NativeKeyboardMenuReader::value(element, attribute, deadline);
    }

    // The path is taken by value, so a title added here reaches the descendants but not the
    // siblings. Only titled menu bar items and menu items extend it; a menu in between uses up a
    // depth level without adding a part.
    void step(const AXElementRef& element, std::vector<std::string> path, int depth) {
        if (depth > NativeKeyboardMenuReader::kMaximumDepth || uptime() >= deadline) {
            truncated = true;
            return;
        }
        // Meeting an element again is no loss and leaves the flag alone; only running out of
        // visits marks the scan as cut.
        if (!visits.enter(element)) {
            truncated = truncated || visits.exhausted();
            return;
        }
        const std::string role = stringOf(read(element, AXAttribute::role));
        const std::string title = stringOf(read(element, AXAttribute::title));
        const bool titledItem = (role == AXRole::menuBarItem || role == AXRole::menuItem) && !title.empty();
        if (titledItem) path.push_back(title);
        const bool lightroomPath = NativeKeyboardMenuEntry::isLightroomPath(path);
        // A path of fewer than two titles is followed whatever the check says. From two on, a
        // rejected path ends the branch before its children are read, which saves budget.
        if (path.size() >= 2 && !lightroomPath) return;
        const AXValue::Elements children = elementsOf(read(element, AXAttribute::children));
        if (role == AXRole::menuItem && !title.empty() && lightroomPath) {
            bool opensMenu = false;
            // An item holding a menu is a submenu heading: it is not recorded, but its children
            // are still walked below.
            for (const auto& child : children) {
                if (stringOf(read(child, AXAttribute::role)) == AXRole::menu) {
                    opensMenu = true;
                    break;
                }
            }
            if (!opensMenu) {
                NativeKeyboardMenuEntry entry;
                entry.path = path;
                entry.shortcut = NativeKeyboardMenuReader::shortcut(element, deadline);
                auto enabled = read(element, AXAttribute::enabled);
                // An enabled state that cannot be read counts as disabled.
                entry.enabled = enabled && enabled->isNumber() && enabled->number().value_or(0) != 0;
                entries.push_back(std::move(entry));
            }
        }
        for (const auto& child : children) step(child, path, depth + 1);
    }
};

}  // namespace

std::optional<AXValue> NativeKeyboardMenuReader::value(const AXElementRef& element, const char* attribute,
                                                       double deadline) {
    if (!element || uptime() >= deadline) return std::nullopt;
    // The short time-out keeps one unresponsive element from using up the whole budget. The
    // deadline is checked only before the read, so a read begun just in time may end slightly
    // after it.
    element->setMessagingTimeout(kReadTimeout);
    AXValue value;
    if (element->copyAttributeValue(attribute, value) != kAXErrorSuccess) return std::nullopt;
    return value;
}

NativeKeyboardMenuReader::Scan NativeKeyboardMenuReader::scan(int pid) {
    Walk walk(uptime() + kScanBudget);
    AXElementRef application = Platform::current().accessibilityElements.createApplication(pid);
    auto menuBar = walk.read(application, AXAttribute::menuBar);
    if (!menuBar || !menuBar->isElement()) return {};
    for (const auto& top : elementsOf(walk.read(menuBar->element(), AXAttribute::children))) {
        const std::string title = stringOf(walk.read(top, AXAttribute::title));
        if (title == "Apple" || title == "\uF8FF") continue;  // the system's own menu
        walk.step(top, {}, 0);
    }
    Scan scan;
    std::unordered_set<std::string> seen;
    for (auto& entry : walk.entries) {
        // The first entry met in menu order wins among equal ids; sorting comes afterwards and
        // does not affect which one is kept.
        if (seen.insert(entry.id()).second) scan.entries.push_back(std::move(entry));
    }
    sortByPath(scan.entries);
    // An empty result is not complete, because failed reads look just like empty menus.
    scan.complete = !walk.truncated && !scan.entries.empty();
    return scan;
}

std::optional<RecordedShortcut> NativeKeyboardMenuReader::shortcut(const AXElementRef& item, double deadline) {
    const std::string character = stringOf(value(item, AXAttribute::menuItemCmdChar, deadline));
    auto virtualKey = integerOf(value(item, AXAttribute::menuItemCmdVirtualKey, deadline));
    if (!virtualKey) return std::nullopt;
    // Zero is also the code of a real key, so it means "no shortcut" only when there is no
    // character either.
    if (character.empty() && *virtualKey == 0) return std::nullopt;
    auto modifierNumber = integerOf(value(item, AXAttribute::menuItemCmdModifiers, deadline));
    // Bounding the number first keeps the cast below defined: 4.0e18 lies within the range of a
    // signed 64-bit integer, about 9.2e18.
    if (!modifierNumber || std::fabs(*modifierNumber) > 4.0e18) return std::nullopt;
    // A key code outside the 16-bit range is no key at all, never a wrapped one.
    if (*virtualKey < 0 || *virtualKey > 65535) return std::nullopt;

    const std::int64_t bits = static_cast<std::int64_t>(*modifierNumber) & 0xF;
    std::uint64_t modifiers = 0;
    // The Command bit is inverted: set means without Command. So 0 gives Command alone, 3 gives
    // Command, Shift and Option, and 12 gives Control alone.
    if ((bits & 8) == 0) modifiers |= RecordedShortcut::kCommand;
    if ((bits & 1) != 0) modifiers |= RecordedShortcut::kShift;
    if ((bits & 2) != 0) modifiers |= RecordedShortcut::kOption;
    if ((bits & 4) != 0) modifiers |= RecordedShortcut::kControl;

    RecordedShortcut shortcut;
    shortcut.keyCode = static_cast<std::uint16_t>(*virtualKey);
    shortcut.modifiers = modifiers;
    // Keys without a character are named by their code, as in "Key 122".
    shortcut.keyName = character.empty() ? "Key " + std::to_string(shortcut.keyCode) : upperCased(character);
    return shortcut;
}

// Another application in front or a blocked focus is a final refusal; only an undetermined focus
// is worth retrying.
std::optional<NativeKeyboardMenuReader::PressResult> NativeKeyboardMenuReader::focusFailure(int pid) {
    auto front = FrontmostTracker::shared().application();
    if (!front || front->processIdentifier() != pid) return result("foreground", false);
    switch (LightroomInputFocus::query(pid)) {
    case LightroomInputFocus::State::allowed: return std::nullopt;
    case LightroomInputFocus::State::blocked: return result("focus-blocked", false);
    case LightroomInputFocus::State::unknown: return result("focus-unavailable", true);
    }
    return result("focus-unavailable", true);
}

NativeKeyboardMenuReader::PressResult NativeKeyboardMenuReader::perform(const std::vector<std::string>& path, int pid) {
    if (auto failure = focusFailure(pid)) return *failure;
    const double deadline = uptime() + kPressBudget;
    AXElementRef application = Platform::current().accessibilityElements.createApplication(pid);
    auto menuBar = value(application, AXAttribute::menuBar, deadline);
    if (!menuBar || !menuBar->isElement()) return result("menu-unavailable", true);

    AXElementRef candidate = menuBar->element();
    // Each round replaces the candidate with its one child of the wanted title, so every part must
    // match exactly one element.
    for (const auto& part : path) {
        const std::string wanted = NativeKeyboardMenuEntry::normalized(part);
        std::vector<AXElementRef> found;
        for (const auto& child : elementsOf(value(candidate, AXAttribute::children, deadline))) {
            AXValue::Elements expanded;
            // Menus carry no part of the path, so they are looked through. For File, Export the
            // first round compares the menu bar's items, and the second opens the menu under File
            // and compares the items in it.
            if (stringOf(value(child, AXAttribute::role, deadline)) == AXRole::menu) {
                expanded = elementsOf(value(child, AXAttribute::children, deadline));
            } else {
                expanded.push_back(child);
            }
            for (const auto& element : expanded) {
                if (NativeKeyboardMenuEntry::normalized(stringOf(value(element, AXAttribute::title, deadline))) == wanted) {
                    found.push_back(element);
                }
            }
        }
        // Reads past the deadline also end here, hence retryable. Two matches are refused rather
        // than pressing whichever comes first.
        if (found.empty()) return result("item-unavailable", true);
        if (found.size() > 1) return result("ambiguous-item", false);
        candidate = found.front();
    }

    auto enabled = value(candidate, AXAttribute::enabled, deadline);
    if (!enabled || !enabled->isNumber()) return result("enabled-unavailable", true);
    if (enabled->number().value_or(0) == 0) return result("disabled", true);
    // The search may have taken most of its 0.7 s, during which the user can have switched
    // application or moved the focus.
    if (auto failure = focusFailure(pid)) return *failure;
    candidate->setMessagingTimeout(kPressTimeout);
    // A failed call does not prove that the item was not triggered, so a retry could run the
    // command twice.
    if (candidate->performAction(AXAction::press) != kAXErrorSuccess) return result("press-failed", false);
    return result("ok", false);
}

void NativeKeyboardMenuReader::sortByPath(std::vector<NativeKeyboardMenuEntry>& entries) {
    std::vector<std::pair<std::vector<std::string>, NativeKeyboardMenuEntry>> keyed;
    keyed.reserve(entries.size());
    for (auto& entry : entries) {
        std::vector<std::string> key;
        key.reserve(entry.path.size());
        for (const auto& part : entry.path) key.push_back(composed(part));
        // The key is a composed copy made before the entry is moved, so the entry keeps its path
        // as it was read.
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    // UTF-8 bytes order like the scalars they encode; a vector that is a proper prefix compares less.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.clear();
    for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

}  // namespace kestrune
