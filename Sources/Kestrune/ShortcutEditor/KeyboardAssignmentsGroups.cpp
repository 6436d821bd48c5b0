// The shortcut editor's command groups: opening and closing them in time, and their show-more rows.
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

// Opens or closes a group in stages: the rows change, the fade runs, and finishGroupToggle ends
// it. Ignored during a search, when all headers count as open, and while another toggle runs.
void KeyboardAssignmentsModel::toggleGroup(CommandGroup group, const std::optional<std::string>& firstRow) {
    if (isSearching() || groupBusy.get()) return;
    const bool closing = expandedGroups.get().count(group) > 0;
    selectedRow = std::nullopt;
    auto& loop = Platform::current().mainLoop;
    const bool reduceMotion = Platform::current().systemSettings.reduceMotion();
    std::weak_ptr<KeyboardAssignmentsModel> weak = weak_from_this();
    auto finish = [weak, firstRow] {
        if (auto model = weak.lock()) model->finishGroupToggle(firstRow);
    };
    auto groups = expandedGroups.get();
    if (closing) {
        // Has to happen before the rows disappear and the list gets shorter.
        reserveRoomForClosing();
        if (reduceMotion) {
            groups.erase(group);
            expandedGroups = groups;
            loop.async(finish);
            return;
        }
        // Blocks further toggles until `finish` clears it.
        groupBusy = true;
        fadingGroup = group;  // the rows fade out, the header loses its tint
        loop.asyncAfter(kCloseDone, [weak, group, finish] {
            auto model = weak.lock();
            if (!model) return;
            // Read afresh, since a reveal request or a change of filter may have altered the set
            // during the fade.
            auto open = model->expandedGroups.get();
            open.erase(group);
            model->expandedGroups = open;
            model->fadingGroup = std::nullopt;
            finish();
        });
        return;
    }
    groups.insert(group);
    if (reduceMotion) {
        expandedGroups = groups;
        loop.async(finish);
        return;
    }
    groupBusy = true;
    // The rows come in at opacity 0 and fade in from the next turn.
    fadingGroup = group;
    expandedGroups = groups;
    loop.async([weak] {
        if (auto model = weak.lock()) model->fadingGroup = std::nullopt;
    });
    loop.asyncAfter(kOpenDone, finish);
}

// Only ever shrinks the room, to the part still in view. With room 400, the spacer at 700 and the
// visible bottom at 900, 200 remains. The half point keeps rounding from causing endless small
// updates.
void ScrollRoomModel::trim(std::optional<double> spacerTop, double visibleBottom) {
    if (!(room.get() > 0) || !spacerTop) return;
    double visible = visibleBottom - *spacerTop;
    if (std::isnan(visible) || visible < 0) visible = 0;
    if (visible + 0.5 < room.get()) room = visible;
}

void KeyboardAssignmentsModel::reserveRoomForClosing() {
    const double wanted = std::max(0.0, viewportHeight.get() - kRoomMargin);
    // Room from an earlier closing is kept if it is larger.
    scrollRoom->room = std::max(scrollRoom->room.get(), wanted);
}

void KeyboardAssignmentsModel::finishGroupToggle(const std::optional<std::string>& firstRow) {
    groupBusy = false;
    // A row the user selected in the meantime stays selected.
    if (firstRow && selectedRow.get() == firstRow) selectedRow = std::nullopt;
    if (resignRecorderFocus) resignRecorderFocus();
}

void KeyboardAssignmentsModel::showMore(const std::optional<std::string>& scope) {
    if (!scope) {
        searchLimit = searchLimit.get() + kListStep;
        return;
    }
    auto limits = groupLimits.get();
    auto found = limits.find(*scope);
    // A scope without an entry already shows one step, so the first press has to store two.
    limits[*scope] = (found == limits.end() ? kListStep : found->second) + kListStep;
    groupLimits = limits;
}

double KeyboardAssignmentsModel::fadeOpacity(const std::optional<std::string>& groupTitle) const {
    // The fading group is compared by title, which is what the caller has.
    if (!groupTitle || !fadingGroup.get()) return 1;
    return *groupTitle == title(*fadingGroup.get()) ? 0 : 1;
}

bool KeyboardAssignmentsModel::headerExpanded(CommandGroup group) const {
    // A search leaves the stored set alone, so the groups return as they were.
    return isSearching() || expandedGroups.get().count(group) > 0;
}

bool KeyboardAssignmentsModel::headerLit(CommandGroup group) const {
    // While closing, a group is still in the set but already fading.
    return headerExpanded(group) && fadingGroup.get() != group;
}

std::string KeyboardAssignmentsModel::headerAccessibilityValue(CommandGroup group) const {
    return shortcutEnglish(headerExpanded(group) ? "Expanded" : "Collapsed");
}

}  // namespace kestrune
